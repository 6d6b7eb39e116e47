#include "cli/json_writer.h"

#include <cstdio>

namespace tidewren::cli {

std::string JsonQuote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

void JsonWriter::NewLine() {
  text_ += '\n';
  text_.append(levels_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) text_ += level.inlineElements ? ", " : ",";
  if (!level.inlineElements) NewLine();
  level.empty = false;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  levels_.push_back({});
}

void JsonWriter::EndObject() {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) NewLine();
  text_ += '}';
}

void JsonWriter::BeginArray(bool inlineElements) {
  BeforeValue();
  text_ += '[';
  levels_.push_back({inlineElements, true});
}

void JsonWriter::EndArray() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty && !level.inlineElements) NewLine();
  text_ += ']';
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  text_ += JsonQuote(key);
  text_ += ": ";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  text_ += JsonQuote(text);
}

void JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

std::string JsonWriter::Finish() { return text_ + "\n"; }

}  // namespace tidewren::cli
