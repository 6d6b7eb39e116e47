// Comparing a text with the one expected, line by line, for a reader: where
// they first part, with both versions of that line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tidewren::testing {

// The lines of `text`, each without its '\n' and without '\r', so that a file
// checked out with CRLF line ends reads as one with LF ends.
std::vector<std::string> LinesOf(std::string_view text);

// Empty when the lines are the same; otherwise the number of the first line
// that differs (from 1), the expected and the actual version of it (or that
// one text has ended there), and how many lines differ in all.
std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

}  // namespace tidewren::testing
