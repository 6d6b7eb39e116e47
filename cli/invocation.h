// What one run of tidewren-cli is asked to do: the command, its options and
// its words, as the command line gave them once checked (cli/arguments.h).
// Each command's handler reads what it needs from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace tidewren::cli {

struct CommandEntry;  // a row of the table of commands (cli/commands.h)

struct Invocation {
  const CommandEntry* command = nullptr;  // nullptr: none given
  bool help = false;                      // --help, or help: show the help of `helpTopic`
  bool version = false;         // --version
  const CommandEntry* helpTopic = nullptr;  // --help's command, or help's COMMAND; nullptr: the tool's
  std::vector<std::string> words;           // the command's words after its name, as given
  std::string port;             // --port, else $TIDEWREN_PORT for the commands that take --port
  int delay = protocol::kDelayDefault;
  bool extended = false;
  bool json = false;
  bool quiet = false;
  bool trace = false;           // -v, --trace: the packet trace on standard error
  bool yes = false;
  bool verify = true;           // write, restore, undo: read the written bytes back (off with --no-verify)
  std::string output;           // dives, dump: the file to write instead of stdout
  std::uint8_t model = 0;       // set-model
  std::uint16_t address = 0;    // read, write
  int count = 1;                // read
  std::vector<std::uint8_t> bytes;  // write
  std::string dumpFile;         // restore
  bool backup = true;           // set-model, write, restore, undo: back up first (off with --no-backup)
  bool force = false;           // undo: even onto another model code
  int prune = -1;               // backups --prune N: how many to keep; -1 lists only
  std::string backupName;       // undo: the backup named, "" for the newest
};

}  // namespace tidewren::cli
