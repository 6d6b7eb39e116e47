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

// Reads each block into `bytes`; false at the first that fails, with the
// link's error set.
bool ReadBlocks(LinkSession& link, const char* label, const std::vector<MemoryBlock>& blocks,
                std::map<std::uint16_t, std::uint8_t>& bytes);

// Writes each block; false at the first that fails, the blocks before it
// written.
bool WriteBlocks(LinkSession& link, const char* label, const std::vector<MemoryBlock>& blocks);

// The record that holds `bytes` (addresses 0 to 112) and zero elsewhere.
ComputerData RecordHolding(const std::map<std::uint16_t, std::uint8_t>& bytes);

}  // namespace tidewren::cli
