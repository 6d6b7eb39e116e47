// Started where no window can open (no display named, or one that cannot be
// reached), the program says so in plain words, points to tidewren-cli, which
// does the same job from a terminal, and ends with its own status instead of
// the toolkit's abort.
#pragma once

#include <optional>

namespace tidewren::app {

// The exit status then.
inline constexpr int kNoDisplayStatus = 3;

// When neither the environment nor the command line names a display or a
// platform for the toolkit, prints the message and returns the status to end
// with; otherwise nothing. Always nothing on Windows, whose desktop is always there.
std::optional<int> RefuseWithoutDisplay(int argc, char** argv);

// While it lives, a toolkit that cannot open its display prints the message
// and ends the program with kNoDisplayStatus, in place of its abort.
class DisplayFailureGuard {
 public:
  DisplayFailureGuard();
  ~DisplayFailureGuard();
  DisplayFailureGuard(const DisplayFailureGuard&) = delete;
  DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};

}  // namespace tidewren::app
