// Which terminals the port discovery offers, on a machine that umockdev fakes
// (this test runs under umockdev-run with serial_devices.umockdev): a UART
// that is there, a ttyS name the kernel registered without a UART, a virtual
// console and a USB adapter that a udev rule keeps ModemManager away from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ports/serial_ports.h"

namespace tidewren::ports {
namespace {

std::vector<std::string> Paths(const std::vector<SerialPort>& ports) {
  std::vector<std::string> paths;
  for (const SerialPort& port : ports) paths.push_back(port.path);
  return paths;
}

const SerialPort* Find(const std::vector<SerialPort>& ports, const std::string& path) {
  for (const SerialPort& port : ports) {
    if (port.path == path) return &port;
  }
  return nullptr;
}

TEST(SerialDevices, OnlyTerminalsWithASerialDeviceBehindThemAreListed) {
  // No emulator is announced: the runtime directory is set by the test's command to an empty one.
  const std::vector<SerialPort> ports = ListSerialPorts();
  EXPECT_EQ(Paths(ports), (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"}))
      << "ttyS1 has no UART (type 0) and tty0 is a console";
}

TEST(SerialDevices, TheUsbAdapterAndTheUartCarryWhatUdevKnows) {
  const std::vector<SerialPort> ports = ListSerialPorts();
  const SerialPort* adapter = Find(ports, "/dev/ttyUSB0");
  ASSERT_NE(adapter, nullptr);
  ASSERT_TRUE(adapter->usb.has_value());
  EXPECT_EQ(adapter->usb->vendorId, "1a86");
  EXPECT_EQ(adapter->usb->productId, "7523");
  EXPECT_EQ(adapter->usb->product, "USB Serial");
  EXPECT_EQ(adapter->byId, std::vector<std::string>{"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"});
  EXPECT_EQ(adapter->byPath, std::vector<std::string>{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"});
  // The module's name, from the USB interface, not the serial port's "ch341-uart".
  EXPECT_EQ(adapter->usb->driver, "ch341");
  EXPECT_TRUE(adapter->modemManagerIgnores);

  const SerialPort* uart = Find(ports, "/dev/ttyS0");
  ASSERT_NE(uart, nullptr);
  EXPECT_FALSE(uart->usb.has_value());
  EXPECT_EQ(uart->byPath, std::vector<std::string>{"/dev/serial/by-path/platform-00:00"});
  EXPECT_TRUE(uart->byId.empty());
  EXPECT_FALSE(uart->modemManagerIgnores);
}

TEST(SerialDevices, PathsAloneAreTheSamePortsWithoutDetails) {
  const std::vector<SerialPort> ports = ListSerialPorts(PortDetails::kPathOnly);
  EXPECT_EQ(Paths(ports), Paths(ListSerialPorts()));
  for (const SerialPort& port : ports) {
    EXPECT_FALSE(port.usb.has_value()) << port.path;
    EXPECT_TRUE(port.byId.empty() && port.byPath.empty()) << port.path;
  }
}

}  // namespace
}  // namespace tidewren::ports
