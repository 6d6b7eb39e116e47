// The command line of tidewren-sim.
#pragma once

#include <cstdint>
#include <string>

#include "sim/faults.h"
#include "sim/memory.h"

namespace tidewren::sim {

struct SimOptions {
  std::uint8_t model = kModelGekko;
  bool modelGiven = false;  // --model overrides the byte a memory file brings
  std::int64_t latencyMs = 5;
  std::int64_t commandGapMs = 500;
  std::string memoryFile;
  std::uint64_t memorySeed = 1;
  std::string diveFile;
  std::uint64_t diveSeed = 1;
  std::size_t diveCount = 3;
  std::string port;  // an existing serial device to serve instead of a new pseudo-terminal
  std::string link;
  std::string save;
  bool log = false;
  bool announce = true;
  bool help = false;
  bool version = false;
  Faults faults;
};

// Parses argv[1..]; false with a message on a bad option or value.
bool ParseOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

std::string HelpText();

// "tidewren-sim" and the version, on one line.
std::string VersionText();

}  // namespace tidewren::sim
