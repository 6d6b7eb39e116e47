#include "cli/help.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cli/command_line.h"

namespace tidewren::cli {

namespace {

constexpr const char* kToolUsage = "Usage: tidewren-cli COMMAND [OPTIONS] [ARGUMENTS]";

constexpr const char* kToolDescription =
    "Talks to a dive computer of the Vyper family through its serial interface cable.";

constexpr const char* kToolFooter = R"TXT(ADDRESS and BYTE are hexadecimal, with or without 0x (24, 0x24); COUNT and N
are decimal. Results go to standard output; status texts, the progress bar
(on a terminal) and errors go to standard error, and with --json a failure
goes to standard output too, as JSON.

Exit status:
  0  success
  1  not done: restore or undo refused, a file not written, doctor found a problem
  2  usage: a bad command line or dump file (no port was opened)
  3  port: the serial port could not be opened or set up
  4  interface: the port opened, but the interface did not answer the probe
  5  transfer: an exchange with the dive computer failed
)TXT";

// The width of the first column of the lists of commands and options.
constexpr std::size_t kCommandColumn = 32;
constexpr std::size_t kOptionColumn = 20;

// "  LEFT  RIGHT": RIGHT from the column on, each further line of it too.
// After a LEFT as wide as the column, RIGHT starts three columns further,
// where such rows line up with each other, and at least two spaces on.
std::string Row(const std::string& left, const std::string& right, std::size_t column) {
  const std::size_t start = std::max(left.size() < column ? column : column + 3, left.size() + 2);
  std::string row = "  " + left + std::string(start - left.size(), ' ');
  for (char c : right) row += c == '\n' ? "\n" + std::string(start + 2, ' ') : std::string(1, c);
  return row + "\n";
}

// "-p, --port PORT", "    --json".
std::string OptionColumn(const CLI::Option& option) {
  const std::vector<std::string>& shortNames = option.get_snames();
  std::string text = shortNames.empty() ? "    " : "-" + shortNames.front() + ", ";
  text += "--" + option.get_lnames().front();
  if (!option.get_type_name().empty()) text += " " + option.get_type_name();
  return text;
}

// The tool's help: its usage, the commands, and the options as CLI11 holds them.
class ToolHelp final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string text = std::string(kToolUsage) + "\n\n" + app->get_description() + "\n\nCommands:\n";
    for (const CommandEntry& command : CommandTable()) text += Row(command.synopsis, command.summary, kCommandColumn);
    text += "\nOptions:\n";
    for (const CLI::Option* option : app->get_options()) {
      if (!option->get_lnames().empty()) text += Row(OptionColumn(*option), option->get_description(), kOptionColumn);
    }
    return text + "\n" + app->get_footer();
  }
};

constexpr const char* kPortsHelp = R"TXT(Usage: tidewren-cli ports [--json]

Lists the serial ports of this machine, one per line: the terminals with a
hardware device behind them, and the ports of running tidewren-sim emulators,
marked "(emulated)".
)TXT";

constexpr const char* kDoctorHelp = R"TXT(Usage: tidewren-cli doctor [--json]

Checks what stands between this user and a working cable, without opening any
port or sending a byte: the serial ports and USB serial adapters, whether this
user may open each (owner, group, mode; a group joined but not yet in this
login), the kernel driver behind each adapter, programs that hold a port,
ModemManager and brltty (and whether udev rules keep them off the adapter),
and the running emulators. Prints one finding a line, "ok", "note" or
"problem", with the command that fixes a problem below it. Exits with 1 when
a problem stands in the way, with 0 otherwise. On Windows it lists the COM
ports with their drivers' names.
)TXT";

constexpr const char* kProbeHelp = R"TXT(Usage: tidewren-cli probe --port PORT [--delay N] [--json]

Opens the port, looks for the interface (up to four probes, about 9 s when
nothing answers), reads the model code at 0x24 and prints the model it names:
Vyper (0x0A), Gekko (0x0D), or the code in hex.
)TXT";

constexpr const char* kSetModelHelp = R"TXT(Usage: tidewren-cli set-model --port PORT [--delay N] [--no-backup] [--json] vyper|gekko

Writes the model code at 0x24 (vyper 0x0A, gekko 0x0D) as the window does,
with the same status texts and pauses: Beginning Procedure, Searching for
Interface, Comm Opened Successfully!, Setting Computer Type, Finished. Then
reads 0x24 again and fails (exit 5) unless it holds the code. Prints the model.
Before the write it reads 0x24 and backs it up (see backups); --no-backup
skips both.
)TXT";

constexpr const char* kReadHelp = R"TXT(Usage: tidewren-cli read --port PORT [--extended] [--delay N] [--json] ADDRESS [COUNT]

