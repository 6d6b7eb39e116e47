// The sentences of the port hints that every platform shares; the rules that
// pick them by the system's error live beside each platform's error codes
// (port_hints_posix.cpp, port_hints_win32.cpp).
#pragma once

#include <string>
#include <vector>

#include "ports/port_hints.h"

namespace tidewren::ports::hint_texts {

// "<port> is not a serial port (<what>)".
std::string NotASerialPortText(const std::string& port, const std::string& what);
// The sentence, then where to find a serial port instead.
std::vector<std::string> NotSerialHints(const std::string& sentence, const PortFacts& facts);
// For a port that is not there, with the ports that are.
std::vector<std::string> MissingHints(const std::string& port, const PortFacts& facts);
// The serial ports on this machine, or that there are none.
std::string PortsHere(const PortFacts& facts);
// For a port whose device went away while it was open, or when opened.
std::string WentAway(const std::string& port, const PortFacts& facts);

// The read and write bits of a device node's group and of others.
inline constexpr unsigned kGroupReadWrite = 060;
inline constexpr unsigned kOthersReadWrite = 006;
// A file mode's permission bits as four octal digits: "0660".
std::string Octal(unsigned mode);
// An account's or a group's name in quotes: 'dialout'.
std::string Quoted(const std::string& name);

}  // namespace tidewren::ports::hint_texts
