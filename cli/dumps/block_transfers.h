// Memory blocks read and written through the link, one exchange (a read) or
// two (a write-enable and a write) a block, with a progress bar that moves a
// step a block. As in the link's computer-data transfers, the error state
// decides: a block whose bytes came while the line failed (the direction
// could not be turned) is no success.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "cli/dumps/image_forms.h"
#include "cli/dumps/memory_blocks.h"
#include "cli/link_session.h"

namespace tidewren::cli {

// Every address of the form in the fewest reads (their bytes 0).
std::vector<MemoryBlock> FormBlocks(ImageForm form);

// How the blocks are read: as any read, or to check what was written, by
// the read-back's rule (procedures/read_back.h: only from a clean line).
enum class BlockRead { kPlain, kCheckingWrites };

// Reads each block into `bytes`; false at the first that fails, with the
// link's error set.
bool ReadBlocks(LinkSession& link, const char* label, const std::vector<MemoryBlock>& blocks,
                std::map<std::uint16_t, std::uint8_t>& bytes, BlockRead how = BlockRead::kPlain);

// Writes each block; the number written, blocks.size() when all were, else
// the index of the one that failed, with the link's error set.
std::size_t WriteBlocks(LinkSession& link, const char* label, const std::vector<MemoryBlock>& blocks);

// The record that holds `bytes` (addresses 0 to 112) and zero elsewhere.
ComputerData RecordHolding(const std::map<std::uint16_t, std::uint8_t>& bytes);

}  // namespace tidewren::cli
