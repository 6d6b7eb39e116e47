#include "cli/write_check.h"

#include <string>

#include "cli/values.h"

namespace tidewren::cli {

namespace {

std::string HoldsNot(const WrittenByte& b) { return HexAddress(b.address) + " holds " + HexByte(b.held) + ", not " + HexByte(b.wanted); }

}  // namespace

Failure CheckWritten(const std::vector<WrittenByte>& bytes) {
  std::vector<WrittenByte> differ;
  for (const WrittenByte& b : bytes) {
    if (b.held != b.wanted) differ.push_back(b);
  }
  if (differ.empty()) return {};

  std::string list;
  for (const WrittenByte& b : differ) list += (list.empty() ? "" : "; ") + HoldsNot(b);
  const std::size_t kept = bytes.size() - differ.size();
  return {ExitCode::kTransfer,
          "the dive computer did not keep what was written: " + HoldsNot(differ.front()) + " (" +
              std::to_string(differ.size()) + " of " + std::to_string(bytes.size()) + " written bytes differ)",
          {"the dive computer may now hold a mix of old and new bytes: " + list +
               (kept == 0 ? "" : "; the other " + std::to_string(kept) + " read back as written"),
           "try again and check the cable; if the same bytes stay, the dive computer does not take writes there"}};
}

}  // namespace tidewren::cli
