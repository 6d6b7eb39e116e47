// The progress line of a download without a known end (dives), drawn on a
// file in place of a terminal, with a clock the test sets: the packets so far
// and the time since the download started, and never a time left.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace tidewren::cli {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressBar::Clock;

class PacketLine : public ::testing::Test {
 protected:
  PacketLine() : file_(std::tmpfile(), &std::fclose), bar_(file_.get(), [this] { return now_; }) {}

  // What the last redraw left on the line: the text after the last erase.
  std::string Shown() const {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string all;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get())) all.append(buffer, n);
    std::fseek(file_.get(), 0, SEEK_END);
    const std::size_t erase = all.rfind("\r\033[K");
    return erase == std::string::npos ? "(nothing drawn)" : all.substr(erase + 4);
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  Clock::time_point now_ = Clock::time_point(1000h);  // any start; only differences count
  ProgressBar bar_;
};

TEST_F(PacketLine, CountsPacketsAndShowsTheElapsedTime) {
  ASSERT_NE(file_, nullptr);
  const Clock::time_point start = now_;
  bar_.Start(ProgressKind::kPackets, "dives");
  EXPECT_EQ(Shown(), "dives: 0 packets received, 0:00 elapsed");
  const struct {
    Clock::duration after;  // since the start
    const char* shown;
  } steps[] = {
      {999ms, "dives: 1 packet received, 0:00 elapsed"},  // whole seconds, rounded down
      {1s, "dives: 2 packets received, 0:01 elapsed"},
      {59'999ms, "dives: 3 packets received, 0:59 elapsed"},
      {61s, "dives: 4 packets received, 1:01 elapsed"},
      {59min + 59s, "dives: 5 packets received, 59:59 elapsed"},
      {1h + 2min + 3s, "dives: 6 packets received, 1:02:03 elapsed"},
      {27h, "dives: 7 packets received, 27:00:00 elapsed"},
  };
  for (const auto& step : steps) {
    now_ = start + step.after;
    bar_.Update(100);  // the link's value for a packet outside a plan; only the count matters
    EXPECT_EQ(Shown(), step.shown);
  }
}

TEST_F(PacketLine, TheTimeRunsFromEachStartAndARedrawShowsItAnew) {
  now_ += 5min;  // the bar was made long before the download starts
  bar_.Start(ProgressKind::kPackets, "dives");
  now_ += 7s;
  bar_.Update(100);
  EXPECT_EQ(Shown(), "dives: 1 packet received, 0:07 elapsed");

  // A status line takes the bar off and puts it back, at the time of the redraw.
  bar_.Hide();
  now_ += 4s;
  bar_.Redraw();
  EXPECT_EQ(Shown(), "dives: 1 packet received, 0:11 elapsed");

  // A second download counts from its own start.
  bar_.Finish();
  now_ += 1min;
  bar_.Start(ProgressKind::kPackets, "dives");
  now_ += 2s;
  bar_.Update(100);
  EXPECT_EQ(Shown(), "dives: 1 packet received, 0:02 elapsed");
}

}  // namespace
}  // namespace tidewren::cli
