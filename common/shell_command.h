// Commands printed for the user to paste into a shell (the doctor's fixes,
// the hints after a failure). Every word that is not the command's own
// fixed text is quoted here, so that a name from outside (a device's, a
// file's, a group's) is one argument to the shell whatever it holds, and
// never a command of its own: "ttyS0;touch X", "$(...)", backquotes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tidewren::common {

// `word` as one shell word: as it is when it holds only characters that no
// shell gives a meaning (letters, digits and "@%+=:,./_-"), else in single
// quotes, each single quote in it written '\''. "" is ''.
std::string ShellQuoted(std::string_view word);

// The words, each quoted by ShellQuoted, joined by spaces: one simple
// command. Pipes and && between commands are the caller's fixed text.
std::string ShellCommand(std::initializer_list<std::string_view> words);

}  // namespace tidewren::common
