/*
 * Manages a temporary directory for the jobs and edits one byte of a dump as text, without parsing
 * the JSON. The directory lives exactly as long as its JobDirectory object.
 */
#include "job_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tidewren::bench {

namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream contents;
  contents << in.rdbuf();
  text = contents.str();
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write error that shows up only then still makes the result
  // false.
  out.close();
  return out.good();
}

// The hexadecimal text "0xNN" that follows the member `"0xAA": ` in a dump.
std::size_t ByteValueAt(const std::string& dump, std::uint16_t address) {
  char key[32];
  // For address 0x40 the key is "0x40": "0x, and the returned position is that of the first digit
  // after it.
  std::snprintf(key, sizeof key, "\"0x%02X\": \"0x", static_cast<unsigned>(address));
  const std::size_t at = dump.find(key);
  return at == std::string::npos ? at : at + std::char_traits<char>::length(key);
}

}  // namespace

JobDirectory::JobDirectory() {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char made[] = "/tmp/tidewren-bench-XXXXXX";
  if (mkdtemp(made) != nullptr) path_ = made;
}

JobDirectory::~JobDirectory() {
  if (path_.empty()) return;
  // With an error code the removal reports failure without a filesystem exception, which must not
  // leave a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string JobDirectory::NewestBackupBy(const std::string& command) const {
  const std::string marker = "-" + command + "-";
  std::string newest;
  std::error_code error;
  // If the backup directory does not exist, the error code makes the loop empty and the result "".
  for (const auto& entry : std::filesystem::directory_iterator(path_ + "/tidewren/backups", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find(marker) != std::string::npos && name > newest) newest = name;
  }
  return newest;
}

bool CopyDumpWithByteChanged(const std::string& from, const std::string& to, std::uint16_t address) {
  std::string dump;
  if (!ReadText(from, dump)) return false;
  const std::size_t at = ByteValueAt(dump, address);
  if (at == std::string::npos || at + 2 > dump.size()) return false;
  char* end = nullptr;
  const std::string digits = dump.substr(at, 2);
  const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
  // Both characters must be read as hexadecimal, or the file is not copied.
  if (end != digits.c_str() + 2) return false;
  char changed[3];
  // 12 becomes 13; two digits are always printed, so the text keeps its length.
  std::snprintf(changed, sizeof changed, "%02X", static_cast<unsigned>(value ^ 1U));
  dump.replace(at, 2, changed);
  return WriteText(to, dump);
}

}  // namespace tidewren::bench
