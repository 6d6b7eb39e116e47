// Writes seed inputs for the stream and dive fuzzers: dive streams as the
// emulated computer sends them (every dive's packets, then the end packet),
// each preceded by the timing byte 0 (all at once), and single dives as they
// stand on the stack for the reader; one stream holds a dive longer than the
// dive stack.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "sim/answers.h"
#include "sim/dive_log.h"

namespace {
void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Stream(const tidewren::sim::DiveLog& log) {
  using namespace tidewren::sim;
  using tidewren::protocol::kFirstDiveCommand;
  using tidewren::protocol::kNextDiveCommand;
  std::vector<std::uint8_t> out{0x00};
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::uint8_t request = i == 0 ? kFirstDiveCommand : kNextDiveCommand;
    for (const Packet& p : DivePackets(request, WireBytes(log[i]))) {
      out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
  }
  const Packet end = EndPacket(log.empty() ? kFirstDiveCommand : kNextDiveCommand);
  out.insert(out.end(), end.bytes.begin(), end.bytes.end());
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <stream seed dir> <reader seed dir>\n", argv[0]);
    return 2;
  }
  const std::string streams = argv[1];
  const std::string dives = argv[2];
  for (std::size_t count : {0, 1, 2, 4}) {
    const auto log = tidewren::sim::GenerateDiveLog(count + 1, count);
    Write(streams + "/log-" + std::to_string(count), Stream(log));
    for (std::size_t i = 0; i < log.size(); ++i) {
      Write(dives + "/dive-" + std::to_string(count) + "-" + std::to_string(i), tidewren::sim::WireBytes(log[i]));
    }
  }
  // A dive longer than the dive stack, then a good one.
  tidewren::sim::DiveLog longLog = tidewren::sim::GenerateDiveLog(99, 2);
  longLog[0].decoded.profile.assign(6600, 0x21);
  Write(streams + "/log-long", Stream(longLog));
  return 0;
}
