#include "cli/json_reader.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace tidewren::cli {

namespace {

using Json = nlohmann::json;
constexpr std::size_t kNowhere = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What nlohmann-json says about a string it could not read, and how this
// reader says it.
struct StringFault {
  const char* says;
  const char* message;
};

constexpr StringFault kStringFaults[] = {
    {"control character", "control character in a string"},
    {"missing closing quote", "unterminated string"},
    {"must be followed by 4 hex digits", "\\u needs four hexadecimal digits"},
    {"must be followed by U+DC00..U+DFFF", "\\u escape with a high surrogate needs a low one after it"},
    {"must follow U+D800..U+DBFF", "\\u escape starts with a low surrogate"},
    {"forbidden character after backslash", "unknown escape in a string"},
    {"ill-formed UTF-8", "a string that is not UTF-8"},
};

// The description in one of nlohmann-json's parse error messages:
// "[json.exception...] parse error at ...: syntax error while parsing value - DESCRIPTION; last read: '...'".
std::string Description(const std::string& says) {
  std::size_t from = says.find(" - ");
  from = from == std::string::npos ? 0 : from + 3;
  const std::size_t to = says.find("; last read", from);
  return says.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string Shown(char c) {
  if (c > ' ' && c < 0x7F) return std::string("'") + c + "'";
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
  return text;
}

// Line and column (both from 1) of byte offsets, asked for in ascending order
// as the parser moves on.
class Locator {
 public:
  explicit Locator(std::string_view text) : text_(text) {}

  void Place(std::size_t offset, int& line, int& column) {
    if (offset < scanned_) *this = Locator(text_);
    for (; scanned_ < offset && scanned_ < text_.size(); ++scanned_) {
      if (text_[scanned_] == '\n') {
        ++line_;
        lineStart_ = scanned_ + 1;
      }
    }
    line = line_;
    column = static_cast<int>(offset - lineStart_) + 1;
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t lineStart_ = 0;
  int line_ = 1;
};

// Builds the tree from nlohmann-json's SAX events. The events carry values but
// no places, so the places come from the text: a value starts at the first
// byte after the end of the previous token, its separator and white space.
// When nlohmann-json stops at a fault, what the builder expected next tells
// the fault in this reader's words.
class TreeBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit TreeBuilder(std::string_view text) : text_(text), locator_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) next_ = 3;  // nlohmann-json skips a byte order mark
  }

  bool null() override { return Scalar(JsonValue::Kind::kNull, 4) != nullptr; }

  bool boolean(bool value) override {
    JsonValue* placed = Scalar(JsonValue::Kind::kBool, value ? 4 : 5);
    placed->boolean = value;
    return true;
  }

  bool number_integer(number_integer_t value) override { return Number(value); }

