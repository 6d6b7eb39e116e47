// The dump file reader of `restore` over arbitrary text: it must refuse or
// accept without a crash, an overrun or a hang, and what it accepts must
// write back to a file that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/dump_file.h"
#include "cli/record_image.h"

using tidewren::cli::Dump;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Dump dump;
  std::string error;
  if (!tidewren::cli::ParseDump(text, dump, error)) {
    if (error.empty()) std::abort();  // every refusal says why
    return 0;
  }
  Dump again;
  if (!tidewren::cli::ParseDump(tidewren::cli::FormatDump(dump.record, dump.form), again, error)) std::abort();
  if (again.form != dump.form) std::abort();
  for (std::uint16_t a = 0; a <= tidewren::cli::kImageLast; ++a) {
    if (tidewren::cli::ImageByte(again.record, a) != tidewren::cli::ImageByte(dump.record, a)) std::abort();
  }
  return 0;
}
