#include "cli/help.h"

namespace tidewren::cli {

namespace {

constexpr const char* kToolHelp = R"TXT(Usage: tidewren-cli COMMAND [OPTIONS] [ARGUMENTS]

Talks to a dive computer of the Vyper family through its serial interface cable.

Commands:
  ports                           list the serial ports (emulated ones marked)
  probe --port PORT               find the interface and name the model at 0x24
  set-model --port PORT MODEL     make the dive computer a vyper (0x0A) or a gekko (0x0D)
  read --port PORT ADDRESS [COUNT]   show COUNT bytes (1 to 32, default 1) from ADDRESS
  write --port PORT ADDRESS BYTE...  write 1 to 32 bytes from ADDRESS on
  dives --port PORT               download the logged dives as JSON
  dump --port PORT                download memory 0 to 112 as a dump file (JSON)
  restore --port PORT FILE        upload a dump file, after showing what changes
  help [COMMAND]                  show this text, or a command's

Options:
  -p, --port PORT     the serial port of the interface cable, such as /dev/ttyUSB0
                      (default: the TIDEWREN_PORT environment variable)
  -d, --delay N       communication delay, 1 to 12 (default 6): the pause after
                      each packet is N x 5 + 30 ms
  -x, --extended      read, write: reach every address, not only 0x1E to 0x70;
                      dump: the extended form, memory 0 to 112
  -o, --output FILE   dives, dump: write to FILE instead of standard output
  -y, --yes           restore: write without asking
      --json          results as JSON
  -q, --quiet         no status texts and no progress bar
  -v, --trace         trace every packet on standard error (as TIDEWREN_TRACE=1)
  -h, --help          show help (after a command: that command's)
      --version       show the version

ADDRESS and BYTE are hexadecimal, with or without 0x (24, 0x24); COUNT and N
are decimal. Results go to standard output; status texts, the progress bar
(on a terminal) and errors go to standard error.

Exit status:
  0  success
  1  restore declined, or the result could not be written
  2  usage: a bad command line or dump file (no port was opened)
  3  port: the serial port could not be opened or set up
  4  interface: the port opened, but the interface did not answer the probe
  5  transfer: an exchange with the dive computer failed
)TXT";

constexpr const char* kPortsHelp = R"TXT(Usage: tidewren-cli ports [--json]

Lists the serial ports of this machine, one per line: the terminals with a
hardware device behind them, and the ports of running tidewren-sim emulators,
marked "(emulated)".
)TXT";

constexpr const char* kProbeHelp = R"TXT(Usage: tidewren-cli probe --port PORT [--delay N] [--json]

Opens the port, looks for the interface (up to four probes, about 9 s when
nothing answers), reads the model code at 0x24 and prints the model it names:
Vyper (0x0A), Gekko (0x0D), or the code in hex.
)TXT";

constexpr const char* kSetModelHelp = R"TXT(Usage: tidewren-cli set-model --port PORT [--delay N] [--json] vyper|gekko

Writes the model code at 0x24 (vyper 0x0A, gekko 0x0D) as the window does,
with the same status texts and pauses: Beginning Procedure, Searching for
Interface, Comm Opened Successfully!, Setting Computer Type, Finished. Then
reads 0x24 again and fails (exit 5) unless it holds the code. Prints the model.
)TXT";

constexpr const char* kReadHelp = R"TXT(Usage: tidewren-cli read --port PORT [--extended] [--delay N] [--json] ADDRESS [COUNT]

Reads COUNT bytes (1 to 32, default 1) from the hexadecimal ADDRESS and shows
them as a hex dump. Without --extended the start address must lie in 0x1E to
0x70.
)TXT";

constexpr const char* kWriteHelp = R"TXT(Usage: tidewren-cli write --port PORT [--extended] [--delay N] [--json] ADDRESS BYTE...

Writes 1 to 32 hexadecimal bytes from the hexadecimal ADDRESS on. Without
--extended the start address must lie in 0x1E to 0x70. Prints nothing unless
--json is given.
)TXT";

constexpr const char* kDivesHelp = R"TXT(Usage: tidewren-cli dives --port PORT [--delay N] [--output FILE]

Downloads every logged dive and writes them as JSON: "complete", "count" and
"dives", each dive with its header, profile and trailer in hex and their
lengths. If the download fails midway, the dives that came are written with
"complete": false and the exit status is 5.
)TXT";

constexpr const char* kDumpHelp = R"TXT(Usage: tidewren-cli dump --port PORT [--extended] [--delay N] [--output FILE]

Downloads the dive computer's memory and writes it as a dump file: the plain
form holds 0x1E to 0x4B and 0x53 to 0x70, the extended form (--extended) all of
0x00 to 0x70. "memory" gives every byte by address except the seven words,
which "words" gives by value (0x1E, 0x20, 0x22, 0x5C, 0x5E, 0x66, 0x68).
)TXT";

constexpr const char* kRestoreHelp = R"TXT(Usage: tidewren-cli restore --port PORT [--yes] [--delay N] [--json] FILE

Uploads a dump file written by dump, in the form the file names. First reads
the dive computer's memory and shows each byte that changes (address: old ->
new); then asks before it writes, unless --yes is given. Without --yes,
standard input must be a terminal. A dump that changes nothing is not written.
)TXT";

}  // namespace

std::string HelpText(Command command) {
  switch (command) {
    case Command::kPorts: return kPortsHelp;
    case Command::kProbe: return kProbeHelp;
    case Command::kSetModel: return kSetModelHelp;
    case Command::kRead: return kReadHelp;
    case Command::kWrite: return kWriteHelp;
    case Command::kDives: return kDivesHelp;
    case Command::kDump: return kDumpHelp;
    case Command::kRestore: return kRestoreHelp;
    default: return kToolHelp;
  }
}

}  // namespace tidewren::cli
