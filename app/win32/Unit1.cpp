#include "app/win32/Unit1.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "app/core/port_names.h"
#include "app/core/procedure_runner.h"
#include "app/core/screen_fit.h"
#include "app/core/version_info.h"
#include "app/core/window_design.h"
#include "app/win32/child_window.h"
#include "app/win32/delay_bar.h"
#include "app/win32/dpi.h"
#include "app/win32/error_box.h"
#include "app/win32/message_loop.h"
#include "app/win32/model_group.h"
#include "app/win32/port_list.h"
#include "app/win32/registry_store.h"
#include "app/win32/screens.h"
#include "app/win32/status_bar.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_fonts.h"
#include "app/win32/window_layout.h"

using namespace tidewren::app;
using namespace tidewren::app::win32;

TMain* Main = nullptr;

namespace {

constexpr wchar_t kClassName[] = L"TMain";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kIconId = 1;  // tidewren.rc

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 0, 0,
                                                    LR_DEFAULTSIZE | LR_SHARED));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                      LR_SHARED));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly when it is registered already
}

WindowBounds BoundsOf(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void PutAt(HWND control, Place place, int dpi) {
  const RECT r = PlaceOf(place, dpi);
  MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int TextWidth(HWND control, HFONT font) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), length, &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

}  // namespace

TMain::TMain(HINSTANCE instance) {
  Main = this;
  RegisterWindowClass(instance, WindowProc);
  // At the designed place; WM_CREATE sizes it for its screen's dpi.
  const HWND window = CreateWindowExW(kExStyle, kClassName, Wide(kApplicationTitle).c_str(), kStyle, kDesignedLeft,
                                      kDesignedTop, 0, 0, nullptr, nullptr, instance, this);
  if (window == nullptr) {
    Main = nullptr;
    if (creationFailure_) std::rethrow_exception(creationFailure_);
    throw std::runtime_error("Cannot create the main window: error " + std::to_string(GetLastError()) + ".");
  }
}

TMain::~TMain() {
  if (handle_ != nullptr) DestroyWindow(handle_);
  if (Main == this) Main = nullptr;
}

LRESULT CALLBACK TMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* creator = static_cast<TMain*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    creator->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creator));
  }
  auto* self = reinterpret_cast<TMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_CREATE) {
    try {
      self->Created(window);
      return 0;
    } catch (...) {
      self->creationFailure_ = std::current_exception();
      self->handle_ = nullptr;
      return -1;  // CreateWindowExW fails, and the constructor throws this
    }
  }
  if (message == WM_NCDESTROY) {
    self->handle_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Nothing may be thrown through the system's frames: an exception of a
  // handler ends in the error box, as the toolkit's own handler would show it.
  try {
    return self->Respond(message, wParam, lParam);
  } catch (const std::exception& error) {
    self->ShowErrorBox(error.what());
  } catch (...) {
    self->ShowErrorBox("");
  }
  return 0;
}

LRESULT TMain::Respond(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case kServeMessage:
      if (procedure_) procedure_->Serve();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return StaticColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus)) focused_ = focus;
      }
      break;
    case WM_SETFOCUS:  // the window itself takes no input: its control does
      SetFocus(focused_ != nullptr && IsWindowEnabled(focused_) ? focused_ : B_Exit);
      return 0;
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

// ---- creation ----

void TMain::Created(HWND window) {
  dpi_ = DpiOf(window);
  fonts_ = std::make_unique<WindowFonts>(dpi_);
  BuildControls();
  ArrangeControls();
  loop_ = std::make_unique<WindowProcedureLoop>(handle_);
  procedure_ = std::make_unique<ProcedureRunner>(*loop_);
  SetWindowTextW(handle_, Wide(Ver->Field(VersionField::kProductName)).c_str());
  modelChange_ = std::make_unique<ModelChange>(*this, *procedure_);  // sets the link up
  FormState->WindowCreated();
}

void TMain::BuildControls() {
  // In the order of the focus: the dialog manager's Tab follows the order of creation.
  B_Exit = CreateChild(handle_, L"BUTTON", Wide(kExitCaption).c_str(), BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kExitId);
  B_Execute = CreateChild(handle_, L"BUTTON", Wide(kExecuteCaption).c_str(), BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                          kExecuteId);
  CompSelect = std::make_unique<ModelGroup>(handle_);
  CompSelect->SetItemIndex(kVyperIndex);
  ComSelect = std::make_unique<PortList>(handle_, AvailablePortNames());
  ComDelay = std::make_unique<DelayBar>(handle_);
  StatusBar1 = std::make_unique<StatusBar>(handle_);

  Ver = std::make_unique<VersionInfo>();
  RzVersionInfoStatus1 = CreateChild(handle_, L"STATIC", Wide(kVersionLabel + Ver->Field(VersionField::kFileVersion)).c_str(),
                                     SS_RIGHT | SS_NOPREFIX | WS_GROUP, kVersionPaneId);
  RzVersionInfoStatus2 = CreateChild(handle_, L"STATIC", Wide(kMakerLabel + Ver->Field(VersionField::kCompanyName)).c_str(),
                                     SS_LEFT | SS_NOPREFIX | WS_GROUP, kMakerPaneId);
  // The frames last: below their controls.
  commselectbox = CreateChild(handle_, L"BUTTON", Wide(kPortGroupCaption).c_str(), BS_GROUPBOX | WS_GROUP, kPortGroupId);
  RzGroupBox1 = CreateChild(handle_, L"BUTTON", Wide(kDelayGroupCaption).c_str(), BS_GROUPBOX | WS_GROUP, kDelayGroupId);
  CreateChild(handle_, L"BUTTON", Wide(kModelGroupCaption).c_str(), BS_GROUPBOX | WS_GROUP, kModelGroupId);

  Reg = std::make_unique<RegistryStore>();
  FormState = std::make_unique<FormStateSaver>(*Reg, kFormStateSection, *this);
  FormState->SetOnRestoreState([this] { FormStateRestoreState(); });
  FormState->SetOnSaveState([this] { FormStateSaveState(); });
}

