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

// nlohmann-json's exception ids for what can stop a parse (see its
// documentation of parse_error and out_of_range).
constexpr int kSyntaxError = 101;     // parse_error: a token or a string that JSON does not allow
constexpr int kNumberOverflow = 406;  // out_of_range: a number beyond a double

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code point of the four hex digits at `at`; -1 when a character there is
// not a hex digit, -2 when the text ends first.
long HexQuad(std::string_view text, std::size_t at) {
  long value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    if (i >= text.size()) return -2;
    const char c = text[i];
    if (!IsHexDigit(c)) return -1;
    value = value * 16 + (IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// Bytes a UTF-8 sequence takes after its first byte, and the range its
// second byte must lie in (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF); 0 continuation bytes: not a first byte.
struct Utf8Lead {
  int more = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Utf8Lead LeadOf(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  if (c == 0xE0) return {2, 0xA0, 0xBF};
  if (c == 0xED) return {2, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {2, 0x80, 0xBF};
  if (c == 0xF0) return {3, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
  if (c == 0xF4) return {3, 0x80, 0x8F};
  return {};
}

// Why JSON refuses the string that opens at `start` (the quote): its first
// fault by the rules nlohmann-json applies, told from the text itself so that
// the wording does not hang on the library's messages.
const char* StringFault(std::string_view text, std::size_t start) {
  constexpr const char* kUnterminated = "unterminated string";
  constexpr const char* kNeedsLow = "\\u escape with a high surrogate needs a low one after it";
  std::size_t at = start + 1;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') return nullptr;
    if (c < 0x20) return "control character in a string";
    if (c >= 0x80) {
      const Utf8Lead lead = LeadOf(c);
      if (lead.more == 0) return "a string that is not UTF-8";
      for (int i = 1; i <= lead.more; ++i) {
        if (at + i >= text.size()) return kUnterminated;
        const auto next = static_cast<unsigned char>(text[at + i]);
        const bool fits = i == 1 ? next >= lead.low && next <= lead.high : next >= 0x80 && next <= 0xBF;
        if (!fits) return "a string that is not UTF-8";
      }
      at += 1 + lead.more;
      continue;
    }
    if (c != '\\') {
      ++at;
      continue;
    }
    if (at + 1 >= text.size()) return kUnterminated;
    const char escape = text[at + 1];
    if (escape != 'u') {
      if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) return "unknown escape in a string";
      at += 2;
      continue;
    }
    const long unit = HexQuad(text, at + 2);
    if (unit < 0) return unit == -2 ? kUnterminated : "\\u needs four hexadecimal digits";
    at += 6;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return "\\u escape starts with a low surrogate";
    if (unit < 0xD800 || unit > 0xDBFF) continue;
    if (at < text.size() && text[at] != '\\') return kNeedsLow;
    if (at + 1 < text.size() && text[at + 1] != 'u') return kNeedsLow;
    if (at + 2 > text.size()) return kUnterminated;
    const long low = HexQuad(text, at + 2);
    if (low < 0) return low == -2 ? kUnterminated : "\\u needs four hexadecimal digits";
    if (low < 0xDC00 || low > 0xDFFF) return kNeedsLow;
    at += 6;
  }
  return kUnterminated;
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

  // Worded from the kind of fault (the exception's type and id) and the text
  // at its place, never from the exception's message.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& fault) override {
    const auto* syntax = dynamic_cast<const nlohmann::detail::parse_error*>(&fault);
    const std::size_t byte = syntax != nullptr ? syntax->byte : position;
    if (syntax != nullptr && fault.id == kSyntaxError) {
      Explain(byte);
    } else if (fault.id == kNumberOverflow) {
      ExplainValue(NextTokenStart(), byte);
    } else {
      Fail(byte > 0 ? byte - 1 : 0, "not JSON text");
    }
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

  void Explain(std::size_t byte) {
    const std::size_t at = SkipSpace(next_);
    const bool comma = at < text_.size() && text_[at] == ',';
    switch (expect_) {
      case Expect::kNothing:
        AfterValue(at, "unexpected text after the end of the JSON value");
        return;
      case Expect::kCommaOrEnd:
        if (open_.back()->kind == JsonValue::Kind::kObject) {
          comma ? ExplainMemberName(SkipSpace(at + 1), byte) : AfterValue(at, "expected ',' or '}'");
        } else {
          comma ? ExplainValue(SkipSpace(at + 1), byte) : AfterValue(at, "expected ',' or ']'");
        }
        return;
      case Expect::kMemberOrEnd:
        ExplainMemberName(at, byte);
        return;
      case Expect::kValue:
        if (at >= text_.size() || text_[at] != ':') {
          Fail(at, "expected ':'");
        } else {
          ExplainValue(SkipSpace(at + 1), byte);
        }
        return;
      case Expect::kRootValue:
      case Expect::kValueOrEnd:
        ExplainValue(at, byte);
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

  void ExplainMemberName(std::size_t at, std::size_t byte) {
    if (at < text_.size() && text_[at] == '"') {
      ExplainString(at, byte);
    } else {
      Fail(at, "expected a member name in double quotes");
    }
  }

  void ExplainValue(std::size_t at, std::size_t byte) {
    if (at >= text_.size()) {
      Fail(at, "unexpected end of the text");
    } else if (text_[at] == '"') {
      ExplainString(at, byte);
    } else if (text_[at] == '-' || IsDigit(text_[at])) {
      ExplainNumber(at);
    } else {
      Fail(at, "unexpected character " + Shown(text_[at]));
    }
  }

  // nlohmann-json stops a string that opens at `start` at the byte it could
  // not take; `byte` counts the bytes read up to and including it.
  void ExplainString(std::size_t start, std::size_t byte) {
    const std::size_t at = byte > 0 ? byte - 1 : 0;
    if (at >= text_.size()) {
      Fail(text_.size(), "unterminated string");
      return;
    }
    const char* fault = StringFault(text_, start);
    Fail(at, fault != nullptr ? fault : "a string that JSON does not allow");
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
  } catch (const Json::parse_error& e) {  // the SAX parser reports its faults to the builder; this is a fallback
    int line = 0;
    int column = 0;
    Locator(text).Place(std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size()), line, column);
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": not JSON text";
    return false;
  } catch (const Json::exception&) {
    error = "not JSON text";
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
