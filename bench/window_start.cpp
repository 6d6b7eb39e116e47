// How long a program takes from its start until its first window is mapped on
// the X server, against a second program run in turn, in pairs whose order
// alternates (A B, then B A), so that neither gains from always going first;
// the ratio A / B is taken pair by pair, so that a drift in the machine's
// speed cancels.
// Each program is ended with SIGTERM once its window is mapped.
//
// Usage: tidewren-window-bench [--runs N] PROGRAM [ARG...] --vs OTHER [ARG...]
// Needs DISPLAY (for instance under xvfb-run).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
  std::vector<char*> argv;  // null-terminated
};

// Waits for the next MapNotify of a top-level window; false when the connection failed.
bool WaitForMap(xcb_connection_t* connection) {
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
    std::free(event);
    if (mapped) return true;
  }
  return false;
}

// Milliseconds from spawning the command to its first top-level map, or -1.
double TimeToFirstMap(xcb_connection_t* connection, const Command& command) {
  pid_t pid = 0;
  const Clock::time_point start = Clock::now();
  if (::posix_spawn(&pid, command.argv[0], nullptr, nullptr, command.argv.data(), environ) != 0) return -1;
  const bool mapped = WaitForMap(connection);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return mapped ? ms : -1;
}

// One pair, in the order given; false when a program ended without mapping a window.
bool TimePair(xcb_connection_t* connection, const Command& a, const Command& b, bool aFirst, double& msA, double& msB) {
  if (aFirst) {
    msA = TimeToFirstMap(connection, a);
    msB = TimeToFirstMap(connection, b);
  } else {
    msB = TimeToFirstMap(connection, b);
    msA = TimeToFirstMap(connection, a);
  }
  return msA >= 0 && msB >= 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool ReadArguments(int argc, char** argv, int& runs, Command& a, Command& b) {
  Command* current = &a;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc && current == &a && a.argv.empty()) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--vs") == 0) {
      current = &b;
    } else {
      current->argv.push_back(argv[i]);
    }
  }
  a.argv.push_back(nullptr);
  b.argv.push_back(nullptr);
  return runs > 0 && a.argv.size() > 1 && b.argv.size() > 1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  Command a;
  Command b;
  if (!ReadArguments(argc, argv, runs, a, b)) {
    std::fprintf(stderr, "usage: tidewren-window-bench [--runs N] PROGRAM [ARG...] --vs OTHER [ARG...]\n");
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "tidewren-window-bench: cannot connect to the X server (DISPLAY)\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);

  std::vector<double> timesA;
  std::vector<double> timesB;
  std::vector<double> ratios;
  for (int run = -1; run < runs; ++run) {  // run -1 warms the caches up and is not counted
    double msA = 0;
    double msB = 0;
    if (!TimePair(connection, a, b, run % 2 == 0, msA, msB)) {
      std::fprintf(stderr, "tidewren-window-bench: a program ended without mapping a window\n");
      return 1;
    }
    if (run < 0) continue;
    timesA.push_back(msA);
    timesB.push_back(msB);
    ratios.push_back(msA / msB);
  }
  std::printf("start to first map, median of %d runs: %s %.1f ms, %s %.1f ms\n", runs, a.argv[0], Median(timesA),
              b.argv[0], Median(timesB));
  std::printf("ratio pair by pair: median %.3f (min %.3f, max %.3f)\n", Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  xcb_disconnect(connection);
  return 0;
}
