// A pseudo-terminal whose master end the test holds, standing in for a
// device (POSIX only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidewren::testing {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& PortPath() const { return path_; }
  // Writes bytes from the device side.
  void DeviceWrite(const std::vector<std::uint8_t>& bytes);
  // Reads what the host sent, waiting up to timeoutMs for the count.
  std::vector<std::uint8_t> DeviceRead(std::size_t count, int timeoutMs);
  // Closes the device side: the host's line hangs up.
  void HangUp();

 private:
  int master_ = -1;
  std::string path_;
};

}  // namespace tidewren::testing
