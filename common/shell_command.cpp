/*
 * Quotes each word on its own before joining, so that spaces inside a word never split it.
 */
#include "common/shell_command.h"

namespace tidewren::common {

namespace {

bool PlainInShell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellQuoted(std::string_view word) {
  // An empty word left bare would vanish from the command, so it is quoted.
  bool plain = !word.empty();
  for (char c : word) plain = plain && PlainInShell(c);
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShellCommand(std::initializer_list<std::string_view> words) {
  std::string command;
  for (std::string_view word : words) {
    if (!command.empty()) command += ' ';
    command += ShellQuoted(word);
  }
  return command;
}

}  // namespace tidewren::common
