/*
 * Decides whether and where status lines go. EchoStatus and EchoExplanation ask On first, then
 * send prefixed lines through PrintLine to the installed function or else to standard output. The
 * state is global and has no lock, so it must not be changed while another thread echoes.
 */
#include "app/core/status_echo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tidewren::app {

namespace {

bool AskedByEnvironment() {
  // Read once, at the first call; later changes to the environment have no effect.
  static const bool asked = [] {
    const char* value = std::getenv("TIDEWREN_PRINT_STATUS");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return asked;
}

bool g_turnedOn = false;
bool g_outputFailed = false;  // a line could not be written: standard output is echoed to no more
EchoLineFunction g_write;     // empty: standard output

bool On() { return g_write || (!g_outputFailed && (g_turnedOn || AskedByEnvironment())); }

void PrintLine(const std::string& line) {
  if (g_write) {
    g_write(line);
  } else if (!WriteStandardOutputLine(line)) {
    g_outputFailed = true;
  }
}

}  // namespace

void EchoStatus(const std::string& text) {
  if (On()) PrintLine("status: " + text);
}

void EchoExplanation(const std::string& explanation) {
  if (!On() || explanation.empty()) return;
  std::size_t begin = 0;
  // The bound is inclusive, so "a" followed by a line break gives two lines, the second empty.
  while (begin <= explanation.size()) {
    const std::size_t end = std::min(explanation.find('\n', begin), explanation.size());
    PrintLine("explanation: " + explanation.substr(begin, end - begin));
    begin = end + 1;
  }
}

void TurnStatusEchoOn() { g_turnedOn = true; }

EchoLineFunction SetEchoLineFunction(EchoLineFunction write) { return std::exchange(g_write, std::move(write)); }

}  // namespace tidewren::app
