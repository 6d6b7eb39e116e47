#include "ports/hardware_ports.h"

#include <windows.h>
#include <setupapi.h>

#include <cctype>
#include <optional>
#include <string>

namespace tidewren::ports {

namespace {

// The device setup class of serial and parallel ports (GUID_DEVCLASS_PORTS),
// spelled out so that no GUID library is needed.
constexpr GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A text property of a device, the first of a list; "" when it has none.
std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  char buffer[512] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyA(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                         sizeof buffer - 2, nullptr) ||
      (type != REG_SZ && type != REG_MULTI_SZ)) {
    return {};
  }
  return buffer;  // zero-filled beyond what was written: always ends
}

// The COM name the port's driver gave it ("COM3"), from the device's own key.
std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return {};
  char name[64] = {};
  DWORD size = sizeof name - 1;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_SZ ? std::string(name) : std::string();
}

// The four hex digits after `key` ("VID_") in a hardware id, lower case as sysfs writes them.
std::string HexAfter(const std::string& id, const char* key) {
  const std::size_t at = id.find(key);
  if (at == std::string::npos) return {};
  std::string hex = id.substr(at + 4, 4);
  if (hex.size() != 4) return {};
  for (char& c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return hex;
}

// A USB adapter's ids from its hardware id: "USB\VID_0403&PID_6001&REV_0600",
// or a vendor bus's such as "FTDIBUS\COMPORT&VID_0403&PID_6001".
std::optional<UsbAdapter> UsbAdapterOf(const std::string& hardwareId) {
  const std::string id = Upper(hardwareId);
  UsbAdapter adapter;
  adapter.vendorId = HexAfter(id, "VID_");
  adapter.productId = HexAfter(id, "PID_");
  if (adapter.vendorId.empty() || adapter.productId.empty()) return std::nullopt;
  return adapter;
}

// What SetupAPI knows of each port: the name Device Manager shows and, for a
// USB adapter, its ids, maker, description and driver service.
void AddDeviceDetails(std::vector<SerialPort>& ports) {
  const HDEVINFO set = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    const std::string name = Upper(PortNameOf(set, device));
    if (name.empty()) continue;
    for (SerialPort& port : ports) {
      if (Upper(port.path) != name) continue;
      port.friendlyName = DeviceProperty(set, device, SPDRP_FRIENDLYNAME);
      port.usb = UsbAdapterOf(DeviceProperty(set, device, SPDRP_HARDWAREID));
      if (port.usb) {
        port.usb->manufacturer = DeviceProperty(set, device, SPDRP_MFG);
        port.usb->product = DeviceProperty(set, device, SPDRP_DEVICEDESC);
        port.usb->driver = DeviceProperty(set, device, SPDRP_SERVICE);
      }
    }
  }
  SetupDiDestroyDeviceInfoList(set);
}

}  // namespace

// The machine's serial device map: one value per port, its data the port's
// name ("COM3"), which is what the link opens.
void AddHardwarePorts(std::vector<SerialPort>& ports, PortDetails details) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return;  // no serial port has ever been there
  }
  std::vector<SerialPort> found;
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
    if (!port.path.empty()) found.push_back(std::move(port));
  }
  RegCloseKey(key);
  if (details == PortDetails::kAll) AddDeviceDetails(found);
  for (SerialPort& port : found) ports.push_back(std::move(port));
}

}  // namespace tidewren::ports
