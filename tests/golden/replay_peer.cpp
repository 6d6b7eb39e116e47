/*
 * Checks a host's traffic against a capture and schedules the recorded answers. Bytes from the
 * host gather in sending_ until another kind of action, the close or Difference() ends the packet;
 * EndPacket then compares it with the action at next_. A match moves next_ on and lets Play queue
 * the answer's bytes with their arrival times, which the line collects through NextByteTime and
 * TakeByte. A mismatch fills difference_, which drops the queue and makes later checks return
 * early, so the first difference stands.
 */
#include "tests/golden/replay_peer.h"

#include <algorithm>

namespace tidewren::testing {

namespace {

// 11 bits a byte (start bit, 8 data bits, odd parity, stop bit) at 2400 baud.
constexpr std::int64_t kByteNs = 11 * 1'000'000'000LL / 2400;
// Integer division drops the fraction: 11,000,000,000 / 2400 gives 4,583,333 ns a byte.
constexpr std::int64_t kNsPerMs = 1'000'000;

std::string Named(const HostAction& action) {
  return "capture line " + std::to_string(action.line) + " (" + action.text + ")";
}

}  // namespace

void ReplayPeer::HostClosed(std::int64_t /*atNs*/) { EndPacket(); }

void ReplayPeer::HostByte(std::int64_t atNs, std::uint8_t value) {
  if (!difference_.empty()) return;
  sending_.push_back(value);
  // Overwritten with each byte, so it ends as the arrival time of the packet's last one, from
  // which Play counts.
  sentNs_ = atNs;
}

void ReplayPeer::HostRts(std::int64_t /*atNs*/, bool raised) {
  EndPacket();
  const std::string did = raised ? "raised RTS" : "lowered RTS";
  const HostAction* expected = Expected(did);
  if (expected == nullptr) return;
  if (expected->kind != HostAction::Kind::kRts || expected->raised != raised) return Differs(*expected, did);
  ++next_;
}

void ReplayPeer::HostPaused(std::int64_t /*atNs*/, std::int32_t milliseconds) {
  EndPacket();
  const std::string did = "paused " + std::to_string(milliseconds) + " ms";
  const HostAction* expected = Expected(did);
  if (expected == nullptr) return;
  if (expected->kind != HostAction::Kind::kPause || expected->pauseMs != milliseconds) {
    return Differs(*expected, did);
  }
  ++next_;
}

std::optional<std::int64_t> ReplayPeer::NextByteTime() {
  if (!difference_.empty() || answer_.empty()) return std::nullopt;
  return answer_.front().atNs;
}

std::uint8_t ReplayPeer::TakeByte() {
  if (answer_.empty()) return 0;
  const std::uint8_t value = answer_.front().value;
  answer_.pop_front();
  return value;
}

std::string ReplayPeer::Difference() {
  EndPacket();
  if (difference_.empty() && next_ < capture_.actions.size()) {
    difference_ = Named(capture_.actions[next_]) + ": the host never came to it";
  }
  return difference_;
}

void ReplayPeer::EndPacket() {
  if (sending_.empty()) return;
  std::vector<std::uint8_t> sent;
  // Emptied before the comparison, so a packet is judged once however often EndPacket is called.
  sent.swap(sending_);
  const std::string did = "sent " + HexBytes(sent);
  const HostAction* expected = Expected(did);
  if (expected == nullptr) return;
  if (expected->kind != HostAction::Kind::kPacket || expected->bytes != sent) return Differs(*expected, did);
  ++next_;
  Play(*expected, sentNs_);
}

const HostAction* ReplayPeer::Expected(const std::string& hostDid) {
  if (!difference_.empty()) return nullptr;
  if (next_ < capture_.actions.size()) return &capture_.actions[next_];
  difference_ = "after the capture's last host action (line " + std::to_string(capture_.actions.back().line) +
                "): the host " + hostDid;
  answer_.clear();
  return nullptr;
}

void ReplayPeer::Differs(const HostAction& expected, const std::string& hostDid) {
  difference_ = Named(expected) + ": the host " + hostDid + " instead";
  answer_.clear();
}

void ReplayPeer::Play(const HostAction& packet, std::int64_t sentNs) {
  std::int64_t lastNs = std::max(sentNs, lineFreeNs_);
  for (const CapturedAnswer& answer : packet.answers) {
    if (answer.bytes.empty()) continue;
    // The recorded time is that of the last byte, so the first is set back by the span. Six bytes
    // span 5 byte times, about 22.9 ms; with afterMs at 98 the first comes about 75.1 ms after the
    // packet.
    const std::int64_t span = static_cast<std::int64_t>(answer.bytes.size() - 1) * kByteNs;
    std::int64_t firstNs = lastNs + kByteNs;
    if (answer.whole) firstNs = std::max(firstNs, sentNs + answer.afterMs * kNsPerMs - span);
    for (std::size_t i = 0; i < answer.bytes.size(); ++i) {
      answer_.push_back({firstNs + static_cast<std::int64_t>(i) * kByteNs, answer.bytes[i]});
    }
    lastNs = firstNs + span;
  }
  lineFreeNs_ = lastNs;
}

}  // namespace tidewren::testing
