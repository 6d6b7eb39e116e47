/*
 * Turns the text of a packet trace into an ordered list of host actions, with each answer hung on
 * the packet it followed. ParseCapture numbers the lines and feeds them to one CaptureReader,
 * which strips the time, picks a handler by how the rest begins, and appends to the caller's
 * Capture. The reader carries the last time, the RTS direction and the latest packet from line to
 * line, so lines must come in file order, with Finish once after the last. The first refused line
 * ends the reading. HexBytes goes the other way, from bytes to the trace's notation.
 */
#include "tests/golden/capture.h"

#include <cstdio>
#include <optional>

namespace tidewren::testing {

namespace {

constexpr std::string_view kSent = "\u2192 ";
constexpr std::string_view kCameBack = "\u2190 ";
constexpr std::string_view kNothing = "(nothing)";
constexpr std::string_view kFieldGap = "  ";  // between a line's fields

// On a mismatch `text` is untouched, so callers can try one prefix after another on the same view.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Takes unsigned digits only and stops after twelve, which keeps `value` far below overflow. A
// thirteenth digit stays in `text`, where the caller's match of " ms" then fails.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
  std::int64_t value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 12) {
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "05 00 24" or "(nothing)", followed by the gap before the description;
// `text` is left at the description.
bool TakeBytes(std::string_view& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (Take(text, kNothing)) return Take(text, kFieldGap);
  while (text.size() >= 2 && HexDigit(text[0]) >= 0 && HexDigit(text[1]) >= 0) {
    bytes.push_back(static_cast<std::uint8_t>(HexDigit(text[0]) * 16 + HexDigit(text[1])));
    text.remove_prefix(2);
    // The two-space gap has to be tried before the single space, which is a prefix of it. In "05
    // 00  reply" the gap after 00 ends the bytes; taking one space first would leave " reply" and
    // fail.
    if (Take(text, kFieldGap)) return true;
    // A note can begin like a byte: "bad command echo" yields BA and is turned down here at the
    // "d". `bytes` then holds a stray 0xBA, so it must not be used after a false return.
    if (!Take(text, " ")) return false;
  }
  return false;
}

std::string At(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// Reads the trace line by line into a capture.
class CaptureReader {
 public:
  // Keeps a reference, so the capture must outlive the reader.
  explicit CaptureReader(Capture& capture) : capture_(capture) {}

  bool Line(int number, std::string_view text, std::string& error) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // Blank lines are passed over but still counted by the caller, so the numbers in errors match
    // the file.
    if (text.find_first_not_of(' ') == std::string_view::npos) return true;
    number_ = number;
    std::string_view body = text.substr(text.find_first_not_of(' '));
    const auto ms = TakeNumber(body);
    if (!ms || !Take(body, " ms") || !Take(body, kFieldGap)) {
      error = At(number, "not a line of a packet trace: " + std::string(text));
      return false;
    }
    // Equal times are accepted; only a step backwards is refused. This also keeps every answer's
    // delay after its packet from being negative.
    if (*ms < lastMs_) {
      error = At(number, "the time goes back (" + std::to_string(lastMs_) + " ms, then " + std::to_string(*ms) +
                             " ms): the file holds more than one run; keep the one of the job");
      return false;
    }
    lastMs_ = *ms;
    // Copied before the calls below eat into `body`, since both the stored actions and the
    // refusals quote the line from here.
    text_ = std::string(body);
    if (body.starts_with("RTS ")) return Turn(body, error);
    if (Take(body, "pause ")) return Pause(body, error);
    if (Take(body, kSent)) return Sent(*ms, body, error);
    if (Take(body, kCameBack)) return CameBack(*ms, body, error);
    error = At(number, "not a line of a packet trace: " + std::string(text));
    return false;
  }

  bool Finish(std::string& error) {
    if (!lastPacket_) {
      error = "the trace holds no packet sent by the host";
      return false;
    }
    // Has to wait for the end, when the pauses behind each packet are all known. Erasing them
    // shifts the actions, which leaves `lastPacket_` stale, so no line may be read after this.
    DropWireTimeHolds();
    return true;
  }

 private:
  bool Refuse(const std::string& why, std::string& error) const {
    error = At(number_, why + ": " + text_);
    return false;
  }

  // The reference holds only until the next Add, which may move the vector's storage. Callers fill
  // in their one field at once, and the latest packet is remembered by index instead.
  HostAction& Add(HostAction::Kind kind) {
    HostAction& action = capture_.actions.emplace_back();
    action.kind = kind;
    action.line = number_;
    action.text = text_;
    return action;
  }

  bool Turn(std::string_view body, std::string& error) {
    bool raised = false;
    if (Take(body, "RTS up")) {
      raised = true;
    } else if (!Take(body, "RTS down")) {
      return Refuse("not a line of a packet trace", error);
    }
    if (body == ", failed") return Refuse("the host could not turn the line here, which no far end can replay", error);
    if (!body.empty()) return Refuse("not a line of a packet trace", error);
    // Only a change of direction becomes an action. As `raised_` starts false, a leading "RTS
    // down" adds nothing, and "RTS up" twice adds one turn.
    if (raised != raised_) Add(HostAction::Kind::kRts).raised = raised;
    raised_ = raised;
    return true;
  }

  bool Pause(std::string_view body, std::string& error) {
    const auto ms = TakeNumber(body);
    if (!ms || body != " ms") return Refuse("not a pause", error);
    Add(HostAction::Kind::kPause).pauseMs = static_cast<std::int32_t>(*ms);
    return true;
  }

  bool Sent(std::int64_t ms, std::string_view body, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // "(nothing)" parses as an empty list, which is refused for a packet sent but accepted for an
    // answer.
    if (!TakeBytes(body, bytes) || bytes.empty()) return Refuse("not a packet", error);
    if (body.find(", write failed") != std::string_view::npos || body.find(", only ") != std::string_view::npos) {
      return Refuse("the host's write failed here, which no far end can replay", error);
    }
    Add(HostAction::Kind::kPacket).bytes = std::move(bytes);
    lastPacket_ = capture_.actions.size() - 1;
    lastPacketMs_ = ms;
    return true;
  }

  bool CameBack(std::int64_t ms, std::string_view body, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // Anything else after the arrow is the link's note on the packet.
    if (!TakeBytes(body, bytes)) return true;
    // Only a timeout marks the answer as cut short. A reply with a checksum failure counts as
    // whole, so its bytes are kept as they came.
    bool whole = true;
    if (body.starts_with("timeout / short reply")) {
      whole = false;
    } else if (body.starts_with("stream packet too long")) {
      return Refuse("the trace keeps only the part of an over-long stream packet that the host took in", error);
    } else if (body.starts_with("read failed") || body.starts_with("timeouts not set")) {
      return Refuse("the host's own read failed here, which no far end can replay", error);
    } else if (!body.starts_with("reply") && !body.starts_with("stream packet (") &&
               !body.starts_with("end of dives") && !body.starts_with("checksum failure")) {
      return Refuse("an answer of a kind this reader does not know", error);
    }
    if (!lastPacket_) return Refuse("an answer before any packet", error);
    // Goes to the latest packet even when turns or pauses lie between. A packet at 120 ms answered
    // at 165 ms gets 45.
    capture_.actions[*lastPacket_].answers.push_back({number_, ms - lastPacketMs_, std::move(bytes), whole});
    return true;
  }

  // Between a packet and the line's next turn the link pauses once after
  // the packet; any pause before that one held the line for the packet's
  // wire time.
  void DropWireTimeHolds() {
    auto& actions = capture_.actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      if (actions[i].kind != HostAction::Kind::kPacket) continue;
      std::size_t pauses = 0;
      while (i + 1 + pauses < actions.size() && actions[i + 1 + pauses].kind == HostAction::Kind::kPause) ++pauses;
      // A single pause is the link's own and stays. With a packet followed by pauses of 30 and 5
      // ms, the 30 is erased and the 5 kept. The erased actions all lie after `i`, so the loop's
      // index stays valid.
      if (pauses < 2) continue;
      const auto first = actions.begin() + static_cast<std::ptrdiff_t>(i + 1);
      actions.erase(first, first + static_cast<std::ptrdiff_t>(pauses - 1));
    }
  }

  Capture& capture_;
  int number_ = 0;
  std::string text_;
  std::int64_t lastMs_ = 0;
  bool raised_ = false;                    // the link keeps RTS low but while it sends
  std::optional<std::size_t> lastPacket_;  // its place in the actions
  std::int64_t lastPacketMs_ = 0;
};

}  // namespace

// Clears `capture` first; on failure it holds whatever was read before the refused line. `error`
// is written only on failure.
bool ParseCapture(std::string_view text, Capture& capture, std::string& error) {
  capture = {};
  CaptureReader reader(capture);
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline gives npos, and npos + 1 would wrap to 0, remove nothing and
    // loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!reader.Line(++number, line, error)) return false;
  }
  return reader.Finish(error);
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::string(kNothing);
  std::string text;
  for (std::uint8_t b : bytes) {
    // Room for two digits and the terminator.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(b));
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

}  // namespace tidewren::testing
