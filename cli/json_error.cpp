/*
 * Turns an exit status and a failure into JSON, and merges that error into whatever result text
 * the command had.
 */
#include "cli/json_error.h"

namespace tidewren::cli {

const char* StatusClass(int status) {
  // Tested before the cast because signal statuses match no ExitCode; 128 itself falls through to
  // "failed".
  if (status > 128) return "stopped";
  switch (static_cast<ExitCode>(status)) {
    case ExitCode::kUsage: return "usage";
    case ExitCode::kPort: return "port";
    case ExitCode::kInterface: return "interface";
    case ExitCode::kTransfer: return "transfer";
    default: return "failed";
  }
}

Json ErrorJson(int status, const Failure& failure, const char* signal) {
  Json error;
  error["status"] = status;
  error["class"] = StatusClass(status);
  if (signal != nullptr) error["signal"] = signal;
  error["message"] = failure.message;
  error["hints"] = failure.hints;
  return error;
}

std::string ErrorDocument(const std::string& result, const Json& error) {
  // The result is this program's own JSON object; no result ("") gives the error alone.
  Json document = Json::parse(result, nullptr, false);
  // With exceptions off, a failed parse gives a discarded value, so "" and malformed text both
  // become {}.
  if (!document.is_object()) document = Json::object();
  document["error"] = error;
  return JsonText(document);
}

}  // namespace tidewren::cli
