/*
 * Turns a view of the machine into an ordered list of findings. ExamineMachine looks at
 * ModemManager and brltty once, and the port checks, the adapter checks and the two closing
 * findings share that snapshot. Hardware ports go through their checks first, then come USB serial
 * chips without a terminal, then emulated ports. Fixes are built here as command text for the user
 * and are not run.
 */
#include "doctor/machine.h"

#include <optional>

#include "common/shell_command.h"
#include "doctor/system_state.h"
#include "doctor/udev_rules.h"
#include "doctor/usb_serial_chips.h"

namespace tidewren::doctor {

namespace {

using ports::SerialPort;

constexpr const char* kModemManager = "ModemManager";
constexpr const char* kBrltty = "brltty";

// What the programs that take serial ports away are doing.
struct Services {
  std::vector<long> modemManagerPids;
  bool modemManagerRunning = false;
  RulesFiles brlttyRules;
  std::vector<long> brlttyPids;
};

Services LookAtServices(const SystemRoots& roots) {
  Services services;
  services.modemManagerPids = ProcessesNamed(roots.proc, kModemManager);
  // Either sign is enough, so this can be true while the pid list is empty.
  services.modemManagerRunning =
      !services.modemManagerPids.empty() || UnitRunning(roots.run, std::string(kModemManager) + ".service");
  services.brlttyRules = FindRulesFiles(roots, kBrltty);
  services.brlttyPids = ProcessesNamed(roots.proc, kBrltty);
  return services;
}

// Empty texts are skipped together with their separator: {"", "Cable"} joined with a space gives
// "Cable", without a leading space.
std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    joined += (joined.empty() ? "" : separator) + text;
  }
  return joined;
}

// Gives "pid 812" or "pids 812, 907". An empty list would give a bare "pids ", so callers check
// for that first.
std::string Pids(const std::vector<long>& pids) {
  std::vector<std::string> texts;
  for (long pid : pids) texts.push_back(std::to_string(pid));
  return (pids.size() == 1 ? "pid " : "pids ") + Joined(texts, ", ");
}

// May be empty. AddModemManagerFinding then offers no fix, and AddBrlttyFinding reports nothing.
std::optional<UsbId> IdOf(const ports::UsbAdapter& usb) { return ParseUsbId(usb.vendorId, usb.productId); }

// The first of brltty's rules files in force that claims `id`, or nullptr.
const RulesFile* BrlttyClaim(const Services& services, UsbId id) {
  // The returned pointer refers into `services`, so it is good only as long as that object lives
  // and its list is unchanged.
  for (const RulesFile& file : services.brlttyRules.inForce) {
    for (const UsbId claimed : MatchedUsbIds(file.text)) {
      if (claimed == id) return &file;
    }
  }
  return nullptr;
}

// Masks a rules file of /usr/lib with a link to /dev/null of its name in /etc;
// one in /etc is the administrator's own, to be edited.
std::string BrlttyFix(const RulesFile& file) {
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  const std::string name = file.path.substr(file.path.rfind('/') + 1);
  // rfind from position 0 can match only at the very start, so this tests for a prefix.
  if (file.path.rfind("/etc/", 0) == 0) return common::ShellCommand({"sudoedit", file.path});
  // The link must exist before the rules are reloaded; && leaves the reload out when ln fails, for
  // instance because a file of that name is already there.
  return common::ShellCommand({"sudo", "ln", "-s", "/dev/null", "/etc/udev/rules.d/" + name}) + " && " +
         ReloadRulesCommand();
}

std::string BrlttyClaimText(const RulesFile& file, UsbId id, const std::string& what) {
  // The same test as in BrlttyFix, so that the advice in the sentence and the command beside it
  // agree: edit a file under /etc, mask one from elsewhere.
  const bool ownFile = file.path.rfind("/etc/", 0) == 0;
  return "brltty's udev rules (" + file.path + ") claim " + UsbIdText(id) + ", " + what +
         ": brltty then takes the adapter from its serial driver, as if it were a braille display; unless you use " +
         "one, " + (ownFile ? "comment out that rule" : "mask the rules") + ", then plug the adapter in again";
}

