#include "app/core/port_names.h"

#include <algorithm>
#include <utility>

#include "ports/serial_ports.h"

namespace tidewren::app {

namespace {

PortNames MachinePortNames() {
  PortNames names;
  for (const ports::SerialPort& port : ports::ListSerialPorts(ports::PortDetails::kPathOnly)) {
    names.push_back(port.path);
  }
  return names;
}

PortNameSource& CurrentSource() {
  static PortNameSource source = MachinePortNames;
  return source;
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessWithoutCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(Folded(x)) < static_cast<unsigned char>(Folded(y));
  });
}

bool EqualWithoutCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Folded(x) == Folded(y); });
}

}  // namespace

PortNames AvailablePortNames() { return CurrentSource()(); }

PortNameSource SetPortNameSource(PortNameSource source) {
  if (!source) source = MachinePortNames;
  return std::exchange(CurrentSource(), std::move(source));
}

void SortWithoutCase(PortNames& names) { std::stable_sort(names.begin(), names.end(), LessWithoutCase); }

std::optional<std::size_t> FindWithoutCase(const PortNames& names, const std::string& text) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualWithoutCase(names[i], text)) return i;
  }
  return std::nullopt;
}

std::string PortNamesLine(PortNames names) {
  SortWithoutCase(names);
  std::string line;
  for (const std::string& name : names) line += (line.empty() ? "" : ", ") + name;
  return line;
}

}  // namespace tidewren::app
