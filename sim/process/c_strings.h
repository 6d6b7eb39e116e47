// Words as the null-terminated array of C strings that posix_spawn and the
// exec functions take for a program's arguments or its environment.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tidewren::sim {

class CStrings {
 public:
  explicit CStrings(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  // The array points into this object's strings: it is neither copied nor moved.
  CStrings(const CStrings&) = delete;
  CStrings& operator=(const CStrings&) = delete;

  char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// The argument vector of `program` run with `args`.
inline std::vector<std::string> CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

}  // namespace tidewren::sim
