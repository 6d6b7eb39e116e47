// With --json, how a failed run ends on standard output: one JSON document
// whose member "error" gives the exit status, its class, the message and the
// hints, beside whatever result the command had when it failed. Standard
// error says the same in its own lines either way.
#pragma once

#include <string>

#include "cli/failure.h"
#include "cli/json_writer.h"

namespace tidewren::cli {

// The class of an exit status: "failed", "usage", "port", "interface" and
// "transfer" for 1 to 5, "stopped" for 128 + a signal's number.
const char* StatusClass(int status);

// {"status": 5, "class": "transfer", "message": ..., "hints": [...]}, with
// "signal": "SIGINT" after a stop (`signal`: nullptr for none).
Json ErrorJson(int status, const Failure& failure, const char* signal);

// The document: the command's result (its JSON text; "" for none) with the
// error added as its last member "error", or {"error": ...} alone.
std::string ErrorDocument(const std::string& result, const Json& error);

}  // namespace tidewren::cli
