/*
 * Gives out version strings by field or position, from the program's own data or from strings
 * handed in.
 */
#include "app/core/version_info.h"

#include <utility>

namespace tidewren::app {

VersionInfo::VersionInfo() : VersionInfo(ProgramVersionStrings()) {}

VersionInfo::VersionInfo(std::optional<VersionStrings> strings) : strings_(std::move(strings)) {}

std::string VersionInfo::Field(VersionField field) const { return Field(static_cast<int>(field)); }

std::string VersionInfo::Field(int index) const {
  // Tested before the range, so without data even a bad index reads as not available.
  if (!strings_) return kNotAvailable;
  if (index < 0 || index >= kVersionFieldCount) return {};
  return (*strings_)[static_cast<std::size_t>(index)];
}

}  // namespace tidewren::app
