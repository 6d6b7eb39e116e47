#include "cli/progress_bar.h"

#include <algorithm>

namespace tidewren::cli {

namespace {

constexpr int kBarWidth = 30;
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

void ProgressBar::Start(ProgressKind kind, std::string label, int steps) {
  kind_ = kind;
  label_ = std::move(label);
  percent_ = 0;
  count_ = 0;
  steps_ = steps;
  active_ = true;
  Redraw();
}

void ProgressBar::Update(int value) {
  if (!active_) return;
  if (kind_ == ProgressKind::kPercent) {
    percent_ = std::clamp(value, 0, 100);
  } else {
    ++count_;
    if (kind_ == ProgressKind::kSteps && steps_ > 0) percent_ = std::min(count_ * 100 / steps_, 100);
  }
  Redraw();
}

void ProgressBar::Hide() {
  if (!shown_) return;
  std::fputs(kClearLine, terminal_);
  std::fflush(terminal_);
  shown_ = false;
}

void ProgressBar::Redraw() {
  if (!active_) return;
  std::fputs(kClearLine, terminal_);
  std::fputs(Render().c_str(), terminal_);
  std::fflush(terminal_);
  shown_ = true;
}

void ProgressBar::Finish() {
  Hide();
  active_ = false;
}

std::string ProgressBar::Render() const {
  if (kind_ == ProgressKind::kPackets) {
    return label_ + ": " + std::to_string(count_) + (count_ == 1 ? " packet" : " packets") + " received";
  }
  const int filled = percent_ * kBarWidth / 100;
  return label_ + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + std::to_string(percent_) + "%";
}

}  // namespace tidewren::cli
