/*
 * Collects host bytes in bytes_ and decides after each one whether a command has ended.
 * ExpectedLength works out the length from what has come so far; Finish then checks a complete
 * command, and Fail wraps up one that cannot be answered. Both hand bytes_ over to the command and
 * leave it empty for the next.
 */
#include "sim/command_parser.h"

#include <cstdio>

#include "sim/checksum.h"

namespace tidewren::sim {

namespace {

std::string Hex(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

bool CountPossible(std::uint8_t count) { return count >= 1 && count <= protocol::kMaxTransfer; }

CommandKind KindOf(std::uint8_t first) {
  switch (first) {
    case protocol::kReadCommand: return CommandKind::kRead;
    case protocol::kWriteCommand: return CommandKind::kWrite;
    case protocol::kWriteEnableCommand: return CommandKind::kWriteEnable;
    case protocol::kFirstDiveCommand: return CommandKind::kFirstDive;
    case protocol::kNextDiveCommand: return CommandKind::kNextDive;
    default: return CommandKind::kUnknown;
  }
}

}  // namespace

std::vector<Command> CommandParser::Feed(std::int64_t atNs, std::uint8_t value) {
  std::vector<Command> out;
  // started_ keeps the first byte after a reset from being measured against an old time. A pause
  // of exactly the gap does not count as quiet.
  const bool quiet = started_ && atNs - lastByteNs_ > gapNs_;
  started_ = true;
  if (quiet) {
    skipping_ = false;
    if (!bytes_.empty()) {
      // The dropped command is dated by its own last byte, not by the byte that revealed the
      // pause; that byte goes on to begin a new command.
      out.push_back(Fail(CommandKind::kIncomplete, lastByteNs_, "its bytes stopped coming"));
    }
  }
  // This is updated while skipping too, so each skipped byte starts the wait for quiet again.
  lastByteNs_ = atNs;
  if (skipping_) return out;
  bytes_.push_back(value);
  const int length = ExpectedLength();
  if (length < 0) {
    const std::string problem = bytes_.size() == 1
                                    ? "unknown command byte " + Hex(bytes_[0])
                                    : "impossible write count " + std::to_string(bytes_[3]);
    out.push_back(Fail(CommandKind::kUnknown, atNs, problem));
    skipping_ = true;
  } else if (length > 0 && bytes_.size() == static_cast<std::size_t>(length)) {
    out.push_back(Finish(atNs));
  }
  return out;
}

void CommandParser::Reset() {
  bytes_.clear();
  skipping_ = false;
  started_ = false;
}

int CommandParser::ExpectedLength() const {
  switch (KindOf(bytes_[0])) {
    case CommandKind::kRead:
      // Command, two address bytes, count and checksum. A read's length does not depend on its
      // count, so a bad count is left for Finish to refuse.
      return 5;
    case CommandKind::kWriteEnable:
    case CommandKind::kFirstDive:
    case CommandKind::kNextDive:
      return 3;
    case CommandKind::kWrite:
      if (bytes_.size() < 4) return 0;
      // A write of 16 bytes is 21 long: four leading bytes, the data and the checksum.
      return CountPossible(bytes_[3]) ? 5 + bytes_[3] : -1;
    default:
      return -1;
  }
}

Command CommandParser::Finish(std::int64_t atNs) {
  const std::uint8_t checksum = bytes_.back();
  const std::uint8_t expected = XorOf(std::span(bytes_).first(bytes_.size() - 1));
  if (checksum != expected) {
    return Fail(CommandKind::kInvalid, atNs, "bad checksum " + Hex(checksum) + ", not " + Hex(expected));
  }
  const CommandKind kind = KindOf(bytes_[0]);
  if (kind == CommandKind::kRead && !CountPossible(bytes_[3])) {
    return Fail(CommandKind::kInvalid, atNs, "impossible read count " + std::to_string(bytes_[3]));
  }
  if (kind != CommandKind::kRead && kind != CommandKind::kWrite && bytes_[1] != protocol::kCommandKey) {
    return Fail(CommandKind::kInvalid, atNs, "second byte " + Hex(bytes_[1]) + ", not A5");
  }
  Command command{kind, std::move(bytes_), atNs, {}};
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  bytes_.clear();
  return command;
}

Command CommandParser::Fail(CommandKind kind, std::int64_t atNs, std::string problem) {
  Command command{kind, std::move(bytes_), atNs, std::move(problem)};
  bytes_.clear();
  return command;
}

}  // namespace tidewren::sim
