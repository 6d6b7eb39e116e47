// A one-line progress display for a terminal, redrawn in place on stderr.
#pragma once

#include <cstdio>
#include <string>

namespace tidewren::cli {

enum class ProgressKind {
  kPercent,  // the values are percentages of one transfer
  kPackets,  // every value stands for one packet received (a download without a plan)
  kSteps,    // a known number of notifications make up the whole: the computer-data
             // downloads report against a plan of 8000 units that a dive download would
             // continue, so their percentages stop at 2
};

class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* terminal) : terminal_(terminal) {}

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
  ProgressKind kind_ = ProgressKind::kPercent;
  std::string label_;
  int percent_ = 0;
  int count_ = 0;
  int steps_ = 0;
  bool active_ = false;
  bool shown_ = false;
};

}  // namespace tidewren::cli
