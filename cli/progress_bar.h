// A one-line progress display for a terminal, redrawn in place on stderr.
#pragma once

#include <cstdio>
#include <string>

namespace tidewren::cli {

enum class ProgressKind {
  kPercent,  // the values are percentages of one transfer
  kPackets,  // every value stands for one packet received (a download without a plan)
};

class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* terminal) : terminal_(terminal) {}

  void Start(ProgressKind kind, std::string label);
  void Update(int value);
  // Takes the bar off the line so that a text can be written; Redraw puts it back.
  void Hide();
  void Redraw();
  void Finish();

  bool active() const { return active_; }

 private:
  std::string Render() const;

  std::FILE* terminal_;
  ProgressKind kind_ = ProgressKind::kPercent;
  std::string label_;
  int percent_ = 0;
  int packets_ = 0;
  bool active_ = false;
  bool shown_ = false;
};

}  // namespace tidewren::cli
