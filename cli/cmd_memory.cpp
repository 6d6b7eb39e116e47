// read and write: up to 32 bytes of the dive computer's memory. A write is
// backed up first unless --no-backup says not to, and read back unless
// --no-verify says not to.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/dumps/backup_before_write.h"
#include "cli/json_writer.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "cli/values.h"
#include "cli/write_check.h"
#include "procedures/read_back.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

// A transfer of 32 bytes, the most that read and write take, fills two lines.
constexpr std::size_t kBytesPerLine = 16;

// "0x0040: 12 34 56", sixteen bytes a line.
std::string HexDump(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  // The newline goes before every label but the first, and the return adds the last one. 18 bytes
  // from 0x0040 give a line "0x0040:" with sixteen bytes and a line "0x0050:" with two.
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % kBytesPerLine == 0) {
      char label[16];
      // The sum is wider than 16 bits, so a label can't wrap to 0x0000; CheckBlockEnd has already
      // kept the block within 0xFFFF.
      std::snprintf(label, sizeof label, "0x%04X:", static_cast<unsigned>(address + i));
      text += (i == 0 ? "" : "\n") + std::string(label);
    }
    char byte[8];
    std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
    text += byte;
  }
  return text + "\n";
}

Json BytesJson(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  Json json;
  json["address"] = address;
  json["bytes"] = bytes;
  return json;
}

std::string Span(int count, std::uint16_t address) {
  return std::to_string(count) + (count == 1 ? " byte at " : " bytes at ") + HexAddress(address);
}

// What the write is about to overwrite (`former`), and the model code the
// dive computer holds once it has written: the new byte when the write
// covers 0x24, else the code there now.
Failure BackUpTheBlock(const Invocation& in, Console& console, LinkSession& link, MemoryBlock& former,
                       std::string& path) {
  const int count = static_cast<int>(in.bytes.size());
  // Sized before the read, because sAPI_Read_Memory fills the buffer in place.
  former = MemoryBlock{in.address, std::vector<std::uint8_t>(in.bytes.size())};
  // Fewer bytes than asked for count as a failure too: a partial backup could not put everything
  // back, so the write must not follow.
  if (sAPI_Read_Memory(in.address, former.bytes.data(), count) != count) {
    return link.TransferFailure("reading " + Span(count, in.address) + " to back it up");
  }
  const MemoryBlock written{in.address, in.bytes};
  std::uint8_t modelAfter = 0;
  if (written.Covers(kModelAddress)) {
    // Covers() makes this index valid: a write of four bytes from 0x22 takes in 0x24, and 0x24 -
    // 0x22 = 2 picks its third byte.
    modelAfter = in.bytes[kModelAddress - in.address];
  } else {
    if (Failure f = link.ModelCode(modelAfter, "reading the model code at 0x24"); f.failed()) return f;
  }
  return BackUpBeforeWriting(in, link.port(), console, PartialDump({former}), modelAfter, path);
}

// A write that failed: the link's failure, and, once its command had left,
// what the bytes hold now.
Failure FailedWrite(const Invocation& in, LinkSession& link, const MemoryBlock& former, const std::string& backup) {
  const int count = static_cast<int>(in.bytes.size());
  Failure failure = link.TransferFailure("writing " + Span(count, in.address));
  // Empty when the command never left, in which case the link's failure says enough. With
  // --no-backup, former.bytes is empty here.
  const std::optional<HeldBytes> held = HeldAfterFailedWrite(in.address, in.bytes, former.bytes);
  if (!held) return failure;
  // The undo command is offered only when there is a backup path to name in it.
  const std::string see = "'tidewren-cli read --port " + link.port() + " " + HexAddress(in.address) + " " +
                          std::to_string(count) + "' shows what they hold" +
                          (backup.empty() ? "" : "; 'tidewren-cli undo --port " + link.port() + " " + backup +
                                                     "' writes back what they held");
  for (std::string& hint : WriteWentOutHints(held->text, held->known, see)) failure.hints.push_back(std::move(hint));
  return failure;
}

}  // namespace

Failure RunRead(const Invocation& in, Console& console) {
  LinkSession link(console);
  // Set to 1 or 0 outright, so that the access follows this command's own option.
  sAPI_SetExtendedAddressAccess(in.extended ? 1 : 0);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.count));
  if (sAPI_Read_Memory(in.address, bytes.data(), in.count) != in.count) {
    return link.TransferFailure("reading " + Span(in.count, in.address));
  }
  return WriteResult("", in.json ? JsonText(BytesJson(in.address, bytes)) : HexDump(in.address, bytes));
}

// Order matters here: the backup comes after the open and before the write, and a failed backup
// returns while the memory is still untouched.
Failure RunWrite(const Invocation& in, Console& console) {
  LinkSession link(console);
  sAPI_SetExtendedAddressAccess(in.extended ? 1 : 0);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  std::string backup;
  MemoryBlock former;
  if (in.backup) {
    if (Failure f = BackUpTheBlock(in, console, link, former, backup); f.failed()) return f;
  }
  const int count = static_cast<int>(in.bytes.size());
  // Zero means failure here, unlike sAPI_Read_Memory, whose result is compared with the count.
  if (sAPI_Write_Memory(in.address, in.bytes.data(), count) == 0) return FailedWrite(in, link, former, backup);
  if (in.verify) {
    std::vector<std::uint8_t> held(in.bytes.size());
    // A read-back that fails is a transfer failure and says nothing about the bytes; a read that
    // works but differs is left to CheckWritten.
    if (!procedures::ReadBack(in.address, held.data(), count)) {
      return link.TransferFailure("reading " + Span(count, in.address) + " back after the write");
    }
    std::vector<WrittenByte> written;
    for (std::size_t i = 0; i < held.size(); ++i) {
      written.push_back({static_cast<std::uint16_t>(in.address + i), in.bytes[i], held[i]});
    }
    if (Failure f = CheckWritten(written); f.failed()) return f;
  }
  // Without --json a successful write prints nothing.
  if (!in.json) return {};
  Json json = BytesJson(in.address, in.bytes);
  // An empty path means that no backup was made, and becomes null.
  json["backup"] = backup.empty() ? Json(nullptr) : Json(backup);
  return WriteResult("", JsonText(json));
}

}  // namespace tidewren::cli
