// The table of commands: one row per command of tidewren-cli.
#include "cli/commands.h"

#include <cstdint>

#include "cli/options.h"
#include "cli/values.h"

namespace tidewren::cli {

// The handlers, each in its cmd_*.cpp.
Failure RunPorts(const Invocation& in, Console& console);
// These declarations stay outside the unnamed namespace below: inside it they would name other
// functions, local to this file, and the table would not link to the handlers. All share one
// signature because each is stored in a row's `run`.
Failure RunProbe(const Invocation& in, Console& console);
// Takes its code from in.model, which ReadModel has filled by then.
Failure RunSetModel(const Invocation& in, Console& console);
// Sizes its buffer from in.count and reads from in.address, both settled by ReadBlock.
Failure RunRead(const Invocation& in, Console& console);
// Relies on ReadBlockBytes for in.address and in.bytes; its row asks for at least two words, so
// there is at least one byte to write.
Failure RunWrite(const Invocation& in, Console& console);
Failure RunDives(const Invocation& in, Console& console);
Failure RunDump(const Invocation& in, Console& console);
// Gets only a path in in.dumpFile; the file is loaded and judged in the handler.
Failure RunRestore(const Invocation& in, Console& console);
// Its row has no port options, as it works on saved backups and not on the link.
Failure RunBackups(const Invocation& in, Console& console);
// Its backup name is optional; without one, the newest backup is meant.
Failure RunUndo(const Invocation& in, Console& console);
// The one handler whose row marks the port as optional: without a port it checks the machine only.
Failure RunDoctor(const Invocation& in, Console& console);

namespace {

// The readers of the commands' words (CommandWords::read).

Failure CheckStartAddress(const std::string& text, bool extended, std::uint16_t& address) {
  // Parsed into 32 bits and narrowed only at the end, so the window check and its message work on
  // the full value. `address` is set only on success.
  std::uint32_t value = 0;
  std::string error;
  if (!ParseAddress(text, value, error)) return UsageFailure(error);
  // Both ends belong to the window: without --extended, 0x1E and 0x70 pass, while 0x1D and 0x71
  // are refused. Only the start is held to it, so 32 bytes from 0x70 pass and run on to 0x8F.
  if (!extended && (value < kWindowFirst || value > kWindowLast)) {
    return UsageFailure("address " + HexAddress(value) + " is outside " + HexAddress(kWindowFirst) + " to " +
                        HexAddress(kWindowLast) + "; --extended reaches the whole memory");
  }
  address = static_cast<std::uint16_t>(value);
  return {};
}

// The last rule for a block, shared by ReadBlock and ReadBlockBytes, which call it once the count
// is known.
Failure CheckBlockEnd(std::uint16_t address, int count) {
  // The sum is an int, so it can't wrap at 16 bits. 16 bytes from 0xFFF0 make exactly 0x10000 and
  // pass, their last byte being at 0xFFFF; 17 bytes are refused.
  if (address + count > 0x10000) {
    return UsageFailure(std::to_string(count) + " bytes from " + HexAddress(address) +
                        " run past the end of the memory (0xFFFF)");
  }
  // An empty Failure is success: failed() is false for it, which is what the callers test.
  return {};
}

// help [COMMAND]
Failure ReadHelpTopic(const std::vector<std::string>& words, Invocation& out) {
  // Set before the word is looked at, so it holds for a bare "help" and for an unknown command
  // too.
  out.help = true;
  if (words.empty()) return {};
  // Points into the static table, so it stays valid for the whole run and nobody has to free it.
  out.helpTopic = FindCommand(words[0]);
  if (out.helpTopic == nullptr) return UsageFailure("unknown command \"" + words[0] + "\"");
  return {};
}

// vyper|gekko
Failure ReadModel(const std::vector<std::string>& words, Invocation& out) {
  std::string error;
  // words[0] is read without a check of its own: the row's minimum of one word vouches for it.
  // Changing that minimum to 0 would need a check here, and the same goes for the other readers
  // that start with words[0].
  if (!ParseModel(words[0], out.model, error)) return UsageFailure(error);
  return {};
}

// ADDRESS [COUNT]
Failure ReadBlock(const std::vector<std::string>& words, Invocation& out) {
  // Uses out.extended, so the options must be in `out` before the words are read.
  if (Failure f = CheckStartAddress(words[0], out.extended, out.address); f.failed()) return f;
  std::string error;
  // With one word, out.count keeps the value it came with, the default of 1 that the help names.
  if (words.size() == 2 && !ParseCount(words[1], out.count, error)) return UsageFailure(error);
  // Checked last, as it needs both values: "FFFF 1" passes with --extended, "FFFF 2" does not.
  return CheckBlockEnd(out.address, out.count);
}

// ADDRESS BYTE...
Failure ReadBlockBytes(const std::vector<std::string>& words, Invocation& out) {
  if (Failure f = CheckStartAddress(words[0], out.extended, out.address); f.failed()) return f;
  // Starts at 1 because words[0] is the address. Bytes are appended in the order typed, so
  // words[i] ends up in bytes[i - 1] and is meant for address + i - 1.
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::uint8_t value = 0;
    std::string error;
    // Stops at the first bad byte. Those before it are already in out.bytes, so a caller must not
    // use `out` after a failure.
    if (!ParseByte(words[i], value, error)) return UsageFailure(error);
    out.bytes.push_back(value);
  }
  // The cast can't overflow: the row allows 1 + kMaxTransfer words, the address and up to 32
  // bytes.
  return CheckBlockEnd(out.address, static_cast<int>(out.bytes.size()));
}

// FILE
Failure ReadDumpFile(const std::vector<std::string>& words, Invocation& out) {
  // Nothing is opened here, so a missing or malformed file is reported by RunRestore, when
  // LoadDump fails.
  out.dumpFile = words[0];
  return {};
}

// [BACKUP]
Failure ReadBackupName(const std::vector<std::string>& words, Invocation& out) {
  // Without a word the name is left as it was, which stands for the newest backup.
  if (!words.empty()) out.backupName = words[0];
  return {};
}

// For the commands that talk to the dive computer; each row adds its own flags with |. The ports,
// backups and help rows go without it, and doctor adds kPortOptional, since it can run without a
// port.
constexpr unsigned kPortOptions = kPortOption | kDelayOption;

// In the order the tool's help lists them; every row laid out alike.
// clang-format off
constexpr CommandEntry kCommands[] = {
    {
        .name = "ports",
        .run = RunPorts,
        .options = 0,
        .arguments = "",
        .summary = "list the serial ports (emulated ones marked)",
        .words = {},
        .description = R"TXT(Lists the serial ports of this machine, one per line: the terminals with a
hardware device behind them, and the ports of running tidewren-sim emulators,
marked "(emulated)".
)TXT",
    },
    {
        .name = "doctor",
        .run = RunDoctor,
        .options = kPortOptions | kPortOptional,
        .arguments = "",
        .summary = "check the cable's set-up (ports, access, drivers, services), with --port the link",
        .words = {},
        .description = R"TXT(Checks what stands between this user and a working cable, first without opening
any port or sending a byte: the serial ports and USB serial adapters, whether this
user may open each (owner, group, mode; a group joined but not yet in this
login), the kernel driver behind each adapter, programs that hold a port,
ModemManager and brltty (and whether udev rules keep them off the adapter),
and the running emulators. Prints one finding a line, "ok", "note" or
"problem", with the command that fixes a problem below it. Exits with 1 when
a problem stands in the way, with 0 otherwise. On Windows it lists the COM
ports with their drivers' names.

With --port (TIDEWREN_PORT does not stand in for it) it then checks the link
on that port, writing nothing to the dive computer: 10 probes (the open's
count among them) with how many were answered, got no byte, only part of an
answer or a wrong checksum; the time of each probe exchange after the open
(min / median / max, and how much over the least one takes at the delay: the
probe's bytes at 2400 baud and the pause after them); the model code the
probes read; and the plain dump read twice, whether both reads agree. It ends
with "the link is sound" or the worst problem and what to do about it.
)TXT",
    },
    {
        .name = "probe",
        .run = RunProbe,
        .options = kPortOptions,
        .arguments = "",
        .summary = "find the interface and name the model at 0x24",
        .words = {},
        .description = R"TXT(Opens the port, looks for the interface (up to four probes, about 9 s when
nothing answers), reads the model code at 0x24 and prints the model it names:
Vyper (0x0A), Gekko (0x0D), or the code in hex.
)TXT",
    },
    {
        .name = "set-model",
        .run = RunSetModel,
        .options = kPortOptions | kNoBackupOption,
        .arguments = "vyper|gekko",
        .summary = "make the dive computer a vyper (0x0A) or a gekko (0x0D)",
        .words = {1, 1, ReadModel},
        .description = R"TXT(Writes the model code at 0x24 (vyper 0x0A, gekko 0x0D) as the window does,
with the same status texts and pauses: Beginning Procedure, Searching for
Interface, Comm Opened Successfully!, Setting Computer Type, then the write
and a read of 0x24, and Finished only when it holds the code (else exit 5).
Prints the model. Within the pause before the write it reads 0x24 and backs
it up (see backups); --no-backup skips both.
)TXT",
    },
    {
        .name = "read",
        .run = RunRead,
        .options = kPortOptions | kExtendedOption,
        .arguments = "ADDRESS [COUNT]",
        .summary = "show COUNT bytes (1 to 32, default 1) from ADDRESS",
        .words = {1, 2, ReadBlock},
        .description = R"TXT(Reads COUNT bytes (1 to 32, default 1) from the hexadecimal ADDRESS and shows
them as a hex dump. Without --extended the start address must lie in 0x1E to
0x70.
)TXT",
    },
    {
        .name = "write",
        .run = RunWrite,
        .options = kPortOptions | kExtendedOption | kNoVerifyOption | kNoBackupOption,
        .arguments = "ADDRESS BYTE...",
        .summary = "write 1 to 32 bytes from ADDRESS on",
        .words = {2, 1 + kMaxTransfer, ReadBlockBytes},
        .description = R"TXT(Writes 1 to 32 hexadecimal bytes from the hexadecimal ADDRESS on, then reads
them back and fails (exit 5) unless the dive computer holds them; --no-verify
skips that read. Before the write it reads the bytes it is about to
overwrite (and the model code at 0x24, unless they take it in) and backs them
up (see backups); --no-backup skips both. Without --extended the start
address must lie in 0x1E to 0x70. Prints nothing unless --json is given.
)TXT",
    },
    {
        .name = "dives",
        .run = RunDives,
        .options = kPortOptions | kOutputOption,
        .arguments = "",
        .summary = "download the logged dives as JSON",
        .words = {},
        .description = R"TXT(Downloads every logged dive and writes them as JSON: "complete", "count" and
"dives", each dive with its header, profile and trailer in hex and their
lengths. If the download fails midway, the dives that came are written with
"complete": false and the exit status is 5; with --json the failure's "error"
is then a member of the same document.
)TXT",
    },
    {
        .name = "dump",
        .run = RunDump,
        .options = kPortOptions | kExtendedOption | kOutputOption,
        .arguments = "",
        .summary = "download 0x1E-0x4B and 0x53-0x70 as a dump file (JSON)",
        .words = {},
        .description = R"TXT(Downloads the dive computer's memory and writes it as a dump file: the plain
form holds 0x1E to 0x4B and 0x53 to 0x70, the extended form (--extended) all of
0x00 to 0x70. "memory" gives every byte by address except the seven words,
which "words" gives by value (0x1E, 0x20, 0x22, 0x5C, 0x5E, 0x66, 0x68).
)TXT",
    },
    {
        .name = "restore",
        .run = RunRestore,
        .options = kPortOptions | kYesOption | kNoVerifyOption | kNoBackupOption,
        .arguments = "FILE",
        .summary = "upload a dump file, after showing what changes",
        .words = {1, 1, ReadDumpFile},
        .description = R"TXT(Uploads a dump file written by dump, or a backup, in the form the file names
(a backup of chosen addresses writes those alone). First reads the dive
computer's memory and shows each byte that changes (address: old -> new);
then asks before it writes, unless --yes is given. Without --yes, standard
input must be a terminal. Only the bytes that change are written, in the
fewest writes of up to 32 consecutive addresses of the file; a dump that
changes nothing is not written. Before writing it backs up what it
overwrites (see backups; --no-backup: not). After writing it reads those
bytes back and fails (exit 5), naming the bytes the dive computer did not
keep, unless it holds the dump; --no-verify skips that read.
)TXT",
    },
    {
        .name = "backups",
        .run = RunBackups,
        .options = kPruneOption,
        .arguments = "",
        .summary = "list the backups made before each write, newest first",
        .words = {},
        .description = R"TXT(Lists the backups that set-model, write, restore and undo made before they
wrote, newest first, one per line: its name, when (UTC), the command, the
port, the model code the dive computer held once the command had written,
and the bytes backed up. --prune N keeps the newest N and deletes the others.

The backups are kept in $XDG_DATA_HOME/tidewren/backups (by default
~/.local/share/tidewren/backups; on Windows %LOCALAPPDATA%\Tidewren\backups),
which only its owner may change; one that others could change is refused.
Each is a dump file that restore and undo can write back.
)TXT",
    },
    {
        .name = "undo",
        .run = RunUndo,
        .options = kPortOptions | kYesOption | kNoVerifyOption | kNoBackupOption | kForceOption,
        .arguments = "[BACKUP]",
        .summary = "write the newest backup (or BACKUP) back",
        .words = {0, 1, ReadBackupName},
        .description = R"TXT(Writes the newest backup back, or BACKUP (a name that backups lists, or the
path of a backup file), as restore writes a dump file: it shows what changes
and asks unless --yes is given, backs up what it overwrites (so that a second
undo puts it back), and reads the memory back unless --no-verify is given.
It refuses (exit 1) a dive computer whose model code is not the one the
backup names, unless --force is given.
)TXT",
    },
    {
        .name = "help",
        .run = nullptr,
        .options = 0,
        .arguments = "[COMMAND]",
        .summary = "show this text, or a command's",
        .words = {0, 1, ReadHelpTopic},
        .description = nullptr,
    },
};
// clang-format on

}  // namespace

// A view of the static array, not a copy, so it and pointers to its rows stay valid throughout.
// Code that walks it must allow for the help row, whose `run` and `description` are null: calling
// the one or printing the other unchecked would crash.
std::span<const CommandEntry> CommandTable() { return kCommands; }

// Serves ReadHelpTopic above and any caller that turns a typed word into a command. A walk from
// the first row is enough for a table this short, and two rows of the same name would leave the
// second out of reach.
const CommandEntry* FindCommand(std::string_view name) {
  for (const CommandEntry& entry : kCommands) {
    // Compares the characters, whole and with case: "read" is found, "Read" and "rea" are not, so
    // there are no abbreviations. `entry` is a reference, so the address is that of the row itself
    // and not of a loop copy.
    if (name == entry.name) return &entry;
  }
  // An unknown name is no error here; the caller must test for null and word its own message, as
  // ReadHelpTopic does.
  return nullptr;
}

}  // namespace tidewren::cli
