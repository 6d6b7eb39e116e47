// Misbehaviour the device can be switched to, each on its own. Answers are
// numbered from 1 in the order the device starts them: every memory, enable
// and write reply and every stream packet (end packets included) is one.
#pragma once

#include <cstdint>

#include "sim/timing.h"

namespace tidewren::sim {

struct Faults {
  // Never answers anything.
  bool silent = false;
  // Answers the first n commands that call for an answer, then falls silent
  // for good, as a dive computer taken off its cable would; 0: off.
  int silentAfter = 0;
  // Every answer is noise of the same length, with a checksum that never
  // matches: a line that carries something, but nothing of this protocol.
  bool garbage = false;
  // Probes (reads of one byte at 0x24) before the k-th go unanswered; 0 or 1: all answered.
  int answerFromProbe = 0;
  // The first k answers to a read of one byte at 0x24 (the probe, or any such
  // read) echo address 0x25, with a checksum to match; 0: none.
  int wrongProbeEchoes = 0;
  // The n-th answer carries a wrong checksum (its last byte inverted); 0: off.
  int badChecksumAnswer = 0;
  // Write replies repeat the count plus one (with a matching checksum); the
  // bytes are stored all the same.
  bool wrongWriteCount = false;
  // Writes are answered as usual (right count and checksum) but their bytes
  // are not stored: the memory keeps what it held.
  bool dropWrites = false;
  // This long after each write reply has left, the device sends a reply
  // nobody asked for: the reply to a read of the bytes written, as written,
  // whatever the memory holds; 0: off. It takes the line like any answer.
  std::int64_t unrequestedReplyNs = 0;
  // Every answer goes out in two parts with a pause between them: the first
  // splitAt bytes (0: half, rounded down, at least 1), then the rest.
  bool split = false;
  int splitAt = 0;
  std::int64_t splitGapNs = Milliseconds(200);
  // The n-th answer loses its last cutBytes bytes; 0: off.
  int cutAnswer = 0;
  int cutBytes = 1;
  // This many bytes of strayValue follow every memory read and write reply.
  int strayBytes = 0;
  std::uint8_t strayValue = 0xEE;
  // In the k-th dive of the log (from 1) the device sends only the first half
  // of the dive's packets (half a packet when it has only one) and then falls
  // silent for good; 0: off.
  int silentInDive = 0;
  // The first packet of the k-th dive of the log (from 1) announces and
  // carries oversizeLength data bytes, more than a host's packet buffer holds;
  // the dive's remaining bytes follow in the usual packets (zero bytes fill
  // the packet when the dive is shorter). 0: off.
  int oversizeDive = 0;
  int oversizeLength = 40;
};

}  // namespace tidewren::sim
