// Tidewren: start-up. Sets up the toolkit under the application title,
// creates the main window and runs until it is closed. An exception that
// escapes is shown in the error box; the program then ends.
#include <exception>

#include "Unit1.h"
#include "application.h"
#include "auto_press.h"
#include "common/standard_descriptors.h"

int main(int argc, char** argv) {
  tidewren::common::OpenStandardDescriptors();
  tidewren::app::Application application(argc, argv);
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
