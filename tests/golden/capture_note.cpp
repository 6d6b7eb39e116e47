/*
 * Reads the first ```replay block in a note into a job, a delay and result lines. ReadCaptureNote
 * skips to the opening fence, passes each line up to the closing fence to ReadBlockLine, then
 * checks that nothing required is absent. Text outside that block is ignored.
 */
#include "tests/golden/capture_note.h"

#include <charconv>

namespace tidewren::testing {

namespace {

constexpr std::string_view kBlockStart = "```replay";
constexpr std::string_view kBlockEnd = "```";

std::string_view NextLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  // Without this, a file with CRLF line ends would never match a fence.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool Take(std::string_view& line, std::string_view key) {
  if (!line.starts_with(key)) return false;
  line.remove_prefix(key.size());
  return true;
}

// A repeated job or delay replaces the earlier one, while each result line is added in order.
bool ReadBlockLine(std::string_view line, CaptureNote& note, std::string& error) {
  if (Take(line, "job: ")) {
    note.job = std::string(line);
  } else if (Take(line, "delay: ")) {
    const auto [end, failure] = std::from_chars(line.data(), line.data() + line.size(), note.delay);
    // from_chars stops quietly at the first character it can't use, so "12x" is caught only by the
    // check on `end`.
    if (failure != std::errc() || end != line.data() + line.size()) {
      error = "the replay block's delay is not a number: " + std::string(line);
      return false;
    }
  } else if (Take(line, "result: ")) {
    note.result.emplace_back(line);
  } else if (!line.empty()) {
    error = "the replay block has a line of no known kind: " + std::string(line);
    return false;
  }
  return true;
}

}  // namespace

bool ReadCaptureNote(std::string_view text, CaptureNote& note, std::string& error) {
  note = {};
  // The return value is judged by `error` being empty, so a leftover message would fail a good
  // note.
  error.clear();
  bool opened = false;
  while (!text.empty() && !opened) opened = NextLine(text) == kBlockStart;
  bool closed = false;
  while (!text.empty() && !closed) {
    const std::string_view line = NextLine(text);
    closed = line == kBlockEnd;
    if (!closed && !ReadBlockLine(line, note, error)) return false;
  }
  // Also covers a note with no opening fence: the text is then used up and the loop above never
  // runs.
  if (!closed) {
    error = "the note has no closed ```replay block";
  } else if (note.job.empty()) {
    error = "the replay block names no job";
  } else if (note.delay == 0) {
    // A written "delay: 0" is refused just like an absent one.
    error = "the replay block gives no delay";
  } else if (note.result.empty()) {
    error = "the replay block gives no result";
  }
  return error.empty();
}

}  // namespace tidewren::testing
