// The dump file of `dump` and `restore`: JSON with the memory image by address
// and the seven words by value, in the plain or the extended form.
//
//   {
//     "format": "tidewren-dump",
//     "version": 1,
//     "form": "plain",               (or "extended")
//     "memory": { "0x24": "0x0D", ... },   every address of the form but the words' bytes
//     "words": { "0x1E": 4660, ... }       the seven words, by value
//   }
//
// A byte may also be written as a number (0 to 255), a word as a hexadecimal
// string ("0x1234"). The reader accepts nothing else: every address of the
// form exactly once, no other member, no file larger than kDumpFileLimit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/record_image.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

inline constexpr std::size_t kDumpFileLimit = 64 * 1024;

struct Dump {
  ImageForm form = ImageForm::kPlain;
  ComputerData record{};  // the image; DiveList null, DiveCount 0, padding 0
};

std::string FormatDump(const ComputerData& record, ImageForm form);

// False with a message naming the place of the fault.
bool ParseDump(std::string_view text, Dump& dump, std::string& error);
bool LoadDump(const std::string& path, Dump& dump, std::string& error);

}  // namespace tidewren::cli
