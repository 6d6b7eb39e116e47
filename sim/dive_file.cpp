// Reading and writing the text format of dive log files (see dive_log.h).
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/dive_log.h"

namespace tidewren::sim {

namespace {

bool ParseHexBytes(std::istringstream& words, std::vector<std::uint8_t>& out, std::string& error) {
  std::string word;
  while (words >> word) {
    // One or two hex digits are accepted, so "7" and "07" are the same and "0x07" is refused as
    // too long. Checking first also means stoul cannot throw or exceed a byte.
    if (word.size() > 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
        (word.size() == 2 && !std::isxdigit(static_cast<unsigned char>(word[1])))) {
      error = "\"" + word + "\" is not a hex byte";
      return false;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
  }
  return true;
}

template <std::size_t N>
bool Assign(const std::vector<std::uint8_t>& bytes, std::array<std::uint8_t, N>& to,
            const char* what, std::string& error) {
  // The sizes must match before the copy, since the array cannot grow. On failure the target keeps
  // its old content.
  if (bytes.size() != N) {
    error = std::string(what) + " needs " + std::to_string(N) + " bytes, not " +
            std::to_string(bytes.size());
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), to.begin());
  return true;
}

// The dive being read. The flags record that a header and a trailer of the right size were seen,
// which the fixed arrays alone could not show.
struct DiveParts {
  Dive dive;
  bool header = false;
  bool trailer = false;
};

bool Finish(DiveParts& parts, DiveLog& log, std::string& error) {
  if (!parts.header || !parts.trailer) {
    // The dive is not in the log yet, so its number is one more than the log's size.
    error = "dive " + std::to_string(log.size() + 1) + " lacks its header or trailer";
    return false;
  }
  const std::string problem = CheckDive(parts.dive);
  if (!problem.empty()) {
    error = "dive " + std::to_string(log.size() + 1) + ": " + problem;
    return false;
  }
  log.push_back(parts.dive);
  return true;
}

bool ApplyLine(const std::string& key, const std::vector<std::uint8_t>& bytes, DiveParts& parts,
               std::string& error) {
  if (key == "header") {
    parts.header = Assign(bytes, parts.dive.decoded.header, "a header", error);
    return parts.header;
  }
  if (key == "trailer") {
    parts.trailer = Assign(bytes, parts.dive.decoded.trailer, "a trailer", error);
    return parts.trailer;
  }
  if (key == "profile") {
    // Repeated profile lines add up, so a long profile can be spread over several; a repeated
    // header or trailer replaces the one before.
    parts.dive.decoded.profile.insert(parts.dive.decoded.profile.end(), bytes.begin(), bytes.end());
    return true;
  }
  if (key == "earlier") {
    parts.dive.earlier.insert(parts.dive.earlier.end(), bytes.begin(), bytes.end());
    return true;
  }
  error = "unknown keyword \"" + key + "\"";
  return false;
}

bool ParseLine(const std::string& line, DiveParts*& current, DiveParts& parts, DiveLog& log,
               std::string& error) {
  // Everything from "#" on is a comment. Without one, find returns npos and substr takes the whole
  // line.
  std::istringstream words(line.substr(0, line.find('#')));
  std::string key;
  if (!(words >> key)) return true;
  if (key == "dive") {
    // A dive has no end marker: the next "dive" line closes it, and a problem with the finished
    // dive is therefore reported with that later line's number.
    if (current != nullptr && !Finish(*current, log, error)) return false;
    parts = DiveParts{};
    // current is null until the first "dive" line and points to the caller's parts from then on,
    // which is how data lines without a dive are noticed.
    current = &parts;
    return true;
  }
  if (current == nullptr) {
    error = "\"" + key + "\" before the first \"dive\"";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  return ParseHexBytes(words, bytes, error) && ApplyLine(key, bytes, *current, error);
}

void AppendHexLine(std::ostringstream& out, const char* key, const std::uint8_t* bytes,
                   std::size_t count) {
  out << key;
  char hex[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    out << hex;
  }
  out << '\n';
}

}  // namespace

bool ParseDiveLog(const std::string& text, DiveLog& log, std::string& error) {
  DiveLog parsed;
  DiveParts parts;
  DiveParts* current = nullptr;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!ParseLine(line, current, parts, parsed, error)) {
      error = "line " + std::to_string(number) + ": " + error;
      return false;
    }
  }
  // No "dive" line follows the last dive, so it is closed here, and its errors carry no line
  // number. A text without any dive gives an empty log.
  if (current != nullptr && !Finish(*current, parsed, error)) return false;
  // The caller's log is replaced only once the whole text has been read; on failure it is
  // unchanged.
  log = std::move(parsed);
  return true;
}

bool LoadDiveLog(const std::string& path, DiveLog& log, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open dive log " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParseDiveLog(text.str(), log, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Writes what ParseDiveLog reads back. An empty profile becomes the bare keyword, which parses as
// no bytes, while "earlier" is left out when there is nothing to list.
std::string FormatDiveLog(const DiveLog& log) {
  std::ostringstream out;
  for (const Dive& dive : log) {
    const DecodedDive& d = dive.decoded;
    out << "dive\n";
    AppendHexLine(out, "header", d.header.data(), d.header.size());
    AppendHexLine(out, "profile", d.profile.data(), d.profile.size());
    AppendHexLine(out, "trailer", d.trailer.data(), d.trailer.size());
    if (!dive.earlier.empty()) AppendHexLine(out, "earlier", dive.earlier.data(), dive.earlier.size());
  }
  return out.str();
}

}  // namespace tidewren::sim
