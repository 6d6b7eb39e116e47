#include "ports/hardware_ports.h"

#include <windows.h>

namespace tidewren::ports {

// The machine's serial device map: one value per port, its data the port's
// name ("COM3"), which is what the link opens.
void AddHardwarePorts(std::vector<SerialPort>& ports, PortDetails) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return;  // no serial port has ever been there
  }
  for (DWORD index = 0;; ++index) {
    char valueName[256];
    DWORD valueNameLength = sizeof valueName;
    BYTE data[256];
    DWORD dataLength = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, index, valueName, &valueNameLength, nullptr, &type, data, &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;  // too long, or not a name: not a port of ours
    data[dataLength] = 0;
    SerialPort port;
    port.path = reinterpret_cast<const char*>(data);
    if (!port.path.empty()) ports.push_back(std::move(port));
  }
  RegCloseKey(key);
}

}  // namespace tidewren::ports