// Parts the adapter does not report are left out: with a product "Cable" and neither manufacturer
// nor serial, the text is "USB 1234:abcd Cable".
std::string AdapterText(const ports::UsbAdapter& usb) {
  std::string text = "USB " + usb.vendorId + ":" + usb.productId;
  const std::string names = Joined({usb.manufacturer, usb.product}, " ");
  if (!names.empty()) text += " " + names;
  if (!usb.serial.empty()) text += ", serial " + usb.serial;
  return text;
}

Finding PortFinding(const SerialPort& port) {
  std::string text = port.usb ? port.path + " is a USB serial adapter: " + AdapterText(*port.usb)
                              : port.path + " is a serial port without a USB adapter";
  if (!port.byId.empty()) text += "; its stable name: " + Joined(port.byId, ", ");
  return {port.path, "port", Verdict::kOk, text, ""};
}

// The driver named for the adapter settles it. Without one, the chip table tells which module the
// adapter needs, and a known chip whose module is not loaded is the one case that counts as a
// problem.
Finding DriverFinding(const SerialPort& port, const SystemRoots& roots) {
  const ports::UsbAdapter& usb = *port.usb;
  if (!usb.driver.empty()) {
    // A named driver is enough for kOk; when it is not seen as a loaded module, the text just
    // lacks "(loaded)".
    const bool loaded = ModuleLoaded(roots.sys, usb.driver);
    return {port.path, "driver", Verdict::kOk,
            port.path + " is driven by " + usb.driver + (loaded ? " (loaded)" : ""), ""};
  }
  const UsbSerialChip* chip = FindUsbSerialChip(usb.vendorId, usb.productId);
  // For a chip outside the table there is no module to suggest, hence a note without a fix.
  if (chip == nullptr) return {port.path, "driver", Verdict::kNote, "no driver is named for " + port.path, ""};
  if (ModuleLoaded(roots.sys, chip->driver)) {
    return {port.path, "driver", Verdict::kOk, port.path + "'s chip (" + chip->name + ") takes " + chip->driver +
                                                   ", which is loaded", ""};
  }
  return {port.path, "driver", Verdict::kProblem,
          port.path + "'s chip (" + chip->name + ") needs the kernel module " + chip->driver + ", which is not loaded",
          common::ShellCommand({"sudo", "modprobe", chip->driver})};
}

// Puts the holders into one command. The pids are texts, so each is quoted for the shell. An empty
// list would give a bare "kill"; AddHolderFinding returns before that can happen.
std::string KillCommand(const std::vector<std::string>& pids) {
  std::string command = "kill";
  for (const std::string& pid : pids) command += " " + common::ShellQuoted(pid);
  return command;
}

void AddHolderFinding(const SerialPort& port, const Machine& machine, std::vector<Finding>& findings) {
  // The search uses the device file under the machine's own roots, while the finding keeps naming
  // port.path, the name the user knows.
  const std::vector<ports::PortHolder> holders =
      ports::PortHolders(InRoot(machine.roots.dev, "/dev", port.path), machine.roots.proc);
  if (holders.empty()) return;
  std::vector<std::string> named;
  std::vector<std::string> pids;
  for (const ports::PortHolder& holder : holders) {
    named.push_back(ports::HolderText(holder));
    pids.push_back(holder.pid);
  }
  findings.push_back(
      {port.path, "holders", Verdict::kProblem,
       port.path + " is held open by " + Joined(named, ", ") + ": close it before using the cable (or end it)",
       KillCommand(pids)});
}

