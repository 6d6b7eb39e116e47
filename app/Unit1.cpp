#include "Unit1.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "common/port_hints.h"
#include "common/system_error_text.h"
#include "form_state.h"
#include "pause.h"
#include "port_list.h"
#include "port_names.h"
#include "procedure_runner.h"
#include "radio_group.h"
#include "settings_store.h"
#include "status_bar.h"
#include "track_bar.h"
#include "version_info.h"
#include "version_pane.h"

using namespace tidewren::app;

TMain* Main = nullptr;

namespace {

constexpr int kBeginPauseMs = 750;
constexpr int kSetTypePauseMs = 1000;
constexpr int kDelayMin = 1;
constexpr int kDelayMax = 12;
constexpr int kDelayDesigned = 6;

const QString kTopSection;
const QString kFormStateSection = QStringLiteral("FormState");

// The designed font, "MS Sans Serif" 11 pixels high, is a Windows font.
// Elsewhere the toolkit's own sans-serif family, resolved at start already,
// stands in at once, instead of the font configuration searching for a
// substitute on every start.
QFont WindowFont() {
#if defined(Q_OS_WIN)
  QFont font(QStringLiteral("MS Sans Serif"));
#else
  QFont font = QApplication::font();
#endif
  font.setPixelSize(11);
  return font;
}

}  // namespace

TMain::TMain(QWidget* Owner) : QWidget(Owner, Qt::Window) {
  Main = this;
  BuildControls();
  ArrangeControls();
  ConnectHandlers();
  procedure_ = new ProcedureRunner(this);  // after FormState: sees a close first
  setWindowTitle(Ver->Field(VersionField::ProductName));
  sAPI_SetExtendedAddressAccess(1);
  sAPI_SetStatusCallbackRoutine(&TMain::ShowLinkStatus);
  FormState->WindowCreated();
}

TMain::~TMain() {
  if (Main == this) Main = nullptr;
}

