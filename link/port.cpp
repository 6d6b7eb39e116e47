// Port connection: open the named port with the link's line settings, find
// the interface with up to four probes (each reporting what came back), close
// or change the port and put back the settings it had before.
#include "link/port.h"

#include <algorithm>
#include <iterator>

#include "link/protocol.h"
#include "link/error_state.h"
#include "link/serial_service.h"
#include "link/pauses.h"
#include "link/notify.h"
#include "link/packets.h"
#include "link/trace.h"
#include "tidewren/sapi.h"

namespace tidewren::link {


namespace {
using protocol::kProbeAttempts;
constexpr std::int32_t kProbeReplyLength = protocol::kProbeCount + 5;
constexpr std::uint32_t kInputQueueSize = 2200;
constexpr std::uint32_t kOutputQueueSize = 200;

// The working line settings: 2400 baud 8-O-1, raw, no flow control, DTR up,
// RTS down, DSR sensitivity on; parity checking and every other field as found.
void ApplyLinkLineSettings(serial::LineSettings& s) {
  s.BaudRate = protocol::kBaudRate;
  s.ByteSize = 8;
  s.Parity = serial::kOddParity;
  s.StopBits = serial::kOneStopBit;
  s.fBinary = true;
  s.fOutxCtsFlow = false;
  s.fOutxDsrFlow = false;
  s.fDtrControl = serial::kDtrEnable;
  s.fDsrSensitivity = true;
  s.fTXContinueOnXoff = true;
  s.fOutX = false;
  s.fInX = false;
  s.fErrorChar = false;
  s.fNull = false;
  s.fRtsControl = serial::kRtsDisable;
  s.fAbortOnError = false;
}

// A reply's first byte within 2000 ms, its rest within 900 ms + 80 ms a byte.
constexpr serial::Timeouts kReplyTimeouts{0, protocol::kReplyTimeoutPerByteMs,
                                          protocol::kReplyTimeoutBaseMs, 0, 0};
constexpr serial::Timeouts kFirstByteTimeouts{serial::kMaxTimeout, serial::kMaxTimeout,
                                              protocol::kFirstByteTimeoutMs, 0, 0};

// Records SAPI_ERROR_CRITICAL with the system's code and closes the port whose settings could not be read.
std::int32_t FailUnreadablePort() {
  SetError(SAPI_ERROR_CRITICAL);
  SaveSystemError(Serial().LastError());
  Serial().Close(Port().PortHandle);
  Port().PortHandle = serial::kNoPort;
  return 0;
}

// What came back to a probe whose reply did not arrive whole and sound.
std::int32_t FailedProbeOutcome(const ReplyReceipt& receipt) {
  switch (receipt.ending) {
    case trace::Received::kShort:
      return receipt.bytes == 0 ? SAPI_PROBE_NO_BYTE : SAPI_PROBE_INCOMPLETE;
    case trace::Received::kChecksumFailure: return SAPI_PROBE_BAD_CHECKSUM;
    default: return SAPI_PROBE_LINE_FAILED;
  }
}

// Probes until the interface answers; notifies the progress of each attempt.
bool ProbeForInterface() {
  for (std::int32_t attempt = 0; attempt < kProbeAttempts; ++attempt) {
    NotifyProgress(100 - attempt * (100 / kProbeAttempts));
    if (sAPI_InterfacePresent()) return true;
    Pause(protocol::kPauseAfterFailedProbeMs);
  }
  return false;
}
}  // namespace

void ForgetProbedModel(std::uint16_t address, std::int32_t count) {
  if (address <= protocol::kProbeAddress && protocol::kProbeAddress - address < count) Port().ProbedModel = -1;
}

void RestorePortSettings() {
  Serial().SetSettings(Port().PortHandle, Port().SavedSettings);
  Serial().SetTimeouts(Port().PortHandle, Port().SavedTimeouts);
}

}  // namespace tidewren::link

using namespace tidewren::link;
namespace protocol = tidewren::protocol;
namespace serial = tidewren::serial;

