// Builds indented JSON text: objects and arrays nest, commas and indentation
// follow by themselves. Arrays of numbers can be kept on one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewren::cli {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  // inline: the elements stay on the array's line (short arrays of numbers).
  void BeginArray(bool inlineElements = false);
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view text);
  void Number(std::int64_t value);
  void Bool(bool value);

  // The text, ending with a newline.
  std::string Finish();

 private:
  struct Level {
    bool inlineElements = false;
    bool empty = true;
  };
  void BeforeValue();
  void NewLine();

  std::string text_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// The text as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace tidewren::cli