void TMain::BuildControls() {
  setWindowTitle(QStringLiteral("Tidewren"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  B_Exit = new QPushButton(QStringLiteral("&Exit"), this);
  StatusBar1 = new StatusBar(this);
  B_Execute = new QPushButton(QStringLiteral("Do It"), this);
  QFont buttonFont = B_Execute->font();
  buttonFont.setBold(true);
  buttonFont.setPixelSize(24);
  B_Execute->setFont(buttonFont);
  B_Execute->setFixedSize(105, 93);
  Ver = new VersionInfo(this);
  RzVersionInfoStatus1 = new VersionPane(*Ver, VersionField::FileVersion, QStringLiteral("V "), this);
  RzVersionInfoStatus2 = new VersionPane(*Ver, VersionField::CompanyName, QStringLiteral("© 2006 "), this);
  CompSelect = new RadioGroup(QStringLiteral(" Convert to:  "),
                              {QStringLiteral("Gekko"), QStringLiteral("Vyper")}, 2, this);
  CompSelect->SetItemIndex(kVyperIndex);
  Reg = new SettingsStore(QStringLiteral("Varnholt"), QStringLiteral("Tidewren"), this);
  FormState = new FormStateSaver(this, Reg, kFormStateSection);
  commselectbox = new QGroupBox(QStringLiteral("  Comm Port Select  "), this);
  ComSelect = new PortList(commselectbox);
  ComSelect->Fill(AvailablePortNames());
  RzGroupBox1 = new QGroupBox(QStringLiteral(" Comm Delay "), commselectbox);
  ComDelay = new TrackBar(kDelayMin, kDelayMax, kDelayDesigned, RzGroupBox1);
  ComDelay->setFocusPolicy(Qt::NoFocus);
}

void TMain::ArrangeControls() {
  auto* delayLayout = new QVBoxLayout(RzGroupBox1);
  delayLayout->setContentsMargins(4, 2, 4, 2);
  delayLayout->addWidget(ComDelay);

  auto* portLayout = new QVBoxLayout(commselectbox);
  portLayout->setContentsMargins(6, 4, 6, 4);
  portLayout->addWidget(ComSelect);
  portLayout->addWidget(RzGroupBox1);

  auto* left = new QVBoxLayout;
  left->addWidget(commselectbox);
  left->addWidget(CompSelect);

  auto* right = new QVBoxLayout;
  right->addWidget(B_Execute);
  right->addStretch();
  right->addWidget(B_Exit);

  auto* top = new QHBoxLayout;
  top->addWidget(RzVersionInfoStatus2);
  top->addStretch();
  top->addWidget(RzVersionInfoStatus1);

  auto* middle = new QHBoxLayout;
  middle->addLayout(left, 1);
  middle->addLayout(right);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(6, 2, 6, 4);
  body->addLayout(top);
  body->addLayout(middle, 1);

  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->setSpacing(0);
  window->addLayout(body, 1);
  window->addWidget(StatusBar1);

  setFixedSize(kClientWidth, kClientHeight);
  setGeometry(kDesignedLeft, kDesignedTop, kClientWidth, kClientHeight);

  setTabOrder(B_Exit, B_Execute);
  setTabOrder(B_Execute, CompSelect);
  setTabOrder(CompSelect, ComSelect);
  setTabOrder(ComSelect, StatusBar1->DetailsButton());  // there only after a failure
}

void TMain::ConnectHandlers() {
  connect(B_Execute, &QPushButton::clicked, this, [this] { B_ExecuteClick(B_Execute); });
  connect(B_Exit, &QPushButton::clicked, this, [this] { B_ExitClick(B_Exit); });
  FormState->SetOnRestoreState([this](QObject* sender) { FormStateRestoreState(sender); });
  FormState->SetOnSaveState([this](QObject* sender) { FormStateSaveState(sender); });
}

void TMain::ShowStatus(const char* text) { StatusBar1->SetSimpleText(QString::fromLatin1(text)); }

void TMain::ShowLastError() {
  const char* message = "";
  sAPI_GetErrorMessage(&message);
  ShowStatus(message != nullptr ? message : "");
  ExplainFailure();
}

void TMain::ExplainFailure() {
#if defined(Q_OS_UNIX)  // the saved code is an errno value, and the hints exist, only here
  namespace common = tidewren::common;
  const int error = static_cast<int>(sAPI_ExtendedError());
  if (error == 0) {
    StatusBar1->SetExplanation(QString());
    return;
  }
  // "Can't Open Com Port" and "Critical Error - Terminating Program" come
  // from opening the port; every other failure came once it was open.
  const std::int32_t code = sAPI_Error();
  const common::PortStage stage = code == SAPI_ERROR_CANT_OPEN_PORT || code == SAPI_ERROR_CRITICAL
                                      ? common::PortStage::kOpening
                                      : common::PortStage::kInUse;
  const auto listPorts = [] {
    QStringList names = AvailablePortNames();
    SortWithoutCase(names);
    return names.join(QStringLiteral(", ")).toLocal8Bit().toStdString();
  };
  QStringList lines{QString::fromLocal8Bit(common::SystemErrorText(static_cast<unsigned>(error)).c_str())};
  for (const std::string& hint : common::PortHints(ComSelect->currentText().toLocal8Bit().toStdString(), stage,
                                                   error, listPorts)) {
    lines << QString::fromLocal8Bit(hint.c_str());
  }
  StatusBar1->SetExplanation(lines.join(QLatin1Char('\n')));
#endif
}

void SAPI_CALL TMain::ShowLinkStatus(const char* const* text) {
  TMain* const window = Main;
  if (window == nullptr || text == nullptr || *text == nullptr) return;
  const char* const shown = *text;  // valid until this returns
  if (window->procedure_ == nullptr || !window->procedure_->OnWorker()) {
    window->ShowStatus(shown);
    return;
  }
  // Inside the link, on the worker. Nothing is thrown into the link: a
  // failure to show the text lets the link finish its exchange and ends the
  // procedure at its next step.
  try {
    window->procedure_->OnWindowThread([window, shown] { window->ShowStatus(shown); });
  } catch (...) {
    window->procedure_->NoteFailure(std::current_exception());
  }
}

void TMain::B_ExecuteClick(QObject* Sender) {
  if (procedure_->Running()) {
    procedure_->HoldBack([this, Sender] { B_ExecuteClick(Sender); });
    return;
  }
  StatusBar1->SetExplanation(QString());  // it explained the previous run
  ShowStatus("Beginning Procedure");
  bool written = false;
  procedure_->Run([this, &written] { written = ChangeComputerType(); });
  if (written) {
    ShowStatus("Finished");
  } else {
    ShowLastError();
  }
  procedure_->CarryOutHeldBack();
}

bool TMain::ChangeComputerType() {
  PauseMs(kBeginPauseMs);
  std::int32_t delay = 0;
  std::string portName;
  procedure_->OnWindowThread([&] {
    delay = ComDelay->Position();
    portName = ComSelect->Text().toLocal8Bit().toStdString();
  });
  if (sAPI_OpenCommPort(portName.c_str(), delay) == 0) return false;
  procedure_->OnWindowThread([this] { ShowStatus("Setting Computer Type"); });
  PauseMs(kSetTypePauseMs);
  // The selection counts as it is now, after the pauses.
  int selected = -1;
  procedure_->OnWindowThread([&] { selected = CompSelect->ItemIndex(); });
  return sAPI_Write_Byte(kModelAddress, selected == kVyperIndex ? kVyperCode : kGekkoCode) != 0;
}

void TMain::B_ExitClick(QObject* /*Sender*/) { close(); }

void TMain::FormStateRestoreState(QObject* /*Sender*/) {
  ComDelay->SetPosition(Reg->ReadNumber(kTopSection, QStringLiteral("Delay"), kDelayDesigned));
  CompSelect->SetItemIndex(Reg->ReadNumber(kTopSection, QStringLiteral("Direction"), kVyperIndex));
  ComSelect->SetText(Reg->ReadText(kTopSection, QStringLiteral("Port"), QStringLiteral("COM1")));
}

void TMain::FormStateSaveState(QObject* /*Sender*/) {
  Reg->WriteNumber(kTopSection, QStringLiteral("Delay"), ComDelay->Position());
  Reg->WriteNumber(kTopSection, QStringLiteral("Direction"), CompSelect->ItemIndex());
  Reg->WriteText(kTopSection, QStringLiteral("Port"), ComSelect->Text());
}
