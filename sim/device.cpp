/*
 * Turns host bytes and RTS changes into answer bytes with arrival times. HostByte feeds the
 * parser, and Handle makes the packets for each command and queues them in pending_. Once RTS is
 * low, SchedulePending gives them their times and places them in outgoing_, from which TakeByte
 * removes them in order of time. The faults act at several points on this path: on whether to
 * answer, on the packets' content, and on their timing.
 */
#include "sim/device.h"

#include <algorithm>

#include "sim/checksum.h"

namespace tidewren::sim {

namespace {

constexpr std::size_t kRtsHistoryKept = 64;

bool IsCommand(CommandKind kind) {
  return kind != CommandKind::kInvalid && kind != CommandKind::kUnknown &&
         kind != CommandKind::kIncomplete;
}

}  // namespace

Device::Device(Memory memory, DiveLog dives, DeviceOptions options)
    : memory_(std::move(memory)),
      dives_(std::move(dives)),
      options_(options),
      parser_(options.commandGapNs) {}

void Device::HostOpened(std::int64_t /*atNs*/) { Forget(); }

void Device::HostClosed(std::int64_t /*atNs*/) { Forget(); }

// Bytes already scheduled are dropped as well. The memory, the position in the dive log and the
// fault counters survive, so a device that has fallen silent stays silent when the port is
// reopened.
void Device::Forget() {
  parser_.Reset();
  pending_.clear();
  outgoing_.clear();
  unrequestedNs_ = {0, 0};
  armed_ = false;
  rtsRaised_ = false;
  rtsHistory_.clear();
}

void Device::HostByte(std::int64_t atNs, std::uint8_t value) {
  // The echo has the arrival time of the host's own byte and does not wait for RTS to go low, as
  // answers do.
  if (options_.echoCable && rtsRaised_) outgoing_.emplace(atNs, value);
  for (const Command& command : parser_.Feed(atNs, value)) Handle(command);
}

void Device::HostRts(std::int64_t atNs, bool raised) {
  rtsHistory_.emplace_back(atNs, raised);
  if (rtsHistory_.size() > kRtsHistoryKept) rtsHistory_.pop_front();
  rtsRaised_ = raised;
  if (!raised) {
    rtsLoweredNs_ = atNs;
    // Must come after both assignments: scheduling does nothing while rtsRaised_ is set, and it
    // counts the latency from rtsLoweredNs_.
    SchedulePending();
  }
}

std::optional<std::int64_t> Device::NextByteTime() const {
  if (outgoing_.empty()) return std::nullopt;
  return outgoing_.begin()->first;
}

std::optional<TimedByte> Device::TakeByte() {
  if (outgoing_.empty()) return std::nullopt;
  const auto first = outgoing_.begin();
  const TimedByte byte{first->first, first->second};
  outgoing_.erase(first);
  return byte;
}

bool Device::Dsr(std::int64_t atNs) const { return !options_.echoCable || !RtsAt(atNs); }

bool Device::RtsAt(std::int64_t atNs) const {
  for (auto change = rtsHistory_.rbegin(); change != rtsHistory_.rend(); ++change) {
    if (change->first <= atNs) return change->second;
  }
  // For a time before the oldest kept change, the level was the opposite of what that change set.
  // If RTS was raised at 10 and lowered at 20, time 15 gives high and time 5 gives low.
  return rtsHistory_.empty() ? false : !rtsHistory_.front().second;
}

void Device::Handle(const Command& command) {
  if (listener_ != nullptr) listener_->CommandReceived(command);
  // Suppression is decided before Answer runs, so a suppressed command has no effects either: a
  // write is not stored and a write-enable does not arm.
  if (!IsCommand(command.kind) || Suppressed(command)) return;
  std::vector<Packet> packets = Answer(command);
  if (packets.empty()) return;
  ++commandsAnswered_;
  if (command.IsProbe() && wrongEchoesSent_ < options_.faults.wrongProbeEchoes) {
    ++wrongEchoesSent_;
    EchoAnotherAddress(packets.front());
  }
  // StoreWrite may have filled unrequested_ during Answer; it moves along with its own answer so
  // that no later command picks it up.
  Pending answer{command.endNs, std::move(packets), std::move(unrequested_)};
  unrequested_.clear();
  pending_.push_back(std::move(answer));
  SchedulePending();
}

void Device::EchoAnotherAddress(Packet& reply) {
  std::vector<std::uint8_t>& b = reply.bytes;
  if (b.size() < 4) return;
  // Byte 2 is the low half of the address, so a probe of 0x0024 is echoed as 0x0025. The checksum
  // is then made anew, leaving the address as the only thing wrong.
  b[2] = static_cast<std::uint8_t>(b[2] + 1);
  b.back() = XorOf(std::span<const std::uint8_t>(b.data(), b.size() - 1));
  reply.meaning += ", echoing the next address";
}

bool Device::Suppressed(const Command& command) {
  const Faults& f = options_.faults;
  // With silentAfter 3, three commands are answered and the fourth finds the device silent. The
  // flag then holds even if the setting is changed.
  if (f.silentAfter > 0 && commandsAnswered_ >= f.silentAfter) fallenSilent_ = true;
  if (f.silent || fallenSilent_) return true;
  if (!command.IsProbe()) return false;
  ++probesSeen_;
  // With answerFromProbe 3, the first two probes are ignored and the third is answered.
  return probesSeen_ < f.answerFromProbe;
}

std::vector<Packet> Device::Answer(const Command& command) {
  switch (command.kind) {
    case CommandKind::kRead:
      return {ReadReply(memory_, command.Address(), command.Count())};
    case CommandKind::kWriteEnable:
      armed_ = true;
      return {EnableReply()};
    case CommandKind::kWrite:
      return StoreWrite(command);
    case CommandKind::kFirstDive:
      return DiveAnswer(protocol::kFirstDiveCommand, 0);
    case CommandKind::kNextDive:
      return DiveAnswer(protocol::kNextDiveCommand, nextDive_);
    default:
      return {};
  }
}

std::vector<Packet> Device::StoreWrite(const Command& command) {
  if (!armed_) return {};
  // Each write-enable allows one write. A write that comes unarmed gets no reply and does not
  // count as answered.
  armed_ = false;
  const std::uint8_t count = command.Count();
  const Faults& f = options_.faults;
  if (!f.dropWrites) {
    memory_.Write(command.Address(), std::span(command.bytes).subspan(4, count));
    if (listener_ != nullptr) listener_->MemoryWritten(command.Address(), count);
  }
  Packet reply = WriteReply(command.Address(), f.wrongWriteCount ? static_cast<std::uint8_t>(count + 1) : count);
  if (f.wrongWriteCount) reply.meaning += " with a wrong count";
  if (f.dropWrites) reply.meaning += ", bytes not stored";
  if (f.unrequestedReplyNs > 0) {
    // The data comes from the command, not from memory, so this reply shows the written bytes even
    // when dropWrites kept them from being stored.
    unrequested_ = ReadReplyHolding(command.Address(), std::span(command.bytes).subspan(4, count)).bytes;
  }
  return {reply};
}

std::vector<Packet> Device::DiveAnswer(std::uint8_t request, std::size_t index) {
  if (index >= dives_.size()) {
    // Staying at the end makes further requests for the next dive get the end packet again, until
    // a first-dive request starts over.
    nextDive_ = dives_.size();
    return {EndPacket(request)};
  }
  nextDive_ = index + 1;
  const int number = static_cast<int>(index) + 1;
  const Faults& f = options_.faults;
  const std::vector<std::uint8_t> wire = WireBytes(dives_[index]);
  std::vector<Packet> packets =
      f.oversizeDive == number
          ? OversizeDivePackets(request, wire,
                                static_cast<std::uint8_t>(std::clamp(f.oversizeLength, 1, 255)))
          : DivePackets(request, wire);
  if (f.silentInDive == number) {
    fallenSilent_ = true;
    // Of five packets two are sent; a dive in a single packet of 35 bytes stops after 17. This
    // answer still goes out, as fallenSilent_ only affects later commands.
    if (packets.size() >= 2) {
      packets.resize(packets.size() / 2);
    } else {
      packets[0].bytes.resize(packets[0].bytes.size() / 2);
      packets[0].meaning += ", cut short";
    }
  }
  return packets;
}

void Device::SchedulePending() {
  if (rtsRaised_) return;
  for (const Pending& answer : pending_) {
    // A command ending at 100 ms with RTS lowered at 103 ms and a latency of 5 ms is answered from
    // 108 ms, or later if the line is still busy.
    std::int64_t start = std::max(answer.readyNs, rtsLoweredNs_) + options_.latencyNs;
    start = AroundUnrequested(std::max(start, lineFreeNs_), answer.packets);
    for (const Packet& packet : answer.packets) start = Send(start, packet);
    if (!answer.unrequested.empty()) SendUnrequested(start + options_.faults.unrequestedReplyNs, answer.unrequested);
  }
  pending_.clear();
}

std::int64_t Device::Send(std::int64_t startNs, const Packet& packet) {
  const Faults& f = options_.faults;
  std::string meaning = packet.meaning;
  // Every packet takes a number, not every command: a dive of three packets uses up three, and the
  // faults aimed at one answer count this way.
  const std::vector<std::uint8_t> bytes = WithFaults(packet.bytes, ++answersStarted_, meaning);
  std::size_t splitAt = 0;
  if (f.split && bytes.size() >= 2) {
    const std::size_t wanted = f.splitAt > 0 ? static_cast<std::size_t>(f.splitAt) : bytes.size() / 2;
    // At least one byte stays on each side of the pause; a splitAt of 0 means the middle.
    splitAt = std::clamp<std::size_t>(wanted, 1, bytes.size() - 1);
    meaning += ", split after " + std::to_string(splitAt) + " bytes";
  }
  std::int64_t end = Emit(startNs, bytes, splitAt);
  if (listener_ != nullptr && !bytes.empty()) listener_->PacketSent(startNs + kByteTimeNs, bytes, meaning);
  if (packet.memoryReply && f.strayBytes > 0) {
    const std::vector<std::uint8_t> stray(static_cast<std::size_t>(f.strayBytes), f.strayValue);
    const std::int64_t strayStart = end;
    end = Emit(strayStart, stray, 0);
    if (listener_ != nullptr) listener_->PacketSent(strayStart + kByteTimeNs, stray, "stray bytes");
  }
  return end;
}

void Device::SendUnrequested(std::int64_t atNs, std::span<const std::uint8_t> bytes) {
  const std::int64_t start = std::max(atNs, lineFreeNs_);
  const std::int64_t lineFree = lineFreeNs_;
  Emit(start, bytes, 0);
  // Emit has moved lineFreeNs_ to the end of this reply. Putting it back lets an answer use the
  // time before the reply starts, while unrequestedNs_ marks the stretch to avoid.
  lineFreeNs_ = lineFree;  // the line is free until it starts
  unrequestedNs_ = {start, start + static_cast<std::int64_t>(bytes.size()) * kByteTimeNs};
  if (listener_ != nullptr) listener_->PacketSent(start + kByteTimeNs, bytes, "unrequested reply");
}

std::int64_t Device::AroundUnrequested(std::int64_t startNs, const std::vector<Packet>& packets) const {
  std::int64_t bytes = 0;
  for (const Packet& packet : packets) bytes += static_cast<std::int64_t>(packet.bytes.size());
  const auto [from, to] = unrequestedNs_;
  // Touching ends do not overlap. Counted in byte times, with the line taken from 100 to 120, ten
  // bytes starting at 90 end at 100 and stay; starting at 95 they would reach 105 and are moved to
  // 120.
  const bool overlaps = startNs < to && startNs + bytes * kByteTimeNs > from;
  return overlaps ? to : startNs;
}

std::vector<std::uint8_t> Device::WithFaults(std::vector<std::uint8_t> bytes, int number, std::string& meaning) {
  const Faults& f = options_.faults;
  if (f.garbage && !bytes.empty()) {
    for (std::uint8_t& byte : bytes) byte = noise_.Byte();
    // The last byte is the inverse of the right checksum, so random bytes cannot pass as a valid
    // packet by chance.
    bytes.back() = static_cast<std::uint8_t>(XorOf(std::span<const std::uint8_t>(bytes.data(), bytes.size() - 1)) ^ 0xFF);
    meaning = "noise";
  }
  if (f.badChecksumAnswer == number && !bytes.empty()) {
    bytes.back() ^= 0xFF;
    meaning += ", checksum spoiled";
  }
  // Cutting comes last, so the checksum was spoiled while it was still the last byte. The cut is
  // limited to the packet's size and may leave nothing.
  if (f.cutAnswer == number) {
    const std::size_t cut = std::min(bytes.size(), static_cast<std::size_t>(std::max(f.cutBytes, 0)));
    bytes.resize(bytes.size() - cut);
    meaning += ", cut short by " + std::to_string(cut);
  }
  return bytes;
}

std::int64_t Device::Emit(std::int64_t startNs, std::span<const std::uint8_t> bytes,
                          std::size_t splitAt) {
  std::int64_t at = startNs;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    at = startNs + static_cast<std::int64_t>(i + 1) * kByteTimeNs;
    // The pause is added once, not once per byte: with splitAt 2, bytes 0 and 1 keep their times
    // and all later ones shift by the same splitGapNs.
    if (splitAt > 0 && i >= splitAt) at += options_.faults.splitGapNs;
    outgoing_.emplace(at, bytes[i]);
  }
  lineFreeNs_ = std::max(lineFreeNs_, at);
  return at;
}

}  // namespace tidewren::sim
