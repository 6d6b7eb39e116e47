// The manual page's SYNOPSIS (data/man/tidewren-cli.1) and each command's
// --help say the command's usage line as the table of commands makes it.
// The page's lines are read from its source: the few macros a synopsis uses
// set fonts only, so the text is their words, joined as groff joins them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/usage.h"
#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

// The words of a macro's line: quoted words whole, escapes for '-' and the
// zero-width break resolved.
std::vector<std::string> MacroWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      if (next != '&') word += next;  // "\-" is a '-'; "\&" stands for nothing
      inWord = true;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// One input line as text: .B and .I (and a line of plain text) join their
// words with spaces; .BR, .RB, .IR, .RI and the like alternate fonts and
// join theirs as they stand. Any other request fails the test, as this
// reading would not know what it does to the text.
std::string LineText(const std::string& line) {
  const bool macro = !line.empty() && line[0] == '.';
  const std::vector<std::string> words = MacroWords(line);
  const std::string name = macro ? words.front().substr(1) : "";
  static const std::set<std::string> kFontMacros{"B", "I", "BR", "RB", "IR", "RI", "BI", "IB"};
  if (macro && kFontMacros.count(name) == 0) {
    ADD_FAILURE() << "a request in the SYNOPSIS that this test does not read: " << line;
  }
  const bool alternating = name.size() == 2;
  std::string text;
  for (std::size_t i = macro ? 1 : 0; i < words.size(); ++i) {
    text += (alternating || text.empty() ? "" : " ") + words[i];
  }
  return text;
}

// The lines of the SYNOPSIS section as a reader sees them: input lines joined
// with a space, a line ended by .br.
std::vector<std::string> SynopsisLines(const std::string& page) {
  std::istringstream in(page);
  std::vector<std::string> lines;
  std::string line;
  std::string current;
  bool inSynopsis = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) {
      if (inSynopsis) break;
      inSynopsis = line == ".SH SYNOPSIS";
      continue;
    }
    if (!inSynopsis) continue;
    if (line == ".br") {
      lines.push_back(current);
      current.clear();
      continue;
    }
    const std::string text = LineText(line);
    current += (current.empty() ? "" : " ") + text;
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The page writes the placeholders in lower case, in italics.
TEST(ManPage, SynopsisHasEachCommandsUsageLine) {
  std::map<std::string, std::string> byCommand;
  for (const std::string& line : SynopsisLines(ReadFileText(TIDEWREN_CLI_MAN_PAGE))) {
    std::istringstream words(line);
    std::string program;
    std::string name;
    words >> program >> name;
    if (FindCommand(name) == nullptr) continue;  // the general form, --help | --version
    EXPECT_TRUE(byCommand.emplace(name, line).second) << "two lines for " << name;
  }
  for (const CommandEntry& command : CommandTable()) {
    EXPECT_EQ(byCommand[command.name], Lower(UsageLine(command))) << command.name;
  }
}

TEST(ManPage, EachCommandsHelpStartsWithItsUsageLine) {
  for (const CommandEntry& command : CommandTable()) {
    if (command.description == nullptr) continue;
    const ProcessResult r = RunCli({command.name, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command.name;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Usage: " + UsageLine(command)) << command.name;
  }
}

}  // namespace
}  // namespace tidewren::cli::testing