// The id text is cut around its colon: "1234:abcd" gives idVendor 1234 from the first four
// characters and idProduct abcd from position 5 on. Both halves go into the udev match that sets
// ID_MM_DEVICE_IGNORE.
std::string ModemManagerRuleFix(UsbId id) {
  const std::string hex = UsbIdText(id);
  return AddRuleCommand("SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"" + hex.substr(0, 4) + "\", ATTRS{idProduct}==\"" +
                        hex.substr(5) + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
}

// Adds nothing when ModemManager is not running; ModemManagerFinding reports that once for the
// whole machine. From the id lookup on, port.usb must be set.
void AddModemManagerFinding(const SerialPort& port, const Services& services, std::vector<Finding>& findings) {
  if (!services.modemManagerRunning) return;
  if (port.modemManagerIgnores) {
    findings.push_back({port.path, "modemmanager", Verdict::kOk,
                        "ModemManager leaves " + port.path + " alone (udev sets ID_MM_DEVICE_IGNORE for it)", ""});
    return;
  }
  const std::optional<UsbId> id = IdOf(*port.usb);
  // A note, not a problem: ModemManager's default filter leaves most plain
  // serial adapters alone, so many machines work without the rule.
  findings.push_back({port.path, "modemmanager", Verdict::kNote,
                      "ModemManager may open " + port.path + " to look for a modem, since no udev rule sets " +
                          "ID_MM_DEVICE_IGNORE for it: the port is then busy, and the dive computer gets bytes it " +
                          "does not expect; if the port is found busy, add the rule, then plug the adapter in again",
                      id ? ModemManagerRuleFix(*id) : ""});
}

void AddBrlttyFinding(const SerialPort& port, const Services& services, std::vector<Finding>& findings) {
  const std::optional<UsbId> id = IdOf(*port.usb);
  const RulesFile* claim = id ? BrlttyClaim(services, *id) : nullptr;
  // A missing id also ends here, because it leaves the claim null; *id below is therefore reached
  // only with a value.
  if (claim == nullptr) return;
  findings.push_back({port.path, "brltty", Verdict::kProblem,
                      BrlttyClaimText(*claim, *id, "the id of " + port.path + "'s adapter"), BrlttyFix(*claim)});
}

void AddHardwarePortFindings(const SerialPort& port, const Machine& machine, const Services& services,
                             std::vector<Finding>& findings) {
  findings.push_back(PortFinding(port));
  const std::optional<UsbId> id = port.usb ? IdOf(*port.usb) : std::nullopt;
  findings.push_back(
      AccessFinding(port.path, machine.describePort(InRoot(machine.roots.dev, "/dev", port.path)), machine.account, id));
  AddHolderFinding(port, machine, findings);
  // Access and holders matter for a port of either kind, but the three checks below dereference
  // port.usb, so this return has to stay ahead of them.
  if (!port.usb) return;
  findings.push_back(DriverFinding(port, machine.roots));
  AddModemManagerFinding(port, services, findings);
  AddBrlttyFinding(port, services, findings);
}

// A USB serial chip without a terminal: the port did not come, and why.
Finding PortlessAdapterFinding(const UsbDevice& device, const UsbSerialChip& chip, const Machine& machine,
                               const Services& services) {
  const std::string what = "USB " + device.vendorId + ":" + device.productId +
                           (device.product.empty() ? "" : " " + device.product) + " (a " + chip.name +
                           " serial chip) is plugged in but has no serial port";
  const std::optional<UsbId> id = ParseUsbId(device.vendorId, device.productId);
  // The causes are tried in order, and the first that fits is reported. The brltty claim comes
  // before the module check because loading the module would not stop the rules from handing the
  // adapter to brltty.
  if (const RulesFile* claim = id ? BrlttyClaim(services, *id) : nullptr) {
    return {device.name, "adapter", Verdict::kProblem, what + "; " + BrlttyClaimText(*claim, *id, "its id"),
            BrlttyFix(*claim)};
  }
  if (!ModuleLoaded(machine.roots.sys, chip.driver)) {
    return {device.name, "adapter", Verdict::kProblem, what + ": its kernel module " + chip.driver + " is not loaded",
            common::ShellCommand({"sudo", "modprobe", chip.driver})};
  }
  // Names whatever is bound to the device's interfaces. With {"usbfs"} the text says that usbfs
  // has it instead of the chip's driver; with nothing bound it says that no driver took it.
  const std::string holder = Joined(device.interfaceDrivers, ", ");
  return {device.name, "adapter", Verdict::kProblem,
          what + (holder.empty() ? std::string(": no driver took it")
                                 : ": " + holder + " has it instead of " + chip.driver + " (a program took it)") +
              "; plug it in again, and see the kernel's log if the port does not come",
          "sudo dmesg | tail -n 20"};
}

void AddPortlessAdapterFindings(const Machine& machine, const Services& services, std::vector<Finding>& findings) {
  for (const UsbDevice& device : UsbDevices(machine.roots.sys)) {
    if (device.hasTerminal) continue;
    // A device whose id is not in the table is passed over, since nothing here shows that it ought
    // to have a serial port.
    if (const UsbSerialChip* chip = FindUsbSerialChip(device.vendorId, device.productId)) {
      findings.push_back(PortlessAdapterFinding(device, *chip, machine, services));
    }
  }
}

Finding ModemManagerFinding(const Services& services) {
  if (!services.modemManagerRunning) return {kModemManager, "modemmanager", Verdict::kOk, "ModemManager is not running", ""};
  // Without pids the service was recognised by its systemd unit alone, so the text names the unit
  // instead.
  const std::string how = services.modemManagerPids.empty() ? "as systemd's ModemManager.service"
                                                            : "(" + Pids(services.modemManagerPids) + ")";
  return {kModemManager, "modemmanager", Verdict::kNote,
          "ModemManager is running " + how + ": it may open newly plugged serial ports to look for modems", ""};
}

// brltty's rules as a whole: installed or not, and the cable chips they claim,
// which would take such a cable's port away when it is plugged in.
Finding BrlttyFinding(const Services& services) {
  const RulesFiles& rules = services.brlttyRules;
  // Masked files are mentioned only when no file is left in force; a single one in force leads to
  // the note below.
  if (rules.inForce.empty()) {
    const std::string text = rules.masked.empty() ? "brltty's udev rules are not installed"
                                                  : "brltty's udev rules are masked (" + Joined(rules.masked, ", ") + ")";
    return {kBrltty, "brltty", Verdict::kOk, text, ""};
  }
  std::vector<std::string> paths, chips;
  const RulesFile* claiming = nullptr;
  for (const RulesFile& file : rules.inForce) {
    paths.push_back(file.path);
    for (const UsbId id : MatchedUsbIds(file.text)) {
      // The chip table is searched by vendor and product as separate texts, so the id is split at
      // its colon.
      const std::string hex = UsbIdText(id);
      if (const UsbSerialChip* chip = FindUsbSerialChip(hex.substr(0, 4), hex.substr(5))) {
        chips.push_back(std::string(chip->name) + " (" + hex + ")");
        // The fix deals with the first file that claims a known chip. If a second one does too, a
        // later run offers its fix once the first no longer claims any.
        if (claiming == nullptr) claiming = &file;
      }
    }
  }
  std::string text = "brltty's udev rules are installed (" + Joined(paths, ", ") + ")";
  if (!services.brlttyPids.empty()) text += " and brltty is running (" + Pids(services.brlttyPids) + ")";
  if (claiming == nullptr) return {kBrltty, "brltty", Verdict::kNote, text + "; they claim no USB serial chip", ""};
  // Stays a note because it concerns cables that might be plugged in; an adapter present now and
  // claimed by the rules gets its own kProblem from AddBrlttyFinding or PortlessAdapterFinding.
  return {kBrltty, "brltty", Verdict::kNote,
          text + "; they claim the USB serial chips " + Joined(chips, ", ") +
              ": a cable built on one of them loses its serial port to brltty",
          BrlttyFix(*claiming)};
}

}  // namespace

