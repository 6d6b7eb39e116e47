// One run of tidewren-cli from its command line to its exit status: the
// command line read and checked, help or the version shown, or the command
// run through its row of the table with the stop signals caught; a failure
// said on standard error (and with --json on standard output too).
#pragma once

namespace tidewren::cli {

// The exit status (cli/failure.h's ExitCode, or 128 + a stop signal's
// number). `version` is what --version shows.
int RunCommandLine(int argc, const char* const* argv, const char* version);

}  // namespace tidewren::cli
