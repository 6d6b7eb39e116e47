// The subcommands of tidewren-cli. Each reads what it needs from the
// invocation, writes its result to stdout (or --output), reports through the
// console, and returns its failure, if any.
#pragma once

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/failure.h"

namespace tidewren::cli {

Failure RunPorts(const Invocation& in, Console& console);
Failure RunProbe(const Invocation& in, Console& console);
Failure RunSetModel(const Invocation& in, Console& console);
Failure RunRead(const Invocation& in, Console& console);
Failure RunWrite(const Invocation& in, Console& console);
Failure RunDives(const Invocation& in, Console& console);
Failure RunDump(const Invocation& in, Console& console);
Failure RunRestore(const Invocation& in, Console& console);
Failure RunBackups(const Invocation& in, Console& console);
Failure RunUndo(const Invocation& in, Console& console);
Failure RunDoctor(const Invocation& in, Console& console);

}  // namespace tidewren::cli
