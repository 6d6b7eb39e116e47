// The port list's names and rules: where the names come from (the port
// discovery tidewren-cli uses too: serial devices and running emulators, by
// the name the link opens), their order (text order without regard to case),
// and which listed name a saved text selects. The source is routed through
// one replaceable function so that tests can list simulated ports.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tidewren::app {

using PortNames = std::vector<std::string>;
using PortNameSource = std::function<PortNames()>;

// The names to list, unsorted.
PortNames AvailablePortNames();

// Installs another source (an empty function restores the machine's) and
// returns the one it replaces.
PortNameSource SetPortNameSource(PortNameSource source);

// Sorts as text without regard to (ASCII) case; names equal but for case
// keep their order. So "COM10" comes before "COM2".
void SortWithoutCase(PortNames& names);

// The index of the listed name equal to `text` without regard to case, or
// nullopt when the list does not hold it.
std::optional<std::size_t> FindWithoutCase(const PortNames& names, const std::string& text);

// The names sorted and joined by ", ", for the port hints.
std::string PortNamesLine(PortNames names);

}  // namespace tidewren::app
