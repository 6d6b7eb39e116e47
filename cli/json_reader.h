// JSON text read with nlohmann-json into a small tree that keeps what the
// dump file's checks need beside the values: where each value starts (line
// and column), and an object's members in file order, a repeated name
// included. Numbers must be whole and fit in 64 bits (the files tidewren-cli
// reads hold nothing else); nesting is limited so that hostile input cannot
// grow the tree without end. Errors name the line and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewren::cli {

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  std::int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;                            // kArray
  std::vector<JsonMember> members;                         // kObject, in file order
  int line = 0;                                            // where the value starts
  int column = 0;

  // The member's value, or nullptr.
  const JsonValue* Find(std::string_view key) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

inline constexpr int kJsonMaxDepth = 32;

// The whole text must be one value (surrounding white space allowed).
bool ParseJson(std::string_view text, JsonValue& value, std::string& error);

const char* JsonKindName(JsonValue::Kind kind);

}  // namespace tidewren::cli
