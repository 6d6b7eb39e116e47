/*
 * Keeps a progress display on one terminal line by erasing that line and writing it again at each
 * change. Start resets the counters and draws, Update moves the count or percentage and redraws,
 * and Hide and Redraw go around other text written to the same terminal. active_ says that a run
 * is under way and shown_ that the bar is on the line now, so Update and Redraw do nothing before
 * Start or after Finish.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace tidewren::cli {

namespace {

constexpr int kBarWidth = 30;
constexpr const char* kClearLine = "\r\033[K";

// "0:07", "12:34", "1:02:03": whole seconds, rounded down.
std::string ElapsedText(ProgressBar::Clock::duration elapsed) {
  const long long seconds = std::max<long long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 0);
  char text[32];
  if (seconds < 3600) {
    // 125 seconds give "2:05"; from one hour on the other form is used, so 3723 seconds give
    // "1:02:03".
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return text;
}

}  // namespace

void ProgressBar::Start(ProgressKind kind, std::string label, int steps) {
  kind_ = kind;
  label_ = std::move(label);
  percent_ = 0;
  count_ = 0;
  steps_ = steps;
  start_ = now_();
  active_ = true;
  Redraw();
}

void ProgressBar::Update(int value) {
  if (!active_) return;
  if (kind_ == ProgressKind::kPercent) {
    percent_ = std::clamp(value, 0, 100);
  } else {
    // The value is ignored for these kinds, since each call counts as one notification. With 40
    // steps the 10th call gives 10 * 100 / 40 = 25 percent, and calls beyond the plan stay at 100.
    ++count_;
    if (kind_ == ProgressKind::kSteps && steps_ > 0) percent_ = std::min(count_ * 100 / steps_, 100);
  }
  Redraw();
}

void ProgressBar::Hide() {
  // With no bar on the line nothing is erased, so a second Hide cannot wipe out text written after
  // the first.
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
  // A dive download has no known end: the dive computer says neither how many
  // dives nor how many bytes are to come, so the time left cannot be told.
  if (kind_ == ProgressKind::kPackets) {
    return label_ + ": " + std::to_string(count_) + (count_ == 1 ? " packet" : " packets") + " received, " +
           ElapsedText(now_() - start_) + " elapsed";
  }
  // Rounds down: 50 percent fills 15 of the 30 cells, 99 percent fills 29, and only 100 fills them
  // all.
  const int filled = percent_ * kBarWidth / 100;
  return label_ + " [" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " + std::to_string(percent_) + "%";
}

}  // namespace tidewren::cli
