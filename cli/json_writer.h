// The JSON that tidewren-cli writes: its results with --json, the dives and
// the dump file. Objects keep their members in the order they were set.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tidewren::cli {

using Json = nlohmann::ordered_json;

// The text, indented by two spaces a level and ending with a newline. Bytes
// that are not UTF-8 (in a port's name, a USB adapter's descriptors) are
// written as U+FFFD instead of failing.
std::string JsonText(const Json& value);

}  // namespace tidewren::cli
