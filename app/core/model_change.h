// The window's side of the computer-type change behind "Do It"
// (procedures/model_change.h runs it): the procedure's texts on the status
// bar, its pauses on the worker, the controls read on the window's thread,
// what the status bar shows after a failure and the explanation beside it
// (both echoed on standard output when asked, status_echo.h); the link's
// set-up and tear-down for the window; and the saved choices of the window
// (delay, model, port) with their names and defaults.
//
// The face (Qt, Win32) implements ModelChangeWindow over its controls and
// turns a press of "Do It" into Press().
#pragma once

#include <cstdint>
#include <string>

#include "procedures/model_change.h"
#include "tidewren/sapi.h"

namespace tidewren::app {

class ProcedureRunner;
class SettingsStore;

// What the procedure and the saved settings need of the window. Called on
// the window's thread only (the procedure passes through it from its worker).
class ModelChangeWindow {
 public:
  virtual ~ModelChangeWindow() = default;
  // Replaces the status bar's text and repaints it now, also when the text
  // is unchanged.
  virtual void ShowStatus(const std::string& text) = 0;
  // Sets the explanation of the failure shown (the status bar's tooltip);
  // the empty text removes it.
  virtual void SetExplanation(const std::string& explanation) = 0;

  // The controls' values. Setting them goes through the controls' own
  // rules: ClampDelay, ClampModelIndex, and a port text selects the listed
  // name equal to it without regard to case or leaves the selection.
  virtual int DelayPosition() = 0;
  virtual void SetDelayPosition(int position) = 0;
  virtual int ModelIndex() = 0;
  virtual void SetModelIndex(int index) = 0;
  // The selected port name, or the empty text when nothing is selected.
  virtual std::string PortText() = 0;
  virtual void SetPortText(const std::string& text) = 0;
};

// The track bar's and the model group's clamping.
int ClampDelay(int position);
int ClampModelIndex(int index);
// The byte written for a selected model index (nothing selected writes Gekko's).
std::int32_t ModelCodeFor(int modelIndex);

class ModelChange final : private procedures::ModelChangeCaller {
 public:
  // Sets the link up for the window: extended address access on, and the
  // link's status texts to this window's status bar (ShowLinkStatus).
  ModelChange(ModelChangeWindow& window, ProcedureRunner& runner);
  // Closes the port the procedure left open, which puts its settings back,
  // and removes the status routine.
  ~ModelChange() override;
  ModelChange(const ModelChange&) = delete;
  ModelChange& operator=(const ModelChange&) = delete;

  // The press of "Do It": the whole procedure, returning when it has ended.
  // The link's part and the pauses run on the runner's worker; a press that
  // comes meanwhile (by other means than user input) runs after it.
  void Press();

  // The message of the link's current error code, with its explanation.
  void ShowLastError();

  // The link's status text, from the link's status routine: on the worker it
  // returns once the window's thread has shown the text. Nothing is thrown
  // into the link: a failure to show the text lets the link finish its
  // exchange and ends the procedure at its next step.
  void ShowLinkStatus(const char* text);
  // The status routine installed in the link: the text goes to the window
  // whose ModelChange lives.
  static void SAPI_CALL LinkStatusRoutine(const char* const* text);

  // The saved choices, read when the window is first shown and written when
  // it closes (the window's FormStateRestoreState and FormStateSaveState).
  void RestoreChoices(SettingsStore& store);
  void SaveChoices(SettingsStore& store);

  // After a failure of the latest run: what the dive computer holds once the
  // model code was written, and when the link saved a system error, the
  // system's message and, one per line, the hints both programs give for the
  // port (ports/port_hints.h). The empty text when there is nothing to add.
  std::string FailureExplanation();

 private:
  // What the procedure asks of the window, on the worker.
  void ShowStatus(const char* text) override;
  void Pause(int milliseconds) override;
  bool ChoosePort(procedures::PortChoice& choice) override;
  std::uint8_t ChooseModelCode() override;

  // Every status text and explanation of the window passes through these,
  // on the window's thread; each is echoed as it is shown (status_echo.h).
  void Show(const std::string& text);
  void Explain(const std::string& explanation);

  std::string SystemErrorExplanation();

  ModelChangeWindow& window_;
  ProcedureRunner& runner_;
  procedures::ModelChangeResult latest_;  // of the latest run
};

}  // namespace tidewren::app
