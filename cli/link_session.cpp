/*
 * Ties the link's C-style calls to one console: the constructor registers static callbacks that
 * find the session through a global pointer, Open chooses a port and opens it, and the failure
 * builders turn the link's current error into text, exit code and hints. Those builders read the
 * error state the link keeps, so call them straight after the call that failed, before further
 * link calls. Pointer and callbacks are global, so only one session may live at a time.
 */
#include "cli/link_session.h"

#include "cli/probe_answers.h"
#include "cli/serial_ports.h"
#include "ports/port_hints.h"
#include "common/system_error_text.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

// The link's callbacks are plain functions: they reach the one session through this.
LinkSession* g_session = nullptr;

std::string PortsHere() { return DescribePorts(ListSerialPorts()); }

}  // namespace

std::string LinkMessage() {
  // Starts as an empty text, so a link that leaves the pointer alone, sets it to null or gives an
  // empty message ends in the same "error N" fallback.
  const char* message = "";
  const int code = sAPI_GetErrorMessage(&message);
  return message != nullptr && *message != '\0' ? message : "error " + std::to_string(code);
}

std::string SystemText() {
  const unsigned system = sAPI_ExtendedError();
  return system == 0 ? "" : common::SystemErrorText(system);
}

std::string LinkErrorText() {
  const std::string system = SystemText();
  return system.empty() ? LinkMessage() : LinkMessage() + ": " + system;
}

LinkSession::LinkSession(Console& console) : console_(console) {
  g_session = this;
  sAPI_SetStatusCallbackRoutine(&LinkSession::OnStatus);
  sAPI_SetProgressCallbackRoutine(&LinkSession::OnProgress);
}

// The port closes first, while callbacks and pointer still stand, so a status text sent during the
// close can still reach the console. The pointer is cleared last, once the link no longer holds
// the callbacks.
LinkSession::~LinkSession() {
  sAPI_CloseCommPort();
  sAPI_SetStatusCallbackRoutine(nullptr);
  sAPI_SetProgressCallbackRoutine(nullptr);
  g_session = nullptr;
}

void SAPI_CALL LinkSession::OnStatus(const char* const* text) {
  if (g_session == nullptr || text == nullptr || *text == nullptr) return;
  g_session->console_.LinkStatus(*text);
}

void SAPI_CALL LinkSession::OnProgress(std::int32_t percent) {
  if (g_session == nullptr) return;
  LinkSession& self = *g_session;
  // Progress that arrives outside StartProgress and EndProgress is dropped, so a transfer without
  // a bar draws nothing.
  if (self.progressShown_) self.console_.Progress(percent);
}

Failure LinkSession::Open(const std::string& requested, int delay) {
  if (Failure f = ChoosePort(requested); f.failed()) return f;
  return OpenFailure(procedures::OpenCommPort(port_, delay));
}

// port_ is set before anything can fail: after a failed choice of "auto", port() still returns
// "auto", and it changes to the adapter's path only once one has been chosen.
Failure LinkSession::ChoosePort(const std::string& requested) {
  port_ = requested;
  if (requested == kAutoPort) {
    SerialPort chosen;
    if (Failure f = ChooseAutoPort(ListSerialPorts(), chosen); f.failed()) return f;
    port_ = chosen.path;
    console_.Status("Using " + ChosenPortText(chosen));
  }
  const std::string& port = port_;
  // A path that is no serial port fails here, at once: /dev/ptmx and /dev/tty
  // open like a line and would only fail after every probe has timed out.
  ports::PortFacts facts = ports::DescribePort(port);
  if (const std::optional<std::string> notSerial = ports::NotASerialPort(port, facts.kind)) {
    facts.portsHere = PortsHere();
    return {ExitCode::kPort, *notSerial, ports::SerialPortSuggestions(facts)};
  }
  return {};
}

// Tells two failures apart: a port the system refused (kPort, hints from the system's error) and a
// port that opened but showed no interface (kInterface, hints from the probes).
Failure LinkSession::OpenFailure(const procedures::PortOpening& opening) const {
  if (opening.opened) return {};
  const std::string& port = port_;
  const unsigned system = sAPI_ExtendedError();
  if (opening.PortRefused()) {
    const std::string systemText = SystemText();
    Failure failure{ExitCode::kPort, LinkMessage() + ": " + port + (systemText.empty() ? "" : ": " + systemText), {}};
    if (system != 0) {
      failure.hints = ports::PortHints(port, ports::PortStage::kOpening, static_cast<int>(system), PortsHere);
    }
    return failure;
  }
  Failure failure{ExitCode::kInterface, LinkErrorText() + " on " + port, {}};
  // The probes explain the failure only when the link saved no system error; with one, the line
  // itself failed and advice about silence would mislead.
  if (sAPI_Error() == SAPI_ERROR_INTERFACE_NOT_DETECTED && system == 0) {
    failure.hints = SilenceHints(ProbeAnswers(opening.probes));
  }
  return failure;
}

// A negative probed code means that no probe read one, and only then is the byte read from the
// device. On failure `code` has already been overwritten with whatever the read returned, so use
// it only after success.
Failure LinkSession::ModelCode(std::uint8_t& code, const std::string& what) const {
  if (const std::int32_t probed = sAPI_ProbedModelCode(); probed >= 0) {
    code = static_cast<std::uint8_t>(probed);
    return {};
  }
  code = static_cast<std::uint8_t>(sAPI_Read_Byte(SAPI_MODEL_ADDRESS));
  if (sAPI_Error() != SAPI_ERROR_NONE) return TransferFailure(what);
  return {};
}

Failure LinkSession::TransferFailure(const std::string& what) const {
  Failure failure{ExitCode::kTransfer, what + ": " + LinkErrorText(), {}};
  if (const unsigned system = sAPI_ExtendedError(); system != 0) {
    failure.hints = ports::PortHints(port_, ports::PortStage::kInUse, static_cast<int>(system), PortsHere);
  }
  // Appended rather than assigned, so it follows any hints the system's error already gave.
  if (sAPI_Error() == SAPI_ERROR_DEVICE_TIMED_OUT) {
    failure.hints.push_back("the dive computer stopped answering; check that it still sits in the cable");
  }
  return failure;
}

void LinkSession::StartProgress(ProgressKind kind, const std::string& label, int steps) {
  progressShown_ = true;
  console_.StartProgress(kind, label, steps);
}

void LinkSession::StepProgress() {
  if (progressShown_) console_.Progress(0);
}

void LinkSession::EndProgress() {
  progressShown_ = false;
  console_.EndProgress();
}

}  // namespace tidewren::cli
