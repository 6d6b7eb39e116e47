// The main window's Qt face: port, delay and target model, the "Do It"
// button that writes the model code into the dive computer, and the status
// bar that shows every stage of it. What the window does lives in the
// toolkit-free core (app/core/); this class builds the controls and hands
// the core what it asks of them.
#pragma once

#include <QWidget>
#include <memory>

#include "app/core/model_change.h"

class QGroupBox;
class QPushButton;

namespace tidewren::app {
class FormStateSaver;
class PortList;
class QSettingsStore;
class QtFormStateWindow;
class QtProcedureLoop;
class RadioGroup;
class StatusBar;
class TrackBar;
class VersionInfo;
class VersionPane;
}  // namespace tidewren::app

class TMain final : public QWidget, private tidewren::app::ModelChangeWindow {
  Q_OBJECT

 public:
  // Builds the window (and sets Main to it before anything else), names it
  // after the product and sets the link up through the core (extended
  // address access, the status routine that shows the link's texts); then
  // runs the window's creation event. Destruction closes the port.
  explicit TMain(QWidget* Owner = nullptr);
  ~TMain() override;

  // ---- controls ----
  QPushButton* B_Exit = nullptr;
  tidewren::app::StatusBar* StatusBar1 = nullptr;
  QPushButton* B_Execute = nullptr;
  tidewren::app::VersionPane* RzVersionInfoStatus1 = nullptr;  // "V " FileVersion
  std::unique_ptr<tidewren::app::VersionInfo> Ver;
  tidewren::app::VersionPane* RzVersionInfoStatus2 = nullptr;  // maker
  tidewren::app::RadioGroup* CompSelect = nullptr;
  std::unique_ptr<tidewren::app::QSettingsStore> Reg;
  tidewren::app::FormStateSaver* FormState = nullptr;  // owned by the window's form-state face
  QGroupBox* commselectbox = nullptr;
  tidewren::app::PortList* ComSelect = nullptr;
  QGroupBox* RzGroupBox1 = nullptr;
  tidewren::app::TrackBar* ComDelay = nullptr;

  // ---- handlers ----
  // Shows the text on the status bar at once.
  void ShowStatus(const char* text);
  // Shows the message of the link's current error code, and its explanation.
  void ShowLastError();
  // The computer-type change (app/core/model_change.h): returns when the
  // procedure has ended, the window painting meanwhile.
  void B_ExecuteClick(QObject* Sender);
  void B_ExitClick(QObject* Sender);
  void FormStateRestoreState(QObject* Sender);
  void FormStateSaveState(QObject* Sender);

 private:
  void BuildControls();
  void ArrangeControls();
  void ConnectHandlers();

  // What the core asks of the controls.
  void ShowStatus(const std::string& text) override;
  void SetExplanation(const std::string& explanation) override;
  int DelayPosition() override;
  void SetDelayPosition(int position) override;
  int ModelIndex() override;
  void SetModelIndex(int index) override;
  std::string PortText() override;
  void SetPortText(const std::string& text) override;

  tidewren::app::QtFormStateWindow* formStateWindow_ = nullptr;
  tidewren::app::QtProcedureLoop* procedureLoop_ = nullptr;
  std::unique_ptr<tidewren::app::ModelChange> modelChange_;
};

// The one program-wide main window.
extern TMain* Main;