Reads COUNT bytes (1 to 32, default 1) from the hexadecimal ADDRESS and shows
them as a hex dump. Without --extended the start address must lie in 0x1E to
0x70.
)TXT";

constexpr const char* kWriteHelp = R"TXT(Usage: tidewren-cli write --port PORT [--extended] [--delay N] [--no-verify] [--no-backup] [--json] ADDRESS BYTE...

Writes 1 to 32 hexadecimal bytes from the hexadecimal ADDRESS on, then reads
them back and fails (exit 5) unless the dive computer holds them; --no-verify
skips that read. Before the write it reads the bytes it is about to
overwrite (and the model code at 0x24, unless they take it in) and backs them
up (see backups); --no-backup skips both. Without --extended the start
address must lie in 0x1E to 0x70. Prints nothing unless --json is given.
)TXT";

constexpr const char* kDivesHelp = R"TXT(Usage: tidewren-cli dives --port PORT [--delay N] [--output FILE]

Downloads every logged dive and writes them as JSON: "complete", "count" and
"dives", each dive with its header, profile and trailer in hex and their
lengths. If the download fails midway, the dives that came are written with
"complete": false and the exit status is 5; with --json the failure's "error"
is then a member of the same document.
)TXT";

constexpr const char* kDumpHelp = R"TXT(Usage: tidewren-cli dump --port PORT [--extended] [--delay N] [--output FILE]

Downloads the dive computer's memory and writes it as a dump file: the plain
form holds 0x1E to 0x4B and 0x53 to 0x70, the extended form (--extended) all of
0x00 to 0x70. "memory" gives every byte by address except the seven words,
which "words" gives by value (0x1E, 0x20, 0x22, 0x5C, 0x5E, 0x66, 0x68).
)TXT";

constexpr const char* kRestoreHelp = R"TXT(Usage: tidewren-cli restore --port PORT [--yes] [--delay N] [--no-verify] [--no-backup] [--json] FILE

Uploads a dump file written by dump, or a backup, in the form the file names
(a backup of chosen addresses writes those alone). First reads the dive
computer's memory and shows each byte that changes (address: old -> new);
then asks before it writes, unless --yes is given. Without --yes, standard
input must be a terminal. A dump that changes nothing is not written. Before
writing it backs up what it overwrites (see backups; --no-backup: not).
After writing it reads the memory back and fails (exit 5), naming the bytes
the dive computer did not keep, unless it holds the dump; --no-verify skips
that read.
)TXT";

constexpr const char* kBackupsHelp = R"TXT(Usage: tidewren-cli backups [--prune N] [--json]

Lists the backups that set-model, write, restore and undo made before they
wrote, newest first, one per line: its name, when (UTC), the command, the
port, the model code the dive computer held once the command had written,
and the bytes backed up. --prune N keeps the newest N and deletes the others.

The backups are kept in $XDG_DATA_HOME/tidewren/backups (by default
~/.local/share/tidewren/backups; on Windows %LOCALAPPDATA%\Tidewren\backups),
which only its owner may change; one that others could change is refused.
Each is a dump file that restore and undo can write back.
)TXT";

constexpr const char* kUndoHelp = R"TXT(Usage: tidewren-cli undo --port PORT [--yes] [--force] [--delay N] [--no-verify] [--no-backup] [--json] [BACKUP]

Writes the newest backup back, or BACKUP (a name that backups lists, or the
path of a backup file), as restore writes a dump file: it shows what changes
and asks unless --yes is given, backs up what it overwrites (so that a second
undo puts it back), and reads the memory back unless --no-verify is given.
It refuses (exit 1) a dive computer whose model code is not the one the
backup names, unless --force is given.
)TXT";

}  // namespace

std::string HelpText(Command command) {
  switch (command) {
    case Command::kPorts: return kPortsHelp;
    case Command::kDoctor: return kDoctorHelp;
    case Command::kProbe: return kProbeHelp;
    case Command::kSetModel: return kSetModelHelp;
    case Command::kRead: return kReadHelp;
    case Command::kWrite: return kWriteHelp;
    case Command::kDives: return kDivesHelp;
    case Command::kDump: return kDumpHelp;
    case Command::kRestore: return kRestoreHelp;
    case Command::kBackups: return kBackupsHelp;
    case Command::kUndo: return kUndoHelp;
    default: break;
  }
  CommandLine commandLine;
  CLI::App& app = commandLine.app();
  app.description(kToolDescription);
  app.footer(kToolFooter);
  app.formatter(std::make_shared<ToolHelp>());
  return app.help();
}

}  // namespace tidewren::cli
