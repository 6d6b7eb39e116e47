/*
 * Carries out each job's bare sequence of link calls, for use as a floor. Each function opens the
 * port first, chains its steps with early exits and returns true only if all of them succeeded.
 */
#include "least_work.h"

#include <array>

#include "link/protocol.h"
#include "link/pauses.h"
#include "procedures/model_change.h"
#include "tidewren/sapi.h"

namespace tidewren::bench {

namespace {

// A run of count bytes from address: {0x1E, 14} covers 0x1E to 0x2B, and the next block starts at
// 0x2C.
struct Block {
  std::int32_t address;
  std::int32_t count;
};

// The plain dump form: 0x1E to 0x4B and 0x53 to 0x70, in as few reads as the
// transfer limit allows.
constexpr std::array<Block, 3> kPlainDumpBlocks = {{{0x1E, 14}, {0x2C, 32}, {0x53, 30}}};

bool Open(const char* port) { return sAPI_OpenCommPort(port, protocol::kDelayDefault) == protocol::kDelayDefault; }

// The bytes are discarded; only a full-length read counts as success.
bool Read(std::int32_t address, std::int32_t count) {
  std::array<std::uint8_t, SAPI_MAX_TRANSFER> bytes{};
  return sAPI_Read_Memory(address, bytes.data(), count) == count;
}

// A write-enable and the write.
bool Write(std::int32_t address, std::initializer_list<std::uint8_t> bytes) {
  return sAPI_Write_Memory(address, std::data(bytes), static_cast<std::int32_t>(bytes.size())) == 1;
}

bool ReadPlainDumpBlocks() {
  for (const Block& block : kPlainDumpBlocks) {
    if (!Read(block.address, block.count)) return false;
  }
  return true;
}

}  // namespace

bool LeastProbe(const char* port) { return Open(port); }

bool LeastSetModel(const char* port) {
  // The first pause precedes the open and the second precedes the write, so both add to the floor.
  link::Pause(procedures::kBeginPauseMs);
  if (!Open(port)) return false;
  link::Pause(procedures::kSetTypePauseMs);
  return Write(protocol::kModelAddress, {protocol::kModelVyper}) && Read(protocol::kModelAddress, 1);
}

bool LeastWriteTwoBytes(const char* port) {
  return Open(port) && Read(0x40, 2) && Write(0x40, {0x12, 0x34}) && Read(0x40, 2);
}

bool LeastPlainDump(const char* port) { return Open(port) && ReadPlainDumpBlocks(); }

bool LeastRestoreOfOneByte(const char* port) {
  // 0x13 is the prepared 0x12 with its lowest bit flipped.
  return Open(port) && ReadPlainDumpBlocks() && Write(kRestoredAddress, {0x13}) && Read(kRestoredAddress, 1);
}

bool LeastDiveDownload(const char* port) {
  if (!Open(port)) return false;
  ComputerData data{};
  // The result is saved so that the dive data is freed after a failed download too.
  const bool ok = sAPI_DownloadDives(&data) == 1;
  sAPI_FreeDiveData(&data);
  return ok;
}

}  // namespace tidewren::bench
