// A packet trace (the file TIDEWREN_TRACE writes) read back as a capture:
// what the host did, in order, and what came back to each packet it sent,
// for a ReplayPeer to play against the link.
//
// Kept from the trace: packets sent, the line's turns (RTS up or down;
// repeated lines of the same direction are one turn), pauses, and what came
// back. Left out: the link's notes on a packet ("bad command echo"), and the
// pauses by which the link holds the line for a packet's wire time when the
// write returned before the bytes left (each pause after a packet but the
// last before the line turns), since they depend on the serial service the
// trace was made on. A trace that shows the host's own side failing (a write
// or read call that failed, a line that could not be turned) cannot be
// played from the far end of the line and is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewren::testing {

// What came back to a host packet, as one trace line recorded it.
struct CapturedAnswer {
  int line = 0;              // in the trace file, from 1
  std::int64_t afterMs = 0;  // its time less the packet's
  std::vector<std::uint8_t> bytes;
  bool whole = true;  // false: a short reply, the bytes that came before the host gave up
};

// One thing the host did, as the far end of the line sees it.
struct HostAction {
  enum class Kind { kPacket, kRts, kPause };
  Kind kind = Kind::kPacket;
  int line = 0;                         // in the trace file, from 1
  std::string text;                     // the line as written, after its time
  std::vector<std::uint8_t> bytes;      // kPacket
  bool raised = false;                  // kRts
  std::int32_t pauseMs = 0;             // kPause
  std::vector<CapturedAnswer> answers;  // kPacket
};

struct Capture {
  std::vector<HostAction> actions;
};

// Reads a trace. False when it cannot be replayed, with `error` naming the
// line and why.
bool ParseCapture(std::string_view text, Capture& capture, std::string& error);

// Bytes as the trace writes them: "05 00 24 01 20", "(nothing)" for none.
std::string HexBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace tidewren::testing
