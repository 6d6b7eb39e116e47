#include "app/core/model_change.h"

#include <algorithm>
#include <exception>

#include "app/core/port_names.h"
#include "app/core/procedure_runner.h"
#include "app/core/settings_store.h"
#include "app/core/status_echo.h"
#include "app/core/window_design.h"
#include "ports/port_hints.h"
#include "common/system_error_text.h"
#include "procedures/pause.h"
#include "tidewren/sapi.h"

namespace tidewren::app {

int ClampDelay(int position) { return std::clamp(position, kDelayMin, kDelayMax); }

int ClampModelIndex(int index) { return std::clamp(index, kNothingSelected, kVyperIndex); }

std::int32_t ModelCodeFor(int modelIndex) { return modelIndex == kVyperIndex ? kModelVyper : kModelGekko; }

namespace {

// The window whose procedure the link's status texts belong to.
ModelChange* g_linked = nullptr;

}  // namespace

ModelChange::ModelChange(ModelChangeWindow& window, ProcedureRunner& runner) : window_(window), runner_(runner) {
  g_linked = this;
  sAPI_SetExtendedAddressAccess(1);
  sAPI_SetStatusCallbackRoutine(&ModelChange::LinkStatusRoutine);
}

ModelChange::~ModelChange() {
  if (g_linked != this) return;  // a newer window has the link now
  sAPI_CloseCommPort();
  sAPI_SetStatusCallbackRoutine(nullptr);
  g_linked = nullptr;
}

void ModelChange::Press() {
  if (runner_.Running()) {
    runner_.HoldBack([this] { Press(); });
    return;
  }
  Explain({});  // it explained the previous run
  runner_.Run([this] { latest_ = procedures::ChangeComputerType(*this); });
  if (latest_.end != procedures::ModelChangeEnd::kDone) ShowLastError();
  runner_.CarryOutHeldBack();
}

void ModelChange::ShowStatus(const char* text) {
  runner_.OnWindowThread([this, text] { Show(text); });
}

void ModelChange::Pause(int milliseconds) { procedures::PauseMs(milliseconds); }

bool ModelChange::ChoosePort(procedures::PortChoice& choice) {
  runner_.OnWindowThread([&] {
    choice.delay = window_.DelayPosition();
    choice.port = window_.PortText();
  });
  return true;
}

std::uint8_t ModelChange::ChooseModelCode() {
  int selected = kNothingSelected;
  runner_.OnWindowThread([&] { selected = window_.ModelIndex(); });
  return static_cast<std::uint8_t>(ModelCodeFor(selected));
}

void ModelChange::ShowLastError() {
  const char* message = "";
  sAPI_GetErrorMessage(&message);
  Show(message != nullptr ? message : "");
  Explain(FailureExplanation());
}

void ModelChange::ShowLinkStatus(const char* text) {
  const std::string shown = text;
  if (!runner_.OnWorker()) {
    Show(shown);
    return;
  }
  try {
    runner_.OnWindowThread([this, &shown] { Show(shown); });
  } catch (...) {
    runner_.NoteFailure(std::current_exception());
  }
}

void ModelChange::Show(const std::string& text) {
  window_.ShowStatus(text);
  EchoStatus(text);
}

void ModelChange::Explain(const std::string& explanation) {
  window_.SetExplanation(explanation);
  EchoExplanation(explanation);
}

void SAPI_CALL ModelChange::LinkStatusRoutine(const char* const* text) {
  if (g_linked == nullptr || text == nullptr || *text == nullptr) return;
  g_linked->ShowLinkStatus(*text);
}

void ModelChange::RestoreChoices(SettingsStore& store) {
  window_.SetDelayPosition(store.ReadNumber(kTopSection, kDelayValue, kDelayDefault));
  window_.SetModelIndex(store.ReadNumber(kTopSection, kDirectionValue, kVyperIndex));
  window_.SetPortText(store.ReadText(kTopSection, kPortValue, kPortDefault));
}

void ModelChange::SaveChoices(SettingsStore& store) {
  store.WriteNumber(kTopSection, kDelayValue, window_.DelayPosition());
  store.WriteNumber(kTopSection, kDirectionValue, window_.ModelIndex());
  store.WriteText(kTopSection, kPortValue, window_.PortText());
}

std::string ModelChange::FailureExplanation() {
  const std::string written = procedures::WrittenExplanation(latest_);
  const std::string system = SystemErrorExplanation();
  if (written.empty() || system.empty()) return written + system;
  return written + "\n" + system;
}

std::string ModelChange::SystemErrorExplanation() {
  const auto error = static_cast<unsigned>(sAPI_ExtendedError());
  if (error == 0) return {};
  const ports::PortStage stage = latest_.end == procedures::ModelChangeEnd::kNotOpened && latest_.opening.PortRefused()
                                      ? ports::PortStage::kOpening
                                      : ports::PortStage::kInUse;
  std::string lines = common::SystemErrorText(error);
  for (const std::string& hint : ports::PortHints(latest_.choice.port, stage, static_cast<int>(error),
                                                   [] { return PortNamesLine(AvailablePortNames()); })) {
    lines += "\n" + hint;
  }
  return lines;
}

}  // namespace tidewren::app
