// A driver for tests and demonstrations, off unless the environment variable
// TIDEWREN_AUTOPRESS is set to 1: once the window is up it presses "Do It",
// writes every status text to standard output as it is shown (with a
// failure's explanation, as TIDEWREN_PRINT_STATUS=1 does), saves a
// picture of the window when TIDEWREN_AUTOPRESS_SCREENSHOT names a file,
// and then closes the window through its close command (which saves the
// settings, as for the user). It never waits on a box: a box's text is
// printed to standard error instead and the run goes on.
#pragma once

class TMain;

namespace tidewren::app {

// True when the driver was asked for and has been attached to the window.
bool InstallAutoPressIfAsked(TMain& window);

}  // namespace tidewren::app
