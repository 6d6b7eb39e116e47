// `doctor` and `--port auto` as the program runs them on machines that
// umockdev fakes (ftdi_adapter.umockdev, ch34x_adapter.umockdev, and
// ch34x_taken.umockdev: a CH34x adapter whose interface another driver took,
// so that it has no port), with emulators that the test starts. The faked
// /sys has no /sys/module: a run that needs a module loaded makes its folder
// in umockdev's tree first. /run, /proc and the udev rules are this machine's,
// so only what the faked devices decide is checked, and the exit status
// against the problems the run reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/json_reader.h"
#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

constexpr const char* kShell = "/bin/sh";

class FakedMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);  // this test's emulators alone
    // umockdev-run preloads its library ahead of a sanitizer's runtime, which
    // the runtime accepts only when told to.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                                "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  }

  // tidewren-cli under umockdev-run with `devices`, after making the folders
  // of `modules` under the faked /sys/module.
  static ProcessResult Cli(const std::vector<std::string>& devices, const std::vector<std::string>& modules,
                           const std::vector<std::string>& args) {
    std::vector<std::string> command;
    for (const std::string& device : devices) command.insert(command.end(), {"--device", device});
    std::string script;
    for (const std::string& module : modules) script += "mkdir -p \"$UMOCKDEV_DIR/sys/module/" + module + "\" && ";
    command.insert(command.end(), {"--", kShell, "-c", script + "exec \"$@\"", kShell, TIDEWREN_CLI_EXECUTABLE});
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(TIDEWREN_UMOCKDEV_RUN, command);
  }

  TempDir dir_;
};

struct Report {
  JsonValue json;
  std::vector<const JsonValue*> findings;
  const JsonValue* Find(const std::string& subject, const std::string& check) const {
    for (const JsonValue* finding : findings) {
      if (finding->Find("subject")->text == subject && finding->Find("check")->text == check) return finding;
    }
    return nullptr;
  }
  std::size_t Problems() const {
    std::size_t count = 0;
    for (const JsonValue* finding : findings) count += finding->Find("verdict")->text == "problem";
    return count;
  }
};

// The JSON report of a run, checked for its shape: each finding with its
// five members, and the exit status that its problems call for.
void ReadReport(const ProcessResult& r, Report& report) {
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, report.json, error)) << error << "\n" << r.out << r.err;
  const JsonValue* findings = report.json.Find("findings");
  ASSERT_NE(findings, nullptr) << r.out;
  for (const JsonValue& finding : findings->items) {
    for (const char* member : {"subject", "check", "verdict", "text", "fix"}) {
      ASSERT_NE(finding.Find(member), nullptr) << member << " missing in\n" << r.out;
    }
    report.findings.push_back(&finding);
  }
  ASSERT_NE(report.json.Find("problems"), nullptr);
  EXPECT_EQ(report.json.Find("problems")->number, static_cast<std::int64_t>(report.Problems()));
  EXPECT_EQ(r.exitCode, report.Problems() == 0 ? 0 : 1) << r.out << r.err;
  // With problems, the failure joins the document as its "error".
  EXPECT_EQ(report.json.Find("error") != nullptr, report.Problems() != 0) << r.out;
}

// Whether this machine has brltty's udev rules, which umockdev does not hide:
// they may claim the faked CH34x adapter and so give another cause.
bool MachineHasBrlttyRules() {
  for (const char* folder : {"/usr/lib/udev/rules.d", "/etc/udev/rules.d"}) {
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
      if (entry->path().filename().string().find("brltty") != std::string::npos) return true;
    }
  }
  return false;
}

std::string Text(const JsonValue* finding) { return finding == nullptr ? "(none)" : finding->Find("text")->text; }

struct AdapterCase {
  const char* name;
  const char* device;
  const char* module;  // made "loaded", or ""
  const char* port;
  const char* adapter;  // in the port's finding
  const char* driver;   // the driver finding's text
};

class DoctorWithAdapter : public FakedMachine, public ::testing::WithParamInterface<AdapterCase> {};