void TMain::ArrangeControls() {
  EnumChildWindows(handle_, SetFontOfChild, reinterpret_cast<LPARAM>(fonts_->Normal()));
  SendMessageW(B_Execute, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->Execute()), TRUE);

  PutAt(B_Exit, Place::kExit, dpi_);
  PutAt(B_Execute, Place::kExecute, dpi_);
  PutAt(CompSelect->Gekko(), Place::kGekko, dpi_);
  PutAt(CompSelect->Vyper(), Place::kVyper, dpi_);
  PutAt(ComSelect->Handle(), Place::kPortList, dpi_);
  PutAt(ComDelay->Handle(), Place::kDelayBar, dpi_);
  PutAt(StatusBar1->Handle(), Place::kStatusBar, dpi_);
  PutAt(StatusBar1->DetailsButton(), Place::kDetails, dpi_);
  PutAt(RzVersionInfoStatus1, Place::kVersionPane, dpi_);
  PutAt(commselectbox, Place::kPortGroup, dpi_);
  PutAt(RzGroupBox1, Place::kDelayGroup, dpi_);
  PutAt(GetDlgItem(handle_, kModelGroupId), Place::kModelGroup, dpi_);
  // The maker's pane is as wide as its text.
  RECT maker = PlaceOf(Place::kMakerPane, dpi_);
  maker.right = std::min<LONG>(maker.right, maker.left + TextWidth(RzVersionInfoStatus2, fonts_->Normal()) + 2);
  MoveWindow(RzVersionInfoStatus2, maker.left, maker.top, maker.right - maker.left, maker.bottom - maker.top, TRUE);

  const SIZE outer = OuterSize({Scaled(kClientWidth, dpi_), Scaled(kClientHeight, dpi_)}, kStyle, kExStyle, dpi_);
  SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMain::DpiChanged(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  auto fonts = std::make_unique<WindowFonts>(dpi_);
  std::swap(fonts_, fonts);  // the old fonts go once the controls use the new ones
  ArrangeControls();
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TMain::StaticColours(HDC dc, HWND control) {
  const bool versionPane = control == RzVersionInfoStatus1 || control == RzVersionInfoStatus2;
  SetTextColor(dc, GetSysColor(versionPane ? COLOR_HIGHLIGHT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// ---- showing and closing ----

void TMain::Show(int showCommand) {
  showCommand_ = showCommand;
  FormState->WindowShown();  // before the window is on the screen
  ShowWindow(handle_, startMaximized_ ? SW_SHOWMAXIMIZED : showCommand_);
  UpdateWindow(handle_);
  SetFocus(B_Exit);
}

void TMain::Command(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kExecuteId: B_ExecuteClick(); break;
    case kExitId: B_ExitClick(); break;
    case kDetailsId: StatusBar1->ShowDetails(); break;
    default: break;
  }
}

void TMain::B_ExecuteClick() { modelChange_->Press(); }

void TMain::B_ExitClick() { SendMessageW(handle_, WM_CLOSE, 0, 0); }

void TMain::Close() {
  if (procedure_->Running()) {
    // Closing now would cut the exchange with the dive computer short.
    procedure_->HoldBackClose([this] { PostMessageW(handle_, WM_CLOSE, 0, 0); });
    return;
  }
  if (FormState->WindowClosing()) DestroyWindow(handle_);
}

// ---- handlers ----

void TMain::ShowStatus(const std::string& text) { StatusBar1->SetSimpleText(text); }

void TMain::ShowLastError() { modelChange_->ShowLastError(); }

void TMain::FormStateRestoreState() { modelChange_->RestoreChoices(*Reg); }

void TMain::FormStateSaveState() { modelChange_->SaveChoices(*Reg); }

// ---- what the core asks of the window ----

void TMain::SetExplanation(const std::string& explanation) { StatusBar1->SetExplanation(explanation); }
int TMain::DelayPosition() { return ComDelay->Position(); }
void TMain::SetDelayPosition(int position) { ComDelay->SetPosition(position); }
int TMain::ModelIndex() { return CompSelect->ItemIndex(); }
void TMain::SetModelIndex(int index) { CompSelect->SetItemIndex(index); }
std::string TMain::PortText() { return ComSelect->Text(); }
void TMain::SetPortText(const std::string& text) { ComSelect->SetText(text); }

// The window is always created at its designed place, never placed by the
// system: nothing can override the restored bounds.
void TMain::KeepRestoredPlace() {}

WindowBounds TMain::CurrentBounds() {
  RECT rect{};
  GetWindowRect(handle_, &rect);
  return BoundsOf(rect);
}

void TMain::SetBounds(const WindowBounds& bounds) {
  const ScreenRect fitted =
      FitOnScreens({bounds.left, bounds.top, bounds.width, bounds.height}, WorkAreas());
  SetWindowPos(handle_, nullptr, fitted.left, fitted.top, fitted.width, fitted.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMain::Maximize() {
  if (IsWindowVisible(handle_)) {
    ShowWindow(handle_, SW_MAXIMIZE);
  } else {
    startMaximized_ = true;  // shown so at the first show
  }
}

bool TMain::IsMaximized() { return IsZoomed(handle_) != FALSE; }

WindowBounds TMain::NormalBounds() { return BoundsOf(NormalPlaceOnScreen(handle_)); }

void TMain::ShowErrorBox(const std::string& message) { tidewren::app::win32::ShowErrorBox(handle_, message); }
