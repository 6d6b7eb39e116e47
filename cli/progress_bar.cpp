#include "cli/progress_bar.h"

#include <algorithm>

namespace tidewren::cli {

namespace {

constexpr int kBarWidth = 30;
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

void ProgressBar::Start(ProgressKind kind, std::string label) {
  kind_ = kind;
  label_ = std::move(label);
  percent_ = 0;
  packets_ = 0;
  active_ = true;
  Redraw();
}

void ProgressBar::Update(int value) {
  if (!active_) return;
  if (kind_ == ProgressKind::kPackets) {
    ++packets_;
  } else {
    percent_ = std::clamp(value, 0, 100);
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
    return label_ + ": " + std::to_string(packets_) + (packets_ == 1 ? " packet" : " packets") + " received";
  }
  const int filled = percent_ * kBarWidth / 100;
  return label_ + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + std::to_string(percent_) + "%";
}

}  // namespace tidewren::cli
