#include "app/qt/Unit1.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "app/core/form_state.h"
#include "app/core/port_names.h"
#include "app/core/version_info.h"
#include "app/core/window_design.h"
#include "app/qt/form_state.h"
#include "app/qt/port_list.h"
#include "app/qt/procedure_loop.h"
#include "app/qt/radio_group.h"
#include "app/qt/settings_store.h"
#include "app/qt/status_bar.h"
#include "app/qt/track_bar.h"
#include "app/qt/version_pane.h"

using namespace tidewren::app;

TMain* Main = nullptr;

namespace {

// The designed font, "MS Sans Serif" 11 pixels high, is a Windows font.
// Elsewhere the toolkit's own sans-serif family, resolved at start already,
// stands in at once, instead of the font configuration searching for a
// substitute on every start.
QFont WindowFont() {
#if defined(Q_OS_WIN)
  QFont font(QString::fromLatin1(kWindowFontFamily));
#else
  QFont font = QApplication::font();
#endif
  font.setPixelSize(kWindowFontPixels);
  return font;
}

QString Caption(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TMain::TMain(QWidget* Owner) : QWidget(Owner, Qt::Window) {
  Main = this;
  BuildControls();
  ArrangeControls();
  ConnectHandlers();
  procedureLoop_ = new QtProcedureLoop(this);  // after the form state's filter: sees a close first
  setWindowTitle(QString::fromStdString(Ver->Field(VersionField::kProductName)));
  ModelChangeWindow& controls = *this;
  modelChange_ = std::make_unique<ModelChange>(controls, procedureLoop_->Runner());  // sets the link up
  FormState->WindowCreated();
}

TMain::~TMain() {
  if (Main == this) Main = nullptr;
}

void TMain::BuildControls() {
  setWindowTitle(Caption(kApplicationTitle));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  B_Exit = new QPushButton(Caption(kExitCaption), this);
  StatusBar1 = new StatusBar(this);
  B_Execute = new QPushButton(Caption(kExecuteCaption), this);
  QFont buttonFont = B_Execute->font();
  buttonFont.setBold(true);
  buttonFont.setPixelSize(kExecuteFontPixels);
  B_Execute->setFont(buttonFont);
  B_Execute->setFixedSize(kExecuteWidth, kExecuteHeight);
  Ver = std::make_unique<VersionInfo>();
  RzVersionInfoStatus1 = new VersionPane(*Ver, VersionField::kFileVersion, Caption(kVersionLabel), this);
  RzVersionInfoStatus2 = new VersionPane(*Ver, VersionField::kCompanyName, Caption(kMakerLabel), this);
  CompSelect = new RadioGroup(Caption(kModelGroupCaption), {Caption(kGekkoCaption), Caption(kVyperCaption)}, 2, this);
  CompSelect->SetItemIndex(kVyperIndex);
  Reg = std::make_unique<QSettingsStore>(Caption(kSettingsOrganisation), Caption(kSettingsApplication));
  formStateWindow_ = new QtFormStateWindow(this, *Reg, kFormStateSection);
  FormState = &formStateWindow_->Saver();
  commselectbox = new QGroupBox(Caption(kPortGroupCaption), this);
  ComSelect = new PortList(commselectbox);
  ComSelect->Fill(AvailablePortNames());
  RzGroupBox1 = new QGroupBox(Caption(kDelayGroupCaption), commselectbox);
  ComDelay = new TrackBar(kDelayMin, kDelayMax, kDelayDefault, RzGroupBox1);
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
  FormState->SetOnRestoreState([this] { FormStateRestoreState(formStateWindow_); });
  FormState->SetOnSaveState([this] { FormStateSaveState(formStateWindow_); });
}

void TMain::ShowStatus(const char* text) { StatusBar1->SetSimpleText(QString::fromLatin1(text)); }

void TMain::ShowStatus(const std::string& text) { ShowStatus(text.c_str()); }

void TMain::SetExplanation(const std::string& explanation) {
  StatusBar1->SetExplanation(QString::fromLocal8Bit(explanation.c_str()));
}

void TMain::ShowLastError() { modelChange_->ShowLastError(); }

void TMain::B_ExecuteClick(QObject* /*Sender*/) { modelChange_->Press(); }

void TMain::B_ExitClick(QObject* /*Sender*/) { close(); }

void TMain::FormStateRestoreState(QObject* /*Sender*/) { modelChange_->RestoreChoices(*Reg); }

void TMain::FormStateSaveState(QObject* /*Sender*/) { modelChange_->SaveChoices(*Reg); }

int TMain::DelayPosition() { return ComDelay->Position(); }

void TMain::SetDelayPosition(int position) { ComDelay->SetPosition(position); }

int TMain::ModelIndex() { return CompSelect->ItemIndex(); }

void TMain::SetModelIndex(int index) { CompSelect->SetItemIndex(index); }

std::string TMain::PortText() { return ComSelect->Text(); }

void TMain::SetPortText(const std::string& text) { ComSelect->SetText(text); }