TEST_P(DoctorWithAdapter, NamesTheAdapterAndItsDriverAndJudgesAccess) {
  const AdapterCase& c = GetParam();
  const std::vector<std::string> modules = *c.module != '\0' ? std::vector<std::string>{c.module}
                                                             : std::vector<std::string>{};
  const ProcessResult r = Cli({c.device}, modules, {"doctor", "--json"});
  Report report;
  ReadReport(r, report);
  if (HasFatalFailure()) return;
  EXPECT_NE(Text(report.Find(c.port, "port")).find(c.adapter), std::string::npos) << r.out;
  EXPECT_EQ(Text(report.Find(c.port, "driver")), c.driver) << r.out;
  EXPECT_NE(report.Find(c.port, "access"), nullptr) << r.out;
  // The adapter has its port: no USB device stands without one.
  for (const JsonValue* finding : report.findings) EXPECT_NE(finding->Find("check")->text, "adapter") << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoctorWithAdapter,
    ::testing::Values(AdapterCase{"Ftdi", TIDEWREN_FTDI_DEVICE, "", "/dev/ttyUSB0", "USB 0403:6001 FTDI FT232R USB UART",
                                  "/dev/ttyUSB0 is driven by ftdi_sio"},
                      AdapterCase{"Ch34x", TIDEWREN_CH34X_DEVICE, "ch341", "/dev/ttyUSB1", "USB 1a86:7523 USB Serial",
                                  "/dev/ttyUSB1 is driven by ch341 (loaded)"}),
    [](const ::testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

// An adapter without a port is a problem whatever else the machine has; the
// cause depends on the module: not loaded, or loaded and passed over.
TEST_F(FakedMachine, DoctorFindsTheAdapterThatHasNoPort) {
  const struct {
    std::vector<std::string> modules;
    const char* cause;
    const char* fix;
  } cases[] = {
      {{}, "its kernel module ch341 is not loaded", "sudo modprobe ch341"},
      {{"ch341"}, "usbfs has it instead of ch341", "sudo dmesg | tail -n 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fix);
    const ProcessResult r = Cli({TIDEWREN_CH34X_TAKEN_DEVICE}, c.modules, {"doctor", "--json"});
    Report report;
    ReadReport(r, report);
    if (HasFatalFailure()) return;
    const JsonValue* adapter = report.Find("1-3", "adapter");
    ASSERT_NE(adapter, nullptr) << r.out;
    EXPECT_EQ(adapter->Find("verdict")->text, "problem");
    EXPECT_EQ(r.exitCode, 1);
    if (MachineHasBrlttyRules()) continue;  // the cause may be brltty's rules here
    EXPECT_NE(Text(adapter).find(c.cause), std::string::npos) << r.out;
    EXPECT_EQ(adapter->Find("fix")->text, c.fix);
  }
}

TEST_F(FakedMachine, DoctorTextGivesEachFindingALineAndItsFixBelow) {
  if (MachineHasBrlttyRules()) GTEST_SKIP() << "brltty's udev rules here may give the adapter's problem another cause";
  SimProcess sim({"--dives", "0"});
  const ProcessResult r = Cli({TIDEWREN_CH34X_TAKEN_DEVICE}, {}, {"doctor"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("ok       " + sim.port() + " is the port of a running emulator\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("problem  USB 1a86:7523 USB Serial (a CH340 serial chip) is plugged in but has no serial "
                       "port: its kernel module ch341 is not loaded\n"
                       "         fix: sudo modprobe ch341\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("tidewren-cli: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" stand"), std::string::npos) << r.err;
}

// --port auto (and TIDEWREN_PORT=auto) on the discovered ports alone: a
// choice is announced and used, anything else fails before a port is opened.
TEST_F(FakedMachine, AutoTakesTheOneEmulatorAndSaysSo) {
  SimProcess sim({"--dives", "0"});
  ProcessResult r = Cli({}, {}, {"probe", "--port", "auto"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Gekko\n");  // the emulator's model
  EXPECT_NE(r.err.find("Using " + sim.port() + " (emulated)\n"), std::string::npos) << r.err;

  ::setenv("TIDEWREN_PORT", "auto", 1);
  r = Cli({}, {}, {"probe", "-q", "--json"});
  ::unsetenv("TIDEWREN_PORT");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "") << "quiet: no status text";
  EXPECT_NE(r.out.find("\"port\": \"" + sim.port() + "\""), std::string::npos) << "the port used, not \"auto\":\n"
                                                                               << r.out;
}

TEST_F(FakedMachine, AutoRefusesToGuessAndOpensNothing) {
  constexpr const char* kOpening = "Searching for Interface";
  ProcessResult r = Cli({TIDEWREN_FTDI_DEVICE, TIDEWREN_CH34X_DEVICE}, {}, {"probe", "--port", "auto"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("tidewren-cli: --port auto found 2 USB serial adapters; name one with --port PORT\n"
                       "hint: /dev/ttyUSB0  (by-id: /dev/serial/by-id/usb-FTDI"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("hint: /dev/ttyUSB1  (by-id: /dev/serial/by-id/usb-1a86_USB_Serial"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kOpening), std::string::npos) << r.err;

  r = Cli({}, {}, {"dump", "--port", "auto", "--json"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--port auto found no USB serial adapter and no running emulator"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\"class\": \"usage\""), std::string::npos) << r.out;

  SimProcess first({"--dives", "0"});
  SimProcess second({"--dives", "0"});
  r = Cli({}, {}, {"probe", "--port", "auto"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("found no USB serial adapter but 2 running emulators"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("hint: " + first.port() + " (emulated)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("hint: " + second.port() + " (emulated)"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kOpening), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tidewren::cli::testing
