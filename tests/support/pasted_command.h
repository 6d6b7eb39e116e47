// A command printed for pasting (a doctor's fix) pasted into a shell: run
// with bash, as a user would run it, in an empty folder and with an empty
// PATH, so that every program it names reaches bash's
// command_not_found_handle, which records
// the program and its arguments instead of running anything (for `sudo tee`
// it records the lines it was given too). Whatever a crafted name smuggles
// in shows in the record, or as a file left in the folder.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace tidewren::testing {

// The record: one line per program run, "NAME <ARG> <ARG>...", and
// "stdin <LINE>" for each line `sudo tee` got; then "left FILE" for each
// file the command left in its folder; "bash failed" when bash did not end
// with status 0.
inline std::string RunPasted(const std::string& command) {
  TempDir dir;
  const std::string empty = dir.File("empty-path");
  const std::string folder = dir.File("folder");
  const std::string record = dir.File("record");
  const std::string startup = dir.File("startup.bash");
  std::filesystem::create_directory(empty);
  std::filesystem::create_directory(folder);
  WriteFileText(record, "");
  WriteFileText(startup,
                "command_not_found_handle() {\n"
                "  {\n"
                "    printf '%s' \"$1\"; shift\n"
                "    for word; do printf ' <%s>' \"$word\"; done; printf '\\n'\n"
                "    if [ \"$1\" = tee ]; then while IFS= read -r line; do printf 'stdin <%s>\\n' \"$line\"; done; fi\n"
                "  } >> \"$RECORD\"\n"
                "  return 0\n"
                "}\n");
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const std::string path = "PATH=" + empty;
    const std::string bashEnv = "BASH_ENV=" + startup;
    const std::string recordEnv = "RECORD=" + record;
    const std::string home = "HOME=" + folder;
    const char* const argv[] = {"bash", "-c", command.c_str(), nullptr};
    const char* const envp[] = {path.c_str(), bashEnv.c_str(), recordEnv.c_str(), home.c_str(), nullptr};
    ::execve("/bin/bash", const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "wait failed";
  std::string text = ReadFileText(record);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    text += "left " + entry.path().filename().string() + "\n";
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "bash failed\n";
  return text;
}

}  // namespace tidewren::testing
