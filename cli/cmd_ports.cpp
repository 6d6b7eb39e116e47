// ports: the serial ports of this machine, one per line, emulated ones marked;
// hardware ports with their stable names and the USB adapter behind them.
// In JSON, "usb" is there only for a port on a USB adapter.
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/result_output.h"
#include "cli/serial_ports.h"

namespace tidewren::cli {

namespace {

Json PortJson(const SerialPort& port) {
  Json json;
  json["path"] = port.path;
  json["emulated"] = port.emulated;
  json["by_id"] = port.byId;
  json["by_path"] = port.byPath;
  if (port.usb) {
    Json& usb = json["usb"];
    usb["vendor_id"] = port.usb->vendorId;
    usb["product_id"] = port.usb->productId;
    usb["manufacturer"] = port.usb->manufacturer;
    usb["product"] = port.usb->product;
    usb["serial"] = port.usb->serial;
  }
  return json;
}

}  // namespace

Failure RunPorts(const Invocation& in, Console&) {
  const std::vector<SerialPort> ports = ListSerialPorts();
  if (in.json) {
    Json list = Json::array();
    for (const SerialPort& port : ports) list.push_back(PortJson(port));
    Json json;
    json["ports"] = std::move(list);
    return WriteResult("", JsonText(json));
  }
  std::string text;
  for (const SerialPort& port : ports) text += PortLine(port) + "\n";
  return WriteResult("", text);
}

}  // namespace tidewren::cli
