// `ports` on a machine with a USB serial adapter, faked with umockdev: the
// program runs under umockdev-run, whose /sys holds only the adapter, while an
// emulator started by the test announces its port as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/json_reader.h"
#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

constexpr const char* kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
constexpr const char* kByPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";

class PortsWithAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    // umockdev-run preloads its library ahead of everything; in a build with
    // AddressSanitizer its runtime then no longer comes first, which it
    // accepts only when told to.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                                "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  }

  ProcessResult Ports(std::vector<std::string> options) {
    std::vector<std::string> args{"--device", TIDEWREN_FTDI_DEVICE, "--", TIDEWREN_CLI_EXECUTABLE, "ports"};
    args.insert(args.end(), options.begin(), options.end());
    return RunProgram(TIDEWREN_UMOCKDEV_RUN, args);
  }

  TempDir dir_;
};

std::vector<std::string> Texts(const JsonValue* array) {
  std::vector<std::string> texts;
  if (array == nullptr) return texts;
  for (const JsonValue& item : array->items) texts.push_back(item.text);
  return texts;
}

TEST_F(PortsWithAdapter, JsonNamesTheAdapterAndTheEmulatedPort) {
  SimProcess sim({"--dives", "0"});
  const ProcessResult r = Ports({"--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error << "\n" << r.out;
  const JsonValue* ports = json.Find("ports");
  ASSERT_NE(ports, nullptr) << r.out;
  ASSERT_EQ(ports->kind, JsonValue::Kind::kArray);

  const JsonValue* adapter = nullptr;
  const JsonValue* emulated = nullptr;
  for (const JsonValue& port : ports->items) {
    const std::string path = port.Find("path")->text;
    if (path == "/dev/ttyUSB0") adapter = &port;
    if (path == sim.port()) emulated = &port;
  }
  ASSERT_NE(adapter, nullptr) << r.out;
  EXPECT_FALSE(adapter->Find("emulated")->boolean);
  EXPECT_EQ(Texts(adapter->Find("by_id")), std::vector<std::string>{kById});
  EXPECT_EQ(Texts(adapter->Find("by_path")), std::vector<std::string>{kByPath});
  const JsonValue* usb = adapter->Find("usb");
  ASSERT_NE(usb, nullptr) << r.out;
  const struct {
    const char* key;
    const char* value;
  } fields[] = {{"vendor_id", "0403"}, {"product_id", "6001"}, {"manufacturer", "FTDI"},
                {"product", "FT232R USB UART"}, {"serial", "A1B2C3"}};
  for (const auto& field : fields) {
    ASSERT_NE(usb->Find(field.key), nullptr) << field.key;
    EXPECT_EQ(usb->Find(field.key)->text, field.value) << field.key;
  }

  ASSERT_NE(emulated, nullptr) << "no " << sim.port() << " in\n" << r.out;
  EXPECT_TRUE(emulated->Find("emulated")->boolean);
  EXPECT_TRUE(Texts(emulated->Find("by_id")).empty());
  EXPECT_TRUE(Texts(emulated->Find("by_path")).empty());
  EXPECT_EQ(emulated->Find("usb"), nullptr);
}

TEST_F(PortsWithAdapter, TextGivesOneLinePerPortPathFirst) {
  SimProcess sim({"--dives", "0"});
  const ProcessResult r = Ports({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string adapterLine = std::string("/dev/ttyUSB0  (by-id: ") + kById + "; by-path: " + kByPath +
                                  "; USB 0403:6001 FTDI FT232R USB UART, serial A1B2C3)\n";
  const std::string emulatedLine = sim.port() + " (emulated)\n";
  // Exactly these, in the order of their paths: the faked /sys holds no other terminal.
  EXPECT_EQ(r.out, sim.port() < "/dev/ttyUSB0" ? emulatedLine + adapterLine : adapterLine + emulatedLine);
}

}  // namespace
}  // namespace tidewren::cli::testing
