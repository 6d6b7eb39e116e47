// The main window: port, delay and target model, the "Do It" button that
// writes the model code into the dive computer, and the status bar that
// shows every stage of it. The procedure and the saved settings' rules are
// the window core's (app/core); this is their face on the Win32 API.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>

#include "app/core/form_state.h"
#include "app/core/model_change.h"

namespace tidewren::app {
class ProcedureRunner;
class VersionInfo;
namespace win32 {
class DelayBar;
class ModelGroup;
class PortList;
class RegistryStore;
class StatusBar;
class WindowFonts;
class WindowProcedureLoop;
}  // namespace win32
}  // namespace tidewren::app

class TMain final : public tidewren::app::ModelChangeWindow, public tidewren::app::FormStateWindow {
 public:
  // Builds the window, hidden (and sets Main to it before anything else),
  // names it after the product and sets the link up through the core
  // (extended address access, the status routine that shows the link's
  // texts); then runs the window's creation event. Throws when the window
  // cannot be made. Destruction closes the port.
  explicit TMain(HINSTANCE instance);
  ~TMain() override;
  TMain(const TMain&) = delete;
  TMain& operator=(const TMain&) = delete;

  HWND Handle() const { return handle_; }
  // The first show: restores the saved place and choices, then shows the
  // window with the focus on "&Exit".
  void Show(int showCommand);

  // ---- controls ----
  HWND B_Exit = nullptr;
  std::unique_ptr<tidewren::app::win32::StatusBar> StatusBar1;
  HWND B_Execute = nullptr;
  HWND RzVersionInfoStatus1 = nullptr;  // "V " FileVersion
  std::unique_ptr<tidewren::app::VersionInfo> Ver;
  HWND RzVersionInfoStatus2 = nullptr;  // the maker
  std::unique_ptr<tidewren::app::win32::ModelGroup> CompSelect;
  std::unique_ptr<tidewren::app::win32::RegistryStore> Reg;
  std::unique_ptr<tidewren::app::FormStateSaver> FormState;
  HWND commselectbox = nullptr;
  std::unique_ptr<tidewren::app::win32::PortList> ComSelect;
  HWND RzGroupBox1 = nullptr;
  std::unique_ptr<tidewren::app::win32::DelayBar> ComDelay;

  // ---- handlers ----
  void ShowStatus(const std::string& text) override;
  void ShowLastError();
  void B_ExecuteClick();
  void B_ExitClick();
  void FormStateRestoreState();
  void FormStateSaveState();

  // ---- what the core asks of the window ----
  void SetExplanation(const std::string& explanation) override;
  int DelayPosition() override;
  void SetDelayPosition(int position) override;
  int ModelIndex() override;
  void SetModelIndex(int index) override;
  std::string PortText() override;
  void SetPortText(const std::string& text) override;

  void KeepRestoredPlace() override;
  tidewren::app::WindowBounds CurrentBounds() override;
  void SetBounds(const tidewren::app::WindowBounds& bounds) override;
  void Maximize() override;
  bool IsMaximized() override;
  tidewren::app::WindowBounds NormalBounds() override;
  void ShowErrorBox(const std::string& message) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Respond(UINT message, WPARAM wParam, LPARAM lParam);
  void Created(HWND window);
  void BuildControls();
  void ArrangeControls();
  void DpiChanged(int dpi, const RECT& suggested);
  void Command(int id, int code);
  void Close();
  LRESULT StaticColours(HDC dc, HWND control);

  HWND handle_ = nullptr;
  int dpi_ = 96;
  int showCommand_ = SW_SHOWNORMAL;
  bool startMaximized_ = false;
  HWND focused_ = nullptr;  // the control that had the focus when the window lost it
  std::exception_ptr creationFailure_;
  std::unique_ptr<tidewren::app::win32::WindowFonts> fonts_;
  std::unique_ptr<tidewren::app::win32::WindowProcedureLoop> loop_;
  std::unique_ptr<tidewren::app::ProcedureRunner> procedure_;
  std::unique_ptr<tidewren::app::ModelChange> modelChange_;
};

// The one program-wide main window.
extern TMain* Main;
