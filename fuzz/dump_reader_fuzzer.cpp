// The dump file reader of `restore` over arbitrary text: it must refuse or
// accept without a crash, an overrun or a hang; a refusal's line and column
// must lie in the text; and what it accepts must write back to a file that
// reads the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/dumps/dump_file.h"
#include "cli/dumps/image_forms.h"

using tidewren::cli::Dump;

namespace {

// "line L, column C: ..." names a place from line 1, column 1 up to just past
// the end of line L; a refusal without a place must be the size limit's.
bool PlaceIsInText(std::string_view text, const std::string& error) {
  unsigned long line = 0;
  unsigned long column = 0;
  if (std::sscanf(error.c_str(), "line %lu, column %lu: ", &line, &column) != 2) {
    return error.starts_with("larger than");
  }
  std::size_t lineStart = 0;
  for (unsigned long l = 1; l < line; ++l) {
    lineStart = text.find('\n', lineStart);
    if (lineStart == std::string_view::npos) return false;
    ++lineStart;
  }
  const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
  return line >= 1 && column >= 1 && column <= lineEnd - lineStart + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Dump dump;
  std::string error;
  if (!tidewren::cli::ParseDump(text, dump, error)) {
    if (!PlaceIsInText(text, error)) std::abort();  // every refusal says where and why
    return 0;
  }
  Dump again;
  if (!tidewren::cli::ParseDump(tidewren::cli::FormatDump(dump), again, error)) std::abort();
  if (again.form != dump.form || again.bytes != dump.bytes) std::abort();
  for (std::uint16_t a = 0; a <= tidewren::cli::kImageLast; ++a) {
    if (tidewren::cli::ImageByte(again.record, a) != tidewren::cli::ImageByte(dump.record, a)) std::abort();
  }
  if (again.backup.has_value() != dump.backup.has_value()) std::abort();
  if (dump.backup && (again.backup->command != dump.backup->command || again.backup->time != dump.backup->time ||
                      again.backup->port != dump.backup->port || again.backup->model != dump.backup->model)) {
    std::abort();
  }
  return 0;
}
