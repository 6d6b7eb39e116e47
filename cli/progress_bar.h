// A one-line progress display for a terminal, redrawn in place on stderr.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tidewren::cli {

enum class ProgressKind {
  kPercent,  // the values are percentages of one transfer
  kPackets,  // every value stands for one packet received (a download without a plan),
             // shown with the time since the start
  kSteps,    // a known number of notifications make up the whole: the computer-data
             // downloads report against a plan of 8000 units that a dive download would
             // continue, so their percentages stop at 2
};

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // `now` tells the time of the elapsed-time display (tests give their own).
  explicit ProgressBar(std::FILE* terminal, Now now = Clock::now) : terminal_(terminal), now_(std::move(now)) {}

  // `steps`: for kSteps, how many notifications make up the whole.
  void Start(ProgressKind kind, std::string label, int steps = 0);
  void Update(int value);
  // Takes the bar off the line so that a text can be written; Redraw puts it back.
  void Hide();
  void Redraw();
  void Finish();

 private:
  std::string Render() const;

  std::FILE* terminal_;
  Now now_;
  Clock::time_point start_{};
  ProgressKind kind_ = ProgressKind::kPercent;
  std::string label_;
  int percent_ = 0;
  int count_ = 0;
  int steps_ = 0;
  bool active_ = false;
  bool shown_ = false;
};

}  // namespace tidewren::cli
