// The backups on Windows: %LOCALAPPDATA%\Tidewren\backups, made as needed.
// Windows keeps the user's local application data private to the user
// already, so no permissions are set; a link or junction in place of either
// folder is refused, and no entry that is one is read.
#include <windows.h>

#include <cstdlib>

#include "cli/dumps/backup_directory.h"
#include "common/atomic_file.h"
#include "common/system_error_text.h"

namespace tidewren::cli {

namespace {

std::string SystemText(DWORD code) { return common::SystemErrorText(code); }

// A folder of its own: there, a folder, and not a reparse point (a symbolic
// link or a junction, which would lead elsewhere).
bool CheckFolder(const std::string& path, bool create, std::string& error) {
  if (create && !CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    error = "cannot create " + path + ": " + SystemText(GetLastError());
    return false;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) error = path + ": " + SystemText(code);
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = path + " is not a folder of its own (a file, a link or a junction)";
    return false;
  }
  return true;
}

}  // namespace

bool BackupDirectory::IsEntryName(const std::string& text) {
  return !text.empty() && text.find_first_of("/\\:") == std::string::npos;
}

BackupDirectory::~BackupDirectory() { Close(); }

void BackupDirectory::Close() { handle_ = -1; }

bool BackupDirectory::Open(bool create, std::string& error) {
  Close();
  error.clear();
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || *local == '\0') {
    error = "no place for backups: LOCALAPPDATA is not set";
    return false;
  }
  const std::string parent = std::string(local) + "\\Tidewren";
  path_ = parent + "\\backups";
  if (!CheckFolder(parent, create, error) || !CheckFolder(path_, create, error)) return false;
  handle_ = 0;
  return true;
}

std::string BackupDirectory::PathOf(const std::string& name) const { return path_ + "\\" + name; }

std::vector<std::string> BackupDirectory::Names() const {
  std::vector<std::string> names;
  if (handle_ < 0) return names;
  WIN32_FIND_DATAA entry{};
  const HANDLE find = FindFirstFileA(PathOf("*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return names;
}

bool BackupDirectory::Read(const std::string& name, std::size_t limit, std::string& text, std::string& error) const {
  // The entry itself, never what a link names.
  const HANDLE file = CreateFileA(PathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemText(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plainFile = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (!plainFile) {
    CloseHandle(file);
    error = "not a plain file";
    return false;
  }
  text.assign(limit + 1, '\0');
  std::size_t size = 0;
  DWORD failure = 0;
  while (size < text.size()) {
    DWORD got = 0;
    if (!ReadFile(file, text.data() + size, static_cast<DWORD>(text.size() - size), &got, nullptr)) {
      failure = GetLastError();
      break;
    }
    if (got == 0) break;
    size += got;
  }
  CloseHandle(file);
  if (failure != 0) {
    error = SystemText(failure);
    return false;
  }
  if (size > limit) {
    error = "larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  text.resize(size);
  return true;
}

bool BackupDirectory::Remove(const std::string& name, std::string& error) {
  if (DeleteFileA(PathOf(name).c_str())) return true;
  error = "cannot delete " + PathOf(name) + ": " + SystemText(GetLastError());
  return false;
}

}  // namespace tidewren::cli
