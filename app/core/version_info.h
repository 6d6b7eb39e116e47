// The version reader: the ten standard string fields of the program's
// version data. A field the data lack reads as the empty text; without any
// version data every field reads "Value Not Available". Texts are UTF-8.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tidewren::app {

enum class VersionField {
  kCompanyName,
  kFileDescription,
  kFileVersion,
  kInternalName,
  kLegalCopyright,
  kLegalTrademarks,
  kOriginalFilename,
  kProductName,
  kProductVersion,
  kComments,
};
inline constexpr int kVersionFieldCount = 10;

// The string fields in the order of VersionField; empty where a field is missing.
using VersionStrings = std::array<std::string, kVersionFieldCount>;

// The program's own version data: compiled in, or read from the program
// file's version resource on Windows; nothing when there is none.
std::optional<VersionStrings> ProgramVersionStrings();

class VersionInfo final {
 public:
  static constexpr char kNotAvailable[] = "Value Not Available";

  // Reads the program's own version data.
  VersionInfo();
  explicit VersionInfo(std::optional<VersionStrings> strings);

  std::string Field(VersionField field) const;
  // By position, 0 to 9, in the order of VersionField.
  std::string Field(int index) const;

 private:
  std::optional<VersionStrings> strings_;
};

}  // namespace tidewren::app
