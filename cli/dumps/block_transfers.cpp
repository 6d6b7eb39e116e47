/*
 * Cuts an image form into blocks, moves blocks over the link one at a time and packs the bytes
 * read into a record. Both transfers stop at the first block that fails and keep what came before
 * it: the reader's map holds the bytes of the earlier blocks, and the writer's count is also the
 * index of the failing block.
 */
#include "cli/dumps/block_transfers.h"

#include "procedures/read_back.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

std::vector<MemoryBlock> FormBlocks(ImageForm form) {
  std::map<std::uint16_t, std::uint8_t> addresses;
  for (std::uint16_t a : FormAddresses(form)) addresses[a] = 0;
  return SplitIntoBlocks(addresses);
}

bool ReadBlocks(LinkSession& link, const char* label, const std::vector<MemoryBlock>& blocks,
                std::map<std::uint16_t, std::uint8_t>& bytes, BlockRead how) {
  link.StartProgress(ProgressKind::kSteps, label, static_cast<int>(blocks.size()));
  bool read = true;
  // A copy, because the read fills the block's own buffer and the caller's list must stay as it
  // is.
  for (MemoryBlock block : blocks) {
    const int count = static_cast<int>(block.bytes.size());
    read = how == BlockRead::kCheckingWrites
               ? procedures::ReadBack(block.address, block.bytes.data(), count)
               : sAPI_Read_Memory(block.address, block.bytes.data(), count) == count && sAPI_Error() == SAPI_ERROR_NONE;
    if (!read) break;
    for (std::size_t i = 0; i < block.bytes.size(); ++i) {
      bytes[static_cast<std::uint16_t>(block.address + i)] = block.bytes[i];
    }
    link.StepProgress();
  }
  link.EndProgress();
  return read;
}

std::size_t WriteBlocks(LinkSession& link, const char* label, const std::vector<MemoryBlock>& blocks) {
  link.StartProgress(ProgressKind::kSteps, label, static_cast<int>(blocks.size()));
  std::size_t written = 0;
  for (const MemoryBlock& block : blocks) {
    // The error state is asked only after a nonzero return; if it is set, the block is not counted
    // as written.
    if (sAPI_Write_Memory(block.address, block.bytes.data(), static_cast<int>(block.bytes.size())) == 0 ||
        sAPI_Error() != SAPI_ERROR_NONE) {
      break;
    }
    ++written;
    link.StepProgress();
  }
  link.EndProgress();
  return written;
}

ComputerData RecordHolding(const std::map<std::uint16_t, std::uint8_t>& bytes) {
  ComputerData record{};
  for (const auto& [address, byte] : bytes) SetImageByte(record, address, byte);
  return record;
}

}  // namespace tidewren::cli
