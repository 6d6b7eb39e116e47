// The command line of tidewren-cli: a subcommand, its options (before or after
// it) and its arguments, checked completely before any port is touched.
#pragma once

#include "cli/failure.h"
#include "cli/invocation.h"

namespace tidewren::cli {

// Fills `invocation`; a failure of class kUsage names what is wrong. `json`
// is set on a failure too, when --json came before the fault.
Failure ParseArguments(int argc, const char* const* argv, Invocation& invocation);

}  // namespace tidewren::cli
