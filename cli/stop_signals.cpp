/*
 * Turns the signals that end a run into a stop request to the link. The handler stores the number
 * in g_caught, and ordinary code reads it later through CaughtStopSignal.
 */
#include "cli/stop_signals.h"

#include <csignal>
#include <initializer_list>

#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

volatile std::sig_atomic_t g_caught = 0;

extern "C" void OnStopSignal(int signal) {
  // Only the first signal is kept, so a second interrupt during the shutdown does not change the
  // reported signal or the exit status made from it.
  if (g_caught == 0) g_caught = signal;
  sAPI_SetStopRequest(1);
}

}  // namespace

#ifdef _WIN32

void InstallStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

#else

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read of the terminal ends too
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(signal, &action, nullptr);
}

#endif

int CaughtStopSignal() { return g_caught; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#ifndef _WIN32
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
#endif
    default: return "a signal";
  }
}

}  // namespace tidewren::cli
