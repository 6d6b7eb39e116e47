/*
 * Holds the one table of options and looks entries up by name. Each row ties an option's names and
 * help text to the CommandLineValues member that receives it, through a member pointer: a row with
 * a value name fills a string, a row without one sets a flag, and the other pointer stays null.
 * The third-last column before those pointers is a CommandOption bit, or 0 for an option that
 * every command takes.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>

namespace tidewren::cli {

namespace {

using Values = CommandLineValues;

// In the order the help lists them.
const std::array<OptionEntry, 14> kOptions{{
    {'p', "port", "PORT", kPortOption,
     "the serial port of the interface cable, such as /dev/ttyUSB0;\n"
     "auto: the one USB serial adapter (or emulator) there is\n"
     "(default: the TIDEWREN_PORT environment variable)",
     &Values::port, nullptr},
    {'d', "delay", "N", kDelayOption,
     "communication delay, 1 to 12 (default 6): the pause after\n"
     "each packet is N x 5 + 30 ms",
     &Values::delay, nullptr},
    {'x', "extended", nullptr, kExtendedOption,
     "read, write: reach every address, not only 0x1E to 0x70;\n"
     "dump: the extended form, memory 0x00 to 0x70",
     nullptr, &Values::extended},
    {'o', "output", "FILE", kOutputOption, "dives, dump: write to FILE instead of standard output", &Values::output,
     nullptr},
    {'y', "yes", nullptr, kYesOption, "restore, undo: write without asking", nullptr, &Values::yes},
    {0, "no-verify", nullptr, kNoVerifyOption,
     "write, restore, undo: do not read the written bytes back to\n"
     "check that the dive computer kept them",
     nullptr, &Values::noVerify},
    {0, "no-backup", nullptr, kNoBackupOption,
     "set-model, write, restore, undo: do not back up the bytes\n"
     "about to be written",
     nullptr, &Values::noBackup},
    {0, "force", nullptr, kForceOption, "undo: write the backup even if the model code differs", nullptr,
     &Values::force},
    {0, "prune", "N", kPruneOption, "backups: keep the newest N backups, delete the others", &Values::prune, nullptr},
    {0, "json", nullptr, 0,
     "results as JSON, and a failure too: standard output then\n"
     "holds one document, with the error as its member \"error\"",
     nullptr, &Values::json},
    {'q', "quiet", nullptr, 0, "no status texts and no progress bar", nullptr, &Values::quiet},
    {'v', "trace", nullptr, 0, "trace every packet on standard error (as TIDEWREN_TRACE=1)", nullptr, &Values::trace},
    {'h', "help", nullptr, 0, "show help (after a command: that command's)", nullptr, &Values::help},
    {'V', "version", nullptr, 0, "show the version", nullptr, &Values::version},
}};

}  // namespace

// The span and the pointers FindOption returns refer to the constant table itself, so they stay
// valid while the program runs and callers free nothing.
std::span<const OptionEntry> OptionTable() { return kOptions; }

const OptionEntry* FindOption(std::string_view name) {
  // Strips the leading dashes only: "--no-verify" becomes "no-verify". For a name of dashes alone
  // find_first_not_of returns npos, which min cuts to the length; the name ends up empty and
  // matches no entry.
  name.remove_prefix(std::min(name.find_first_not_of('-'), name.size()));
  for (const OptionEntry& entry : kOptions) {
    // The length is tested before name[0] is read, so an empty name is never indexed, and "port"
    // cannot match by its first letter.
    if (name == entry.longName || (name.size() == 1 && name[0] == entry.shortName)) return &entry;
  }
  return nullptr;
}

}  // namespace tidewren::cli
