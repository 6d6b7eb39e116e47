// ports: the serial ports of this machine, one per line, emulated ones marked;
// hardware ports with their stable names and the USB adapter behind them.
// In JSON, "usb" is there only for a port on a USB adapter.
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/result_output.h"
#include "cli/serial_ports.h"

namespace tidewren::cli {

namespace {

void WriteStableNames(JsonWriter& json, const char* key, const std::vector<std::string>& links) {
  json.Key(key);
  json.BeginArray();
  for (const std::string& link : links) json.String(link);
  json.EndArray();
}

}  // namespace

Failure RunPorts(const Invocation& in, Console&) {
  const std::vector<SerialPort> ports = ListSerialPorts();
  if (in.json) {
    JsonWriter json;
    json.BeginObject();
    json.Key("ports");
    json.BeginArray();
    for (const SerialPort& port : ports) {
      json.BeginObject();
      json.Key("path");
      json.String(port.path);
      json.Key("emulated");
      json.Bool(port.emulated);
      WriteStableNames(json, "by_id", port.byId);
      WriteStableNames(json, "by_path", port.byPath);
      if (port.usb) {
        json.Key("usb");
        json.BeginObject();
        json.Key("vendor_id");
        json.String(port.usb->vendorId);
        json.Key("product_id");
        json.String(port.usb->productId);
        json.Key("manufacturer");
        json.String(port.usb->manufacturer);
        json.Key("product");
        json.String(port.usb->product);
        json.Key("serial");
        json.String(port.usb->serial);
        json.EndObject();
      }
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return WriteResult("", json.Finish());
  }
  std::string text;
  for (const SerialPort& port : ports) text += PortLine(port) + "\n";
  return WriteResult("", text);
}

}  // namespace tidewren::cli
