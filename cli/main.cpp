// tidewren-cli: the dive computer's model change and memory access from a
// terminal or a script.
#include <cstdio>
#include <exception>

#include "cli/failure.h"
#include "cli/run_command_line.h"
#include "common/standard_descriptors.h"

int main(int argc, char** argv) {
  tidewren::common::OpenStandardDescriptors();
  // What RunCommandLine cannot catch (memory exhausted while reading the
  // command line) ends the run with its message instead of an abort.
  try {
    return tidewren::cli::RunCommandLine(argc, argv, TIDEWREN_VERSION);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidewren-cli: %s\n", e.what());
    return static_cast<int>(tidewren::cli::ExitCode::kFailed);
  }
}
