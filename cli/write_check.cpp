/*
 * Words what the dive computer holds after a write. CheckWritten compares the held bytes with the
 * wanted ones and fails if some differ. For a write that failed, HeldAfterFailedWrite finds out
 * through procedures::AfterFailedWrite what is there now and returns a sentence, with a flag that
 * says whether the content is known; WriteWentOutHints makes hints from such a sentence and flag.
 */
#include "cli/write_check.h"

#include <string>

#include "cli/stop_signals.h"
#include "cli/values.h"
#include "procedures/read_back.h"

namespace tidewren::cli {

namespace {

std::string HoldsNot(const WrittenByte& b) { return HexAddress(b.address) + " holds " + HexByte(b.held) + ", not " + HexByte(b.wanted); }

}  // namespace

Failure CheckWritten(const std::vector<WrittenByte>& bytes) {
  std::vector<WrittenByte> differ;
  for (const WrittenByte& b : bytes) {
    if (b.held != b.wanted) differ.push_back(b);
  }
  // An empty list of bytes also ends here as a success, so differ.front() below has an element to
  // name.
  if (differ.empty()) return {};

  std::string list;
  for (const WrittenByte& b : differ) list += (list.empty() ? "" : "; ") + HoldsNot(b);
  // With 3 of 8 bytes differing this is 5, and the hint ends with "the other 5 read back as
  // written"; when it is 0 that part is left out.
  const std::size_t kept = bytes.size() - differ.size();
  return {ExitCode::kTransfer,
          "the dive computer did not keep what was written: " + HoldsNot(differ.front()) + " (" +
              std::to_string(differ.size()) + " of " + std::to_string(bytes.size()) + " written bytes differ)",
          {"the dive computer may now hold a mix of old and new bytes: " + list +
               (kept == 0 ? "" : "; the other " + std::to_string(kept) + " read back as written"),
           "try again and check the cable; if the same bytes stay, the dive computer does not take writes there"}};
}

std::optional<HeldBytes> HeldAfterFailedWrite(std::uint16_t address, std::span<const std::uint8_t> written,
                                              std::span<const std::uint8_t> before) {
  using procedures::Holding;
  const auto count = static_cast<std::int32_t>(written.size());
  const procedures::FailedWrite after = procedures::AfterFailedWrite(address, count);
  // No value means that no write was sent, which is different from a write whose outcome is not
  // known.
  if (!after.sent) return std::nullopt;
  const bool one = count == 1;
  const std::string bytes =
      one ? "the byte at " + HexAddress(address) : "the " + std::to_string(count) + " bytes at " + HexAddress(address);
  // The held bytes are passed on only if they could be read; otherwise a null pointer goes in
  // their place.
  switch (procedures::HoldingOf(written, before, after.read ? &after.held : nullptr)) {
    case Holding::kAsWritten: return HeldBytes{bytes + (one ? " holds" : " hold") + " what was written", true};
    case Holding::kUnchanged:
      return HeldBytes{bytes + (one ? " still holds what it held" : " still hold what they held"), true};
    case Holding::kOther: {
      std::string differ;
      for (std::size_t i = 0; i < written.size(); ++i) {
        // held is indexed in step with written, so it needs at least as many bytes. The sum is
        // wider than 16 bits and is cast back to the address type.
        const WrittenByte b{static_cast<std::uint16_t>(address + i), written[i], after.held[i]};
        if (b.held != b.wanted) differ += (differ.empty() ? "" : "; ") + HoldsNot(b);
      }
      return HeldBytes{bytes + (one ? " holds" : " hold") + " other bytes: " + differ, true};
    }
    // Leaves the switch for the sentence below, the only one returned with the flag false.
    case Holding::kNotKnown: break;
  }
  return HeldBytes{"what " + bytes + (one ? " holds" : " hold") + " is not known", false};
}

std::vector<std::string> WriteWentOutHints(const std::string& held, bool known, const std::string& seeAndUndo) {
  // After a stop signal `held` and `known` are not used: the single hint says how to look and
  // undo, whatever was read back.
  if (CaughtStopSignal() != 0) {
    return {"the write went out before the stop and may have reached the dive computer; " + seeAndUndo};
  }
  std::vector<std::string> hints{"the write went out, so the dive computer may have stored it: " + held};
  // When the content is known, `held` already tells the user what is there, so the advice on
  // looking and undoing is added only when it is not.
  if (!known) hints.push_back(seeAndUndo);
  return hints;
}

}  // namespace tidewren::cli
