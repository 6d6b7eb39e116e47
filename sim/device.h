// The dive computer together with its interface cable, as a state machine
// with no I/O of its own: bytes from the host come in with their arrival
// times, and the device's bytes go out with theirs.
//
// The cable is half duplex: an answer starts only once the host has lowered
// RTS (if it raised it at all), after the answer latency counted from the
// later of the command's last byte and RTS going low, and never before the
// previous answer has left. Each byte takes kByteTimeNs on the wire; a byte's
// time is when it has fully arrived at the host.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/answers.h"
#include "sim/command.h"
#include "sim/command_parser.h"
#include "sim/dive_log.h"
#include "sim/faults.h"
#include "sim/memory.h"
#include "sim/prng.h"
#include "sim/timing.h"

namespace tidewren::sim {

struct DeviceOptions {
  std::int64_t latencyNs = Milliseconds(5);
  // A command whose next byte is later than this is dropped.
  std::int64_t commandGapNs = Milliseconds(500);
  // The cable echoes every host byte while RTS is high, and holds DSR low meanwhile.
  bool echoCable = false;
  Faults faults;
};

// Told what happens on the line, for logs and for saving the memory.
class DeviceListener {
 public:
  virtual ~DeviceListener() = default;
  // A command came in, or bytes were dropped or skipped (see Command::kind).
  virtual void CommandReceived(const Command& /*command*/) {}
  // A packet, or stray bytes, was put on the line; its first byte arrives at firstByteNs.
  virtual void PacketSent(std::int64_t /*firstByteNs*/, std::span<const std::uint8_t> /*bytes*/,
                          const std::string& /*meaning*/) {}
  // A write was stored in memory.
  virtual void MemoryWritten(std::uint16_t /*address*/, std::size_t /*count*/) {}
};

class Device {
 public:
  explicit Device(Memory memory = Memory(), DiveLog dives = {}, DeviceOptions options = {});

  // ---- the host's side of the line -------------------------------------------
  // The host opened or closed the port: any command in progress, any answer
  // not yet sent and an armed write are forgotten.
  void HostOpened(std::int64_t atNs);
  void HostClosed(std::int64_t atNs);
  // A host byte has fully arrived at atNs; times never decrease.
  void HostByte(std::int64_t atNs, std::uint8_t value);
  void HostRts(std::int64_t atNs, bool raised);
  // Arrival time of the next byte for the host, once it is certain.
  std::optional<std::int64_t> NextByteTime() const;
  // Takes that byte; nullopt when there is none scheduled.
  std::optional<TimedByte> TakeByte();
  // The DSR level the cable drives at atNs.
  bool Dsr(std::int64_t atNs) const;

  // ---- state and settings ------------------------------------------------------
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  const DiveLog& dives() const { return dives_; }
  // Faults may be switched at any time; they act on answers started afterwards.
  Faults& faults() { return options_.faults; }
  void SetEchoCable(bool on) { options_.echoCable = on; }
  void SetListener(DeviceListener* listener) { listener_ = listener; }
  int AnswersStarted() const { return answersStarted_; }

 private:
  struct Pending {
    std::int64_t readyNs;  // the command's last byte
    std::vector<Packet> packets;
    std::vector<std::uint8_t> unrequested;  // sent unasked after the packets (a fault)
  };

  void Forget();
  void Handle(const Command& command);
  bool Suppressed(const Command& command);
  // Turns a read reply into one that echoes the next address (checksum kept right).
  static void EchoAnotherAddress(Packet& reply);
  std::vector<Packet> Answer(const Command& command);
  std::vector<Packet> StoreWrite(const Command& command);
  std::vector<Packet> DiveAnswer(std::uint8_t request, std::size_t index);
  void SchedulePending();
  std::int64_t Send(std::int64_t startNs, const Packet& packet);
  // An unrequested reply takes the line at its time: an answer that would
  // overlap it starts after it instead.
  void SendUnrequested(std::int64_t atNs, std::span<const std::uint8_t> bytes);
  std::int64_t AroundUnrequested(std::int64_t startNs, const std::vector<Packet>& packets) const;
  std::vector<std::uint8_t> WithFaults(std::vector<std::uint8_t> bytes, int number, std::string& meaning);
  std::int64_t Emit(std::int64_t startNs, std::span<const std::uint8_t> bytes, std::size_t splitAt);
  bool RtsAt(std::int64_t atNs) const;

  Memory memory_;
  DiveLog dives_;
  DeviceOptions options_;
  DeviceListener* listener_ = nullptr;
  CommandParser parser_;

  bool armed_ = false;
  std::vector<std::uint8_t> unrequested_;  // the write being answered asks for one
  bool fallenSilent_ = false;
  std::size_t nextDive_ = 0;
  int probesSeen_ = 0;
  int wrongEchoesSent_ = 0;
  int answersStarted_ = 0;
  int commandsAnswered_ = 0;
  Prng noise_{0x6E6F697365};  // the garbage fault's bytes

  bool rtsRaised_ = false;
  std::int64_t rtsLoweredNs_ = 0;
  std::deque<std::pair<std::int64_t, bool>> rtsHistory_;  // recent changes, for Dsr()

  std::deque<Pending> pending_;                      // waiting for RTS to go low
  std::multimap<std::int64_t, std::uint8_t> outgoing_;  // scheduled, by arrival time
  std::int64_t lineFreeNs_ = 0;                      // when the last scheduled answer byte has left
  std::pair<std::int64_t, std::int64_t> unrequestedNs_{0, 0};  // the latest unrequested reply on the line
};

}  // namespace tidewren::sim
