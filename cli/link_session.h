// The device link as tidewren-cli uses it: the link's status texts go to the
// console as they come, its progress feeds the bar of a running transfer, and
// a failure becomes the link's message, the system's text and a hint, with
// the exit code of its class. The port is closed when the session ends.
#pragma once

#include <cstdint>
#include <string>

#include "cli/console.h"
#include "cli/failure.h"
#include "cli/progress_bar.h"
#include "procedures/port_opening.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

class LinkSession {
 public:
  explicit LinkSession(Console& console);
  ~LinkSession();
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // ChoosePort, then sAPI_OpenCommPort: opens the port and looks for the
  // interface.
  Failure Open(const std::string& port, int delay);

  // The port to open: a path that cannot be a serial port is refused before
  // the link sees it. The port "auto" is the one USB serial adapter (or
  // emulator) there is, named in a status text; none or several fail before
  // anything is opened.
  Failure ChoosePort(const std::string& requested);

  // The port of the latest ChoosePort, "auto" resolved.
  const std::string& port() const { return port_; }

  // A failed opening of port(): the port's own failure, or the interface's
  // silence with what came back to the probes. None when it opened.
  Failure OpenFailure(const procedures::PortOpening& opening) const;

  // The link's current error as a failed transfer: "what: message (system text)",
  // with a hint when the system's error says the line went away.
  Failure TransferFailure(const std::string& what) const;

  // The model code the dive computer holds: as the open's probe read it
  // (sAPI_ProbedModelCode), else read at 0x24 in an exchange of its own.
  // `what` names the read in its failure.
  Failure ModelCode(std::uint8_t& code, const std::string& what) const;

  // The bar follows the link's progress between these two calls.
  void StartProgress(ProgressKind kind, const std::string& label, int steps = 0);
  // One step of a kSteps bar that the caller moves itself.
  void StepProgress();
  void EndProgress();

 private:
  // Handed to the link: in its calling convention (stdcall on 32-bit Windows).
  static void SAPI_CALL OnStatus(const char* const* text);
  static void SAPI_CALL OnProgress(std::int32_t percent);

  Console& console_;
  std::string port_;  // the port of the latest ChoosePort
  bool progressShown_ = false;
};

// The link's current message ("error N" for a code without one).
std::string LinkMessage();
// The system's text for the code the link saved, or "" when it saved none.
std::string SystemText();
// "message: system text", or the message alone.
std::string LinkErrorText();

}  // namespace tidewren::cli
