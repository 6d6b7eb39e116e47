/*
 * Puts serial ports into words and picks the port that an automatic choice stands for. PortLine
 * gives the full line with stable names and USB details, while DescribePorts and ChosenPortText
 * give shorter forms. ChooseAutoPort sorts the ports into USB adapters and emulators, and when it
 * cannot settle on one it builds its hints from PortLine or DescribePorts.
 */
#include "cli/serial_ports.h"

#include "common/printable_text.h"

namespace tidewren::cli {

namespace {

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) {
    // An empty text is left out together with its separator: an adapter with no manufacturer and
    // the product "UART" gives "UART", without a leading space.
    if (text.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += text;
  }
  return joined;
}

std::string UsbText(const UsbAdapter& usb) {
  std::string text = "USB " + common::PrintableText(usb.vendorId) + ":" + common::PrintableText(usb.productId);
  const std::string names = common::PrintableText(Joined({usb.manufacturer, usb.product}, " "));
  return names.empty() ? text : text + " " + names;
}

std::vector<std::string> Lines(const std::vector<const SerialPort*>& ports) {
  std::vector<std::string> lines;
  for (const SerialPort* port : ports) lines.push_back(PortLine(*port));
  return lines;
}

}  // namespace

std::string DescribePorts(const std::vector<SerialPort>& ports) {
  std::string text;
  for (const SerialPort& port : ports) {
    if (!text.empty()) text += ", ";
    text += port.path + (port.emulated ? " (emulated)" : "");
  }
  return text;
}

std::string PortLine(const SerialPort& port) {
  const std::string path = common::PrintableText(port.path);
  if (port.emulated) return path + " (emulated)";
  std::vector<std::string> details;
  // Commas part the names of one kind and semicolons, added at the end, part the kinds, so several
  // names for one port still read as a group.
  if (!port.byId.empty()) details.push_back("by-id: " + common::PrintableText(Joined(port.byId, ", ")));
  if (!port.byPath.empty()) details.push_back("by-path: " + common::PrintableText(Joined(port.byPath, ", ")));
  if (port.usb) {
    std::string text = UsbText(*port.usb);
    // The serial number is added here and not in UsbText, which keeps it out of the shorter
    // ChosenPortText.
    if (!port.usb->serial.empty()) text += ", serial " + common::PrintableText(port.usb->serial);
    details.push_back(text);
  }
  if (details.empty()) return path;
  return path + "  (" + Joined(details, "; ") + ")";
}

Failure ChooseAutoPort(const std::vector<SerialPort>& ports, SerialPort& chosen) {
  // The pointers lead into `ports`, so they hold only as long as that vector is unchanged;
  // `chosen` gets a copy.
  std::vector<const SerialPort*> adapters, emulated;
  for (const SerialPort& port : ports) {
    if (port.emulated) emulated.push_back(&port);
    // A port that is neither emulated nor on USB goes into neither list, so it is never chosen
    // automatically, even when it is the only one.
    if (!port.emulated && port.usb) adapters.push_back(&port);
  }
  // Emulators count only when there is no adapter. One adapter and two emulators choose the
  // adapter; two adapters and one emulator are a failure.
  const std::vector<const SerialPort*>& candidates = adapters.empty() ? emulated : adapters;
  if (candidates.size() == 1) {
    chosen = *candidates.front();
    return {};
  }
  const std::string asked = std::string("--port ") + kAutoPort;
  // A single candidate has returned above, so a list that is not empty here has at least two
  // entries.
  if (!adapters.empty()) {
    return {ExitCode::kUsage, asked + " found " + std::to_string(adapters.size()) +
                                  " USB serial adapters; name one with --port PORT",
            Lines(adapters)};
  }
  if (!emulated.empty()) {
    return {ExitCode::kUsage, asked + " found no USB serial adapter but " + std::to_string(emulated.size()) +
                                  " running emulators; name one with --port PORT",
            Lines(emulated)};
  }
  // Both lists are empty by now, so the ports named here are those with neither USB details nor an
  // emulator behind them.
  const std::string others = DescribePorts(ports);
  std::vector<std::string> hints;
  if (!others.empty()) hints.push_back("name the port with --port PORT; the serial ports on this machine: " + others);
  hints.push_back("'tidewren-cli doctor' checks the cable's set-up: ports, permissions, drivers, services");
  return {ExitCode::kUsage, asked + " found no USB serial adapter and no running emulator", hints};
}

std::string ChosenPortText(const SerialPort& port) {
  const std::string path = common::PrintableText(port.path);
  if (port.emulated) return path + " (emulated)";
  return port.usb ? path + " (" + UsbText(*port.usb) + ")" : path;
}

}  // namespace tidewren::cli
