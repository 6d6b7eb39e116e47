// The version data read from the program file's own version resource: the
// string table of its first translation.
#include <windows.h>

#include <string>
#include <vector>

#include "app/core/version_info.h"

namespace tidewren::app {

namespace {

// Indexed by the values of VersionField, so the order must follow that enum.
const wchar_t* const kFieldNames[kVersionFieldCount] = {
    L"CompanyName",     L"FileDescription",  L"FileVersion", L"InternalName",   L"LegalCopyright",
    L"LegalTrademarks", L"OriginalFilename", L"ProductName", L"ProductVersion", L"Comments",
};

// Laid over the resource's raw bytes by a cast, so the order and size of the two members must
// stay.
struct Translation {
  WORD language;
  WORD codePage;
};

std::vector<BYTE> ReadVersionResource() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A return of MAX_PATH means that the path was cut off and must not be used.
  if (length == 0 || length >= MAX_PATH) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return {};
  return data;
}

std::string Utf8(const wchar_t* text, int chars) {
  if (chars <= 0) return {};
  // The first call only measures, the second fills. With an explicit length no terminator is
  // counted or written.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, chars, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, chars, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string StringField(std::vector<BYTE>& data, const Translation& t, const wchar_t* name) {
  wchar_t query[96];
  // Language 0x0409 with code page 0x04B0 gives the key 040904b0; each half must be padded to four
  // hex digits.
  swprintf(query, 96, L"\\StringFileInfo\\%04x%04x\\%ls", t.language, t.codePage, name);
  void* value = nullptr;
  UINT chars = 0;
  if (!VerQueryValueW(data.data(), query, &value, &chars) || value == nullptr || chars == 0) return {};
  const auto* text = static_cast<const wchar_t*>(value);
  while (chars > 0 && text[chars - 1] == L'\0') --chars;
  // The length VerQueryValueW gives can include the terminating null, which the loop above takes
  // off. The text still points into data and is copied out here.
  return Utf8(text, static_cast<int>(chars));
}

}  // namespace

std::optional<VersionStrings> ProgramVersionStrings() {
  std::vector<BYTE> data = ReadVersionResource();
  // Returning nothing makes VersionInfo report every field as not available, unlike the empty
  // fields returned below.
  if (data.empty()) return std::nullopt;
  void* table = nullptr;
  UINT bytes = 0;
  VersionStrings strings;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &table, &bytes) ||
      bytes < sizeof(Translation)) {
    return strings;  // a resource without translations: every field empty
  }
  const Translation first = *static_cast<const Translation*>(table);
  for (int i = 0; i < kVersionFieldCount; ++i) strings[i] = StringField(data, first, kFieldNames[i]);
  return strings;
}

}  // namespace tidewren::app
