// Replacing a file on Windows: a new temporary file beside it, written,
// flushed to the disk and moved over the target in one step.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <random>

#include "common/atomic_file.h"

namespace tidewren::common {

namespace {

// How often a fresh name is tried when the one chosen exists already.
constexpr int kNameAttempts = 100;

// The path in UTF-16, read in the ANSI code page that the program's
// arguments came in.
std::wstring Wide(const std::string& path) {
  const int chars = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), chars);
  return wide;
}

// Creates a new file beside `path`, named ".<name>.<random>.tmp". CREATE_NEW
// fails on any existing entry, a symbolic link included.
HANDLE CreateTemporary(const std::wstring& path, std::wstring& temporary) {
  const std::size_t cut = path.find_last_of(L"/\\:");
  const std::wstring directory = cut == std::wstring::npos ? L"" : path.substr(0, cut + 1);
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  std::random_device entropy;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::uint64_t tag = (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
    wchar_t suffix[32];
    std::swprintf(suffix, 32, L".%016llx.tmp", static_cast<unsigned long long>(tag));
    temporary = directory + L"." + name + suffix;
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    const DWORD chunk = contents.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(contents.size());
    DWORD written = 0;
    if (!WriteFile(file, contents.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    contents.remove_prefix(written);
  }
  return true;
}

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view contents) {
  const std::wstring target = Wide(path);
  std::wstring temporary;
  const HANDLE file = CreateTemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  DWORD error = 0;
  if (!WriteAll(file, contents) || !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error == 0 &&
      !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) DeleteFileW(temporary.c_str());
  return static_cast<int>(error);
}

}  // namespace tidewren::common