extern "C" {

SAPI_EXPORT int32_t SAPI_CALL sAPI_InitalizeCommPort(const char* portName) {
  serial::Backend& line = Serial();
  trace::Start();  // reads TIDEWREN_TRACE the first time only
  Port().PortHandle = line.Open(portName);
  if (Port().PortHandle == serial::kNoPort) {
    SetError(SAPI_ERROR_CANT_OPEN_PORT);
    SaveSystemError(line.LastError());
    return 0;
  }
  if (!line.GetSettings(Port().PortHandle, Port().SavedSettings)) return FailUnreadablePort();
  if (!line.GetTimeouts(Port().PortHandle, Port().SavedTimeouts)) return FailUnreadablePort();

  if (!line.SetQueueSizes(Port().PortHandle, kInputQueueSize, kOutputQueueSize)) return FailAndClose();
  if (!line.GetSettings(Port().PortHandle, Port().LineSettings)) return FailAndClose();
  ApplyLinkLineSettings(Port().LineSettings);
  if (!line.SetSettings(Port().PortHandle, Port().LineSettings)) return FailAndClose();
  // Whatever came in before the port was ours (the tail of an earlier,
  // interrupted exchange) must not reach the first reply.
  DiscardPendingInput();
  if (!line.GetTimeouts(Port().PortHandle, Port().ReplyTimeouts)) return FailAndClose();
  Port().ReplyTimeouts = kReplyTimeouts;
  if (!line.SetTimeouts(Port().PortHandle, Port().ReplyTimeouts)) return FailAndClose();
  Port().FirstByteTimeouts = kFirstByteTimeouts;
  return 1;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_OpenCommPort(const char* portName, int32_t delay) {
  Port().CommDelay = delay;
  NotifyProgress(0);
  NotifyStatus("Searching for Interface");
  if (Port().PortOpen == 1) {
    sAPI_CloseCommPort();
    NotifyAction(0);
  }
  if (!sAPI_InitalizeCommPort(portName)) {
    Port().PortOpen = 0;
    NotifyStatus("Unable to Open CommPort");
    NotifyAction(0);
    return 0;
  }
  Port().PortOpen = 1;
  if (ProbeForInterface()) {
    NotifyStatus("Comm Opened Successfully!");
    NotifyProgress(0);
    NotifyAction(1);
    return delay;
  }
  NotifyStatus(CurrentErrorMessage());
  sAPI_CloseCommPort();
  NotifyStatus("Interface Not Found");
  NotifyProgress(0);
  NotifyAction(0);
  return 0;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_CloseCommPort(void) {
  if (Port().PortHandle == serial::kNoPort) {
    Port().PortOpen = 0;
    return -1;
  }
  RestorePortSettings();
  const bool closed = Serial().Close(Port().PortHandle);
  Port().PortHandle = serial::kNoPort;
  Port().PortOpen = 0;
  Port().ProbedModel = -1;
  return closed ? 1 : 0;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_ChangeCommPort(const char* portName, int32_t delay) {
  if (Port().PortOpen == 0) return 0;
  sAPI_CloseCommPort();
  return sAPI_OpenCommPort(portName, delay);
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_ProbedModelCode(void) {
  return Port().PortOpen == 1 ? Port().ProbedModel : -1;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_CommPortStatus(void) { return Port().PortOpen; }

SAPI_EXPORT int32_t SAPI_CALL sAPI_SetCommDelay(int32_t delay) {
  if (delay == 0) return Port().CommDelay;
  Port().CommDelay = std::clamp(delay, protocol::kDelayMin, protocol::kDelayMax);
  return Port().CommDelay;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_InterfacePresent(void) {
  sAPI_ClearError();
  // A device may still be sending the rest of an interrupted dive, and an
  // earlier probe's reply may come late: neither may be read as this reply.
  DiscardPendingInput();
  const std::uint8_t probe[] = {protocol::kReadCommand,
                                static_cast<std::uint8_t>(protocol::kProbeAddress >> 8),
                                static_cast<std::uint8_t>(protocol::kProbeAddress & 0xFF),
                                protocol::kProbeCount};
  Port().ProbedModel = -1;
  if (!SendCommand(probe)) {
    NotifyProbe(SAPI_PROBE_LINE_FAILED);
    return 0;
  }
  ReplyReceipt receipt;
  if (ReceiveReply(kProbeReplyLength, receipt)) {
    const ReplyView reply = Reply(kProbeReplyLength);
    if (reply.StartsWith(probe)) Port().ProbedModel = reply[static_cast<std::int32_t>(std::size(probe))];
    NotifyProbe(SAPI_PROBE_ANSWERED);
    return 1;
  }
  SetError(SAPI_ERROR_INTERFACE_NOT_DETECTED);
  NotifyProbe(FailedProbeOutcome(receipt));
  return 0;
}

}  // extern "C"
