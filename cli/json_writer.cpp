/*
 * Renders JSON for output; non-ASCII characters stay as unescaped UTF-8.
 */
#include "cli/json_writer.h"

namespace tidewren::cli {

std::string JsonText(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tidewren::cli
