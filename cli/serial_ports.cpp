#include "cli/serial_ports.h"

#include "common/printable_text.h"

namespace tidewren::cli {

namespace {

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += text;
  }
  return joined;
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
  if (!port.byId.empty()) details.push_back("by-id: " + common::PrintableText(Joined(port.byId, ", ")));
  if (!port.byPath.empty()) details.push_back("by-path: " + common::PrintableText(Joined(port.byPath, ", ")));
  if (port.usb) {
    const UsbAdapter& usb = *port.usb;
    std::string text = "USB " + common::PrintableText(usb.vendorId) + ":" + common::PrintableText(usb.productId);
    const std::string names = common::PrintableText(Joined({usb.manufacturer, usb.product}, " "));
    if (!names.empty()) text += " " + names;
    if (!usb.serial.empty()) text += ", serial " + common::PrintableText(usb.serial);
    details.push_back(text);
  }
  if (details.empty()) return path;
  return path + "  (" + Joined(details, "; ") + ")";
}

}  // namespace tidewren::cli
