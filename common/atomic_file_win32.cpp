// Writing a result on Windows: a file on a disk is replaced by a new
// temporary file beside it, written, flushed to the disk and moved over it in
// one step; a device (NUL, CON, a COM port) or a named pipe is written where
// it is.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <random>

#include "common/atomic_file.h"

namespace tidewren::common {

namespace {

// How often a fresh name is tried when the one chosen exists already.
constexpr int kNameAttempts = 100;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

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

// The full path of an open file, its links followed ("\\?\C:\..."), or "".
std::wstring FinalPath(HANDLE file) {
  const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD chars = GetFinalPathNameByHandleW(file, path.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (chars == 0 || chars >= needed) return {};
  path.resize(chars);
  return path;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
  temporary_.clear();
  target_.clear();
  inPlace_ = false;
  createOnly_ = false;
}

int OutputFile::Open(const std::string& path) {
  Discard();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  const std::wstring wide = Wide(path);
  std::wstring target = wide;
  // Looks at what is there without asking for any access, links followed;
  // backup semantics lets a folder be opened so that it can be recognised.
  const HANDLE probe = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return static_cast<int>(error);
    // A link to nothing: neither the file it names is created nor the link
    // replaced, as on POSIX systems.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return ERROR_FILE_NOT_FOUND;
    }
  } else {
    const DWORD type = GetFileType(probe);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool onDisk = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info);
    if (onDisk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CloseHandle(probe);
      return kIsADirectory;
    }
    if (!onDisk) {
      // NUL, CON, a COM port, a named pipe: written where it is.
      CloseHandle(probe);
      const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
      handle_ = FromHandle(file);
      inPlace_ = true;
      return 0;
    }
    // A symbolic link to a file: the file it names is replaced and the link
    // stays, for the reason given in the POSIX version.
    if ((GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      target = FinalPath(probe);
      if (target.empty()) {
        const DWORD error = GetLastError();
        CloseHandle(probe);
        return static_cast<int>(error != 0 ? error : ERROR_PATH_NOT_FOUND);
      }
    }
    CloseHandle(probe);
  }
  std::wstring temporary;
  const HANDLE file = CreateTemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle_ = FromHandle(file);
  target_ = target;
  temporary_ = temporary;
  return 0;
}

int OutputFile::OpenNew(const std::string& path) {
  Discard();
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  const std::wstring wide = Wide(path);
  // The attributes of whatever has the name, a link itself and not what it names.
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return ERROR_FILE_EXISTS;
  if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) return static_cast<int>(error);
  std::wstring temporary;
  const HANDLE file = CreateTemporary(wide, temporary);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle_ = FromHandle(file);
  target_ = wide;
  temporary_ = temporary;
  createOnly_ = true;
  return 0;
}

int OutputFile::Write(std::string_view contents) {
  if (handle_ == -1) return ERROR_INVALID_HANDLE;
  return WriteAll(AsHandle(handle_), contents) ? 0 : static_cast<int>(GetLastError());
}

int OutputFile::Commit() {
  if (handle_ == -1) return ERROR_INVALID_HANDLE;
  const HANDLE file = AsHandle(handle_);
  handle_ = -1;
  DWORD error = 0;
  // A device or pipe has no disk buffers to flush (and a pipe's flush would
  // wait for its reader).
  if (!inPlace_ && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (!inPlace_ && error == 0 &&
      !MoveFileExW(temporary_.c_str(), target_.c_str(),
                   (createOnly_ ? 0 : MOVEFILE_REPLACE_EXISTING) | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (!inPlace_ && error == 0) temporary_.clear();  // moved: nothing left to remove
  Discard();
  return static_cast<int>(error);
}

}  // namespace tidewren::common
