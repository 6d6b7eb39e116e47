// Tidewren: start-up. Reads the command line, sets up the toolkit under the
// application title, creates the main window and runs until it is closed. An
// exception that escapes is shown in the error box; the program then ends.
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <optional>

#include "app/qt/Unit1.h"
#include "app/qt/application.h"
#include "app/qt/auto_press.h"
#include "common/standard_descriptors.h"
#include "app/qt/no_display.h"
#include "app/core/status_echo.h"
#include "app/core/version_info.h"

namespace {

// What the program names itself in --help and --version, whatever its file is
// called; the version is the one of the program's version data, which the
// window shows as well.
void NameProgram() {
  using tidewren::app::VersionField;
  QCoreApplication::setApplicationName(QStringLiteral("tidewren"));
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(tidewren::app::VersionInfo().Field(VersionField::kFileVersion)));
}

void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "Changes the model code of a Vyper-family dive computer (Vyper 0x0A, Gekko 0x0D\n"
      "at address 0x24) through its serial interface cable: pick the port, the\n"
      "communication delay and the model, and press \"Do It\".\n"
      "tidewren-cli does the same from a terminal; tidewren-sim emulates a dive\n"
      "computer for trying both without hardware."));
  parser.addHelpOption();
  // -V for the version and -v for more output, as most programs have them
  // (the toolkit's own version option would take -v).
  parser.addOption(QCommandLineOption({QStringLiteral("V"), QStringLiteral("version")},
                                      QStringLiteral("Displays version information.")));
  parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("verbose")},
                                      QStringLiteral("Prints each status text on standard output as the status bar "
                                                     "shows it (\"status: TEXT\").")));
}

void PrintVersion() {
  std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
              qPrintable(QCoreApplication::applicationVersion()));
}

// --help and --version answered before the toolkit starts, so that they work
// without a display. A command line this cannot read (the toolkit's own
// options, such as -platform NAME, or a mistake) is left to the toolkit and
// then read again, once the toolkit has taken its options out.
std::optional<int> AnswerBeforeStart([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(Q_OS_WIN)
  return std::nullopt;  // no console to answer on: the toolkit's message box does it
#else
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  DescribeOptions(parser);
  if (!parser.parse(arguments)) return std::nullopt;
  if (parser.isSet(QStringLiteral("help"))) {
    // Without an application object the usage line cannot know the program's name.
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QCoreApplication::applicationName());
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    PrintVersion();
    return 0;
  }
  return std::nullopt;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  tidewren::common::OpenStandardDescriptors();
  NameProgram();
  if (const std::optional<int> status = AnswerBeforeStart(argc, argv)) return *status;
  if (const std::optional<int> status = tidewren::app::RefuseWithoutDisplay(argc, argv)) return *status;
  std::optional<tidewren::app::DisplayFailureGuard> displayGuard(std::in_place);
  tidewren::app::Application application(argc, argv);
  displayGuard.reset();
  {
    // Shows the help or the version and exits, or names an unknown option or
    // a stray argument and exits with status 1.
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(application);
    if (parser.isSet(QStringLiteral("version"))) {
      PrintVersion();
      return 0;
    }
    if (parser.isSet(QStringLiteral("verbose"))) tidewren::app::TurnStatusEchoOn();
    if (!parser.positionalArguments().isEmpty()) {
      std::fprintf(stderr, "tidewren: unexpected argument \"%s\"\nTry 'tidewren --help'.\n",
                   qPrintable(parser.positionalArguments().first()));
      return 1;
    }
  }
  try {
    TMain window;
    tidewren::app::InstallAutoPressIfAsked(window);
    window.show();
    tidewren::app::Application::exec();
  } catch (...) {
    tidewren::app::ShowExceptionBox(std::current_exception());
  }
  return 0;
}
