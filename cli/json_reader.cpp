#include "cli/json_reader.h"

#include <cctype>
#include <tuple>

namespace tidewren::cli {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool ParseDocument(JsonValue& value, std::string& error) {
    SkipSpace();
    if (!ParseValue(value, 0)) return Report(error);
    SkipSpace();
    if (pos_ != text_.size()) {
      Fail("unexpected text after the end of the JSON value");
      return Report(error);
    }
    return true;
  }

 private:
  bool Report(std::string& error) const {
    error = "line " + std::to_string(failLine_) + ", column " + std::to_string(failColumn_) + ": " + failure_;
    return false;
  }

  bool Fail(std::string message) {
    if (failure_.empty()) {
      failure_ = std::move(message);
      failLine_ = line_;
      failColumn_ = Column();
    }
    return false;
  }

  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      lineStart_ = pos_ + 1;
    }
    ++pos_;
  }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) Advance();
  }

  bool Expect(char c) {
    if (Peek() != c) return Fail(std::string("expected '") + c + "'");
    Advance();
    return true;
  }

  bool ParseValue(JsonValue& value, int depth) {
    value.line = line_;
    value.column = Column();
    if (AtEnd()) return Fail("unexpected end of the text");
    const char c = Peek();
    if (c == '{' || c == '[') {
      if (depth >= kJsonMaxDepth) return Fail("nested deeper than " + std::to_string(kJsonMaxDepth) + " levels");
      return c == '{' ? ParseObject(value, depth + 1) : ParseArray(value, depth + 1);
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      return ParseString(value.text);
    }
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return ParseNumber(value);
    return ParseLiteral(value);
  }

  bool ParseLiteral(JsonValue& value) {
    for (const auto& [word, kind, truth] : {std::tuple{"true", JsonValue::Kind::kBool, true},
                                            std::tuple{"false", JsonValue::Kind::kBool, false},
                                            std::tuple{"null", JsonValue::Kind::kNull, false}}) {
      const std::string_view w(word);
      if (text_.substr(pos_, w.size()) == w) {
        for (std::size_t i = 0; i < w.size(); ++i) Advance();
        value.kind = kind;
        value.boolean = truth;
        return true;
      }
    }
    return Fail("unexpected character '" + std::string(1, Peek()) + "'");
  }

  bool ParseNumber(JsonValue& value) {
    const bool negative = Peek() == '-';
    if (negative) Advance();
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return Fail("a number needs digits");
    if (Peek() == '0' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
      return Fail("a number must not start with 0");
    }
    std::int64_t magnitude = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      if (++digits > 15) return Fail("number too large");
      magnitude = magnitude * 10 + (Peek() - '0');
      Advance();
    }
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') return Fail("only whole numbers are allowed");
    value.kind = JsonValue::Kind::kNumber;
    value.number = negative ? -magnitude : magnitude;
    return true;
  }

  bool ParseHex4(unsigned& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      if (!std::isxdigit(static_cast<unsigned char>(c))) return Fail("\\u needs four hexadecimal digits");
      code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                            : std::tolower(c) - 'a' + 10);
      Advance();
    }
    return true;
  }

  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool ParseUnicodeEscape(std::string& out) {
    unsigned code = 0;
    if (!ParseHex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("\\u escape starts with a low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (Peek() != '\\' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != 'u') {
        return Fail("\\u escape with a high surrogate needs a low one after it");
      }
      Advance();
      Advance();
      unsigned low = 0;
      if (!ParseHex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("\\u escape with a high surrogate needs a low one after it");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, code);
    return true;
  }

  bool ParseEscape(std::string& out) {
    const char c = Peek();
    Advance();
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': return ParseUnicodeEscape(out);
      default: return Fail("unknown escape in a string");
    }
  }

  bool ParseString(std::string& out) {
    Advance();  // the opening quote
    while (true) {
      if (AtEnd()) return Fail("unterminated string");
      const char c = Peek();
      if (c == '"') {
        Advance();
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      Advance();
      if (c != '\\') {
        out += c;
      } else if (AtEnd()) {
        return Fail("unterminated string");
      } else if (!ParseEscape(out)) {
        return false;
      }
    }
  }

  bool ParseArray(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kArray;
    Advance();
    SkipSpace();
    if (Peek() == ']') {
      Advance();
      return true;
    }
    while (true) {
      SkipSpace();
      value.items.emplace_back();
      if (!ParseValue(value.items.back(), depth)) return false;
      SkipSpace();
      if (Peek() == ']') {
        Advance();
        return true;
      }
      if (Peek() != ',') return Fail("expected ',' or ']'");
      Advance();
    }
  }

  bool ParseObject(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kObject;
    Advance();
    SkipSpace();
    if (Peek() == '}') {
      Advance();
      return true;
    }
    while (true) {
      SkipSpace();
      if (Peek() != '"') return Fail("expected a member name in double quotes");
      std::string key;
      if (!ParseString(key)) return false;
      SkipSpace();
      if (!Expect(':')) return false;
      SkipSpace();
      value.members.push_back({std::move(key), JsonValue{}});
      if (!ParseValue(value.members.back().value, depth)) return false;
      SkipSpace();
      if (Peek() == '}') {
        Advance();
        return true;
      }
      if (Peek() != ',') return Fail("expected ',' or '}'");
      Advance();
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
  std::string failure_;
  int failLine_ = 0;
  int failColumn_ = 0;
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
  return Parser(text).ParseDocument(value, error);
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
