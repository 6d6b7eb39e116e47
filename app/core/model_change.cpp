#include "app/core/model_change.h"

#include <algorithm>
#include <exception>

#include "app/core/pause.h"
#include "app/core/port_names.h"
#include "app/core/procedure_runner.h"
#include "app/core/settings_store.h"
#include "app/core/window_design.h"
#include "common/port_hints.h"
#include "common/system_error_text.h"
#include "tidewren/sapi.h"

namespace tidewren::app {

int ClampDelay(int position) { return std::clamp(position, kDelayMin, kDelayMax); }

int ClampModelIndex(int index) { return std::clamp(index, kNothingSelected, kVyperIndex); }

std::int32_t ModelCodeFor(int modelIndex) { return modelIndex == kVyperIndex ? kModelVyper : kModelGekko; }

ModelChange::ModelChange(ModelChangeWindow& window, ProcedureRunner& runner) : window_(window), runner_(runner) {}

void ModelChange::Press() {
  if (runner_.Running()) {
    runner_.HoldBack([this] { Press(); });
    return;
  }
  window_.SetExplanation({});  // it explained the previous run
  window_.ShowStatus(kBeginningStatus);
  bool written = false;
  runner_.Run([this, &written] { written = ChangeComputerType(); });
  if (written) {
    window_.ShowStatus(kFinishedStatus);
  } else {
    ShowLastError();
  }
  runner_.CarryOutHeldBack();
}

bool ModelChange::ChangeComputerType() {
  PauseMs(kBeginPauseMs);
  int delay = 0;
  std::string portName;
  runner_.OnWindowThread([&] {
    delay = window_.DelayPosition();
    portName = window_.PortText();
  });
  if (sAPI_OpenCommPort(portName.c_str(), delay) == 0) return false;
  runner_.OnWindowThread([this] { window_.ShowStatus(kSettingTypeStatus); });
  PauseMs(kSetTypePauseMs);
  // The selection counts as it is now, after the pauses.
  int selected = kNothingSelected;
  runner_.OnWindowThread([&] { selected = window_.ModelIndex(); });
  return sAPI_Write_Byte(kModelAddress, ModelCodeFor(selected)) != 0;
}

void ModelChange::ShowLastError() {
  const char* message = "";
  sAPI_GetErrorMessage(&message);
  window_.ShowStatus(message != nullptr ? message : "");
  window_.SetExplanation(FailureExplanation());
}

void ModelChange::ShowLinkStatus(const char* text) {
  const std::string shown = text;
  if (!runner_.OnWorker()) {
    window_.ShowStatus(shown);
    return;
  }
  try {
    runner_.OnWindowThread([this, &shown] { window_.ShowStatus(shown); });
  } catch (...) {
    runner_.NoteFailure(std::current_exception());
  }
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
  const auto error = static_cast<unsigned>(sAPI_ExtendedError());
  if (error == 0) return {};
  // "Can't Open Com Port" and "Critical Error - Terminating Program" come
  // from opening the port; every other failure came once it was open.
  const std::int32_t code = sAPI_Error();
  const common::PortStage stage = code == SAPI_ERROR_CANT_OPEN_PORT || code == SAPI_ERROR_CRITICAL
                                      ? common::PortStage::kOpening
                                      : common::PortStage::kInUse;
  std::string lines = common::SystemErrorText(error);
  for (const std::string& hint : common::PortHints(window_.PortText(), stage, static_cast<int>(error),
                                                   [] { return PortNamesLine(AvailablePortNames()); })) {
    lines += "\n" + hint;
  }
  return lines;
}

}  // namespace tidewren::app