std::vector<Finding> ExamineMachine(const Machine& machine) {
  const Services services = LookAtServices(machine.roots);
  std::vector<Finding> findings;
  for (const SerialPort& port : machine.ports) {
    if (!port.emulated) AddHardwarePortFindings(port, machine, services, findings);
  }
  AddPortlessAdapterFindings(machine, services, findings);
  // A second pass over the same ports, so that emulated ones follow the hardware and portless
  // adapters whatever their place in machine.ports.
  for (const SerialPort& port : machine.ports) {
    if (port.emulated) {
      findings.push_back({port.path, "emulator", Verdict::kOk, port.path + " is the port of a running emulator", ""});
    }
  }
  // Has to come before the two service findings: they are added on every run, and after them the
  // list could not be empty.
  if (findings.empty()) {
    findings.push_back({"ports", "ports", Verdict::kProblem,
                        "there is no serial port and no USB serial adapter on this machine, and no emulator is "
                        "running: plug the cable in, and the kernel's log names the port it gets (to try the "
                        "tool without one, start the emulator: tidewren-sim)",
                        "sudo dmesg --follow"});
  }
  findings.push_back(ModemManagerFinding(services));
  findings.push_back(BrlttyFinding(services));
  return findings;
}

}  // namespace tidewren::doctor
