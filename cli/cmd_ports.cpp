// ports: the serial ports of this machine, one per line, emulated ones marked.
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/result_output.h"
#include "cli/serial_ports.h"

namespace tidewren::cli {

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
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return WriteResult("", json.Finish());
  }
  std::string text;
  for (const SerialPort& port : ports) text += port.path + (port.emulated ? " (emulated)" : "") + "\n";
  return WriteResult("", text);
}

}  // namespace tidewren::cli