  bool number_unsigned(number_unsigned_t value) override {
    if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return Fail(NextTokenStart(), "number too large");
    }
    return Number(static_cast<std::int64_t>(value));
  }

  // Fractions, exponents, and whole numbers too large for 64 bits.
  bool number_float(number_float_t, const string_t& token) override {
    const std::size_t start = NextTokenStart();
    const std::size_t fraction = token.find_first_of(".eE");
    if (fraction == std::string::npos) return Fail(start, "number too large");
    return Fail(start + fraction, "only whole numbers are allowed");
  }

  bool string(string_t& value) override {
    const std::size_t start = NextTokenStart();
    Place(JsonValue::Kind::kString, start, StringEnd(start))->text = std::move(value);
    return true;
  }

  bool binary(binary_t&) override { return false; }  // not in JSON text

  bool start_object(std::size_t) override { return Open(JsonValue::Kind::kObject); }
  bool start_array(std::size_t) override { return Open(JsonValue::Kind::kArray); }

  bool key(string_t& name) override {
    const std::size_t start = NextTokenStart();
    open_.back()->members.push_back({std::move(name), JsonValue{}});
    next_ = StringEnd(start);
    expect_ = Expect::kValue;
    return true;
  }

  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& fault) override {
    Explain(byte, fault.what());
    return false;
  }

  // After a parse that went through: nlohmann-json takes a NUL byte for the
  // end of the text, this reader does not.
  bool CheckEnd() {
    const std::size_t at = SkipSpace(next_);
    return at >= text_.size() || Fail(at, "unexpected text after the end of the JSON value");
  }

  bool failed() const { return !failure_.empty(); }

  std::string Failure() {
    int line = 0;
    int column = 0;
    locator_.Place(failAt_, line, column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + failure_;
  }

  JsonValue& root() { return root_; }

 private:
  enum class Expect {
    kRootValue,
    kMemberOrEnd,  // after '{'
    kValueOrEnd,   // after '['
    kValue,        // after a member name
    kCommaOrEnd,   // after a value in an object or an array
    kNothing,      // after the root value
  };

  std::size_t SkipSpace(std::size_t at) const {
    while (at < text_.size() && IsSpace(text_[at])) ++at;
    return at;
  }

  std::size_t NextTokenStart() const {
    std::size_t at = SkipSpace(next_);
    if (at < text_.size() && (text_[at] == ',' || text_[at] == ':')) at = SkipSpace(at + 1);
    return at;
  }

  // The end of a string that nlohmann-json has read whole, from its opening quote.
  std::size_t StringEnd(std::size_t start) const {
    std::size_t at = start + 1;
    while (at < text_.size() && text_[at] != '"') at += text_[at] == '\\' ? 2 : 1;
    return std::min(at + 1, text_.size());
  }

  // The end of a number as JSON spells it (or as far as it is spelled right).
  std::size_t NumberEnd(std::size_t start) const {
    const auto digits = [this](std::size_t at) {
      while (at < text_.size() && IsDigit(text_[at])) ++at;
      return at;
    };
    std::size_t at = start;
    if (at < text_.size() && text_[at] == '-') ++at;
    at = at < text_.size() && text_[at] == '0' ? at + 1 : digits(at);
    if (at < text_.size() && text_[at] == '.') at = digits(at + 1);
    if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
      ++at;
      if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
      at = digits(at);
    }
    return at;
  }

  // The value the next event fills: the root, an array's new item, or the
  // value of the member whose name came last.
  JsonValue* Place(JsonValue::Kind kind, std::size_t start, std::size_t end) {
    JsonValue* value = &root_;
    if (!open_.empty()) {
      JsonValue& container = *open_.back();
      value = container.kind == JsonValue::Kind::kArray ? &container.items.emplace_back()
                                                        : &container.members.back().value;
    }
    value->kind = kind;
    locator_.Place(start, value->line, value->column);
    next_ = end;
    zeroAt_ = kNowhere;
    expect_ = open_.empty() ? Expect::kNothing : Expect::kCommaOrEnd;
    return value;
  }

  JsonValue* Scalar(JsonValue::Kind kind, std::size_t length) {
    const std::size_t start = NextTokenStart();
    return Place(kind, start, start + length);
  }

  bool Number(std::int64_t number) {
    const std::size_t start = NextTokenStart();
    const std::size_t end = NumberEnd(start);
    Place(JsonValue::Kind::kNumber, start, end)->number = number;
    if (number == 0) zeroAt_ = start;
    return true;
  }

  bool Open(JsonValue::Kind kind) {
    const std::size_t start = NextTokenStart();
    if (open_.size() >= static_cast<std::size_t>(kJsonMaxDepth)) {
      return Fail(start, "nested deeper than " + std::to_string(kJsonMaxDepth) + " levels");
    }
    open_.push_back(Place(kind, start, start + 1));
    expect_ = kind == JsonValue::Kind::kObject ? Expect::kMemberOrEnd : Expect::kValueOrEnd;
    return true;
  }

  bool Close() {
    next_ = SkipSpace(next_) + 1;
    open_.pop_back();
    zeroAt_ = kNowhere;
    expect_ = open_.empty() ? Expect::kNothing : Expect::kCommaOrEnd;
    return true;
  }

  bool Fail(std::size_t at, std::string message) {
    if (failure_.empty()) {
      failure_ = std::move(message);
      failAt_ = std::min(at, text_.size());
    }
    return false;
  }

  void Explain(std::size_t byte, const std::string& says) {
    const std::size_t at = SkipSpace(next_);
    const bool comma = at < text_.size() && text_[at] == ',';
    switch (expect_) {
      case Expect::kNothing:
        AfterValue(at, "unexpected text after the end of the JSON value");
        return;
      case Expect::kCommaOrEnd:
        if (open_.back()->kind == JsonValue::Kind::kObject) {
          comma ? ExplainMemberName(SkipSpace(at + 1), byte, says) : AfterValue(at, "expected ',' or '}'");
        } else {
          comma ? ExplainValue(SkipSpace(at + 1), byte, says) : AfterValue(at, "expected ',' or ']'");
        }
        return;
      case Expect::kMemberOrEnd:
        ExplainMemberName(at, byte, says);
        return;
      case Expect::kValue:
        if (at >= text_.size() || text_[at] != ':') {
          Fail(at, "expected ':'");
        } else {
          ExplainValue(SkipSpace(at + 1), byte, says);
        }
        return;
      case Expect::kRootValue:
      case Expect::kValueOrEnd:
        ExplainValue(at, byte, says);
        return;
    }
  }

  // Something came after a value that may not follow it. Right after a 0 it
  // is the rest of a number with a leading zero, which nlohmann-json reads as
  // two numbers.
  void AfterValue(std::size_t at, const char* message) {
    if (zeroAt_ != kNowhere && at == next_ && at < text_.size() && IsDigit(text_[at])) {
      Fail(zeroAt_, "a number must not start with 0");
    } else {
      Fail(at, message);
    }
  }

  void ExplainMemberName(std::size_t at, std::size_t byte, const std::string& says) {
    if (at < text_.size() && text_[at] == '"') {
      ExplainString(byte, says);
    } else {
      Fail(at, "expected a member name in double quotes");
    }
  }

  void ExplainValue(std::size_t at, std::size_t byte, const std::string& says) {
    if (at >= text_.size()) {
      Fail(at, "unexpected end of the text");
    } else if (text_[at] == '"') {
      ExplainString(byte, says);
    } else if (text_[at] == '-' || IsDigit(text_[at])) {
      ExplainNumber(at);
    } else {
      Fail(at, "unexpected character " + Shown(text_[at]));
    }
  }

  // nlohmann-json stops a string at the byte it could not take; `byte`
  // counts the bytes read up to and including it.
  void ExplainString(std::size_t byte, const std::string& says) {
    const std::size_t at = byte > 0 ? byte - 1 : 0;
    if (at >= text_.size()) {
      Fail(text_.size(), "unterminated string");
      return;
    }
    for (const StringFault& fault : kStringFaults) {
      if (says.find(fault.says) != std::string::npos) {
        Fail(at, fault.message);
        return;
      }
    }
    Fail(at, Description(says));
  }

  void ExplainNumber(std::size_t at) {
    const std::string_view token = text_.substr(at, NumberEnd(at) - at);
    const std::size_t fraction = token.find_first_of(".eE");
    const std::size_t digits = at + (text_[at] == '-' ? 1 : 0);
    if (fraction != std::string_view::npos) {
      Fail(at + fraction, "only whole numbers are allowed");
    } else if (digits >= text_.size() || !IsDigit(text_[digits])) {
      Fail(digits, "a number needs digits");
    } else {
      Fail(at, "number too large");  // too long even for a floating-point number
    }
  }

  std::string_view text_;
  Locator locator_;
  JsonValue root_;
  std::vector<JsonValue*> open_;  // the objects and arrays being filled, innermost last
  std::size_t next_ = 0;          // where the last token read ends
  Expect expect_ = Expect::kRootValue;
  std::size_t zeroAt_ = kNowhere;  // the start of the last value when it was a number 0
  std::string failure_;
  std::size_t failAt_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const JsonMember& member : members) {
    if (member.name == key) return &member.value;
  }
  return nullptr;
}

bool ParseJson(std::string_view text, JsonValue& value, std::string& error) {
  value = JsonValue{};
  TreeBuilder builder(text);
  try {
    if (Json::sax_parse(text.data(), text.data() + text.size(), &builder) && builder.CheckEnd()) {
      value = std::move(builder.root());
      return true;
    }
  } catch (const Json::exception& e) {  // the SAX parser reports its faults to the builder; this is a fallback
    error = e.what();
    return false;
  }
  error = builder.failed() ? builder.Failure() : "not JSON text";
  return false;
}

const char* JsonKindName(JsonValue::Kind kind) {
  switch (kind) {
    case JsonValue::Kind::kNull: return "null";
    case JsonValue::Kind::kBool: return "true or false";
    case JsonValue::Kind::kNumber: return "a number";
    case JsonValue::Kind::kString: return "a string";
    case JsonValue::Kind::kArray: return "an array";
    case JsonValue::Kind::kObject: return "an object";
  }
  return "a value";
}

}  // namespace tidewren::cli
