// Writing a file atomically: through the helper itself and through the two
// programs that replace files with it (tidewren-cli --output, tidewren-sim
// --save). A symlink planted beside the target must never be followed, and a
// failure must leave neither a temporary nor a changed target behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "cli/result_output.h"
#include "common/atomic_file.h"
#include "sim/memory.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace tidewren::common {
namespace {

using tidewren::testing::ReadFileText;
using tidewren::testing::TempDir;
using tidewren::testing::WriteFileText;

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string MemoryImage(const sim::Memory& memory) {
  return std::string(reinterpret_cast<const char*>(memory.Bytes().data()), memory.Bytes().size());
}

// One way of replacing a file: returns "" on success, else the error text.
struct Writer {
  const char* name;
  std::function<std::string(const std::string& path, std::string& written)> write;
};

const Writer kWriters[] = {
    {"WriteFileAtomically",
     [](const std::string& path, std::string& written) {
       written = std::string(300'000, 'x') + "end\n";
       const int error = WriteFileAtomically(path, written);
       return error == 0 ? std::string() : std::string(std::strerror(error));
     }},
    {"tidewren-cli --output",
     [](const std::string& path, std::string& written) {
       written = "{\"dives\": []}\n";
       return cli::WriteResult(path, written).message;
     }},
    {"tidewren-sim --save",
     [](const std::string& path, std::string& written) {
       const sim::Memory memory = sim::Memory::Generated(7);
       written = MemoryImage(memory);
       std::string error;
       return memory.SaveFile(path, error) ? std::string() : error;
     }},
};

TEST(AtomicFile, SymlinksPlantedAtTheOldTemporaryNamesAreNotFollowed) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    const std::string victim = dir.File("victim");
    const std::string target = dir.File("result");
    WriteFileText(victim, "the victim's own file\n");
    WriteFileText(target, "old result\n");
    // The names the CLI (".tmp-<pid>") and the emulator (".part") wrote through.
    const std::string planted[] = {target + ".tmp-" + std::to_string(::getpid()), target + ".part"};
    for (const std::string& link : planted) std::filesystem::create_symlink(victim, link);

    std::string written;
    EXPECT_EQ(writer.write(target, written), "");

    EXPECT_EQ(ReadFileText(victim), "the victim's own file\n");
    EXPECT_EQ(ReadFileText(target), written);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    for (const std::string& link : planted) {
      EXPECT_EQ(std::filesystem::read_symlink(link), victim) << link;
    }
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"victim", "result", "result.tmp-" + std::to_string(::getpid()),
                                                          "result.part"}));
  }
}

TEST(AtomicFile, ANewFileGetsThePermissionsTheUmaskGives) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const auto& c : cases) {
    TempDir dir;
    const mode_t previous = ::umask(c.umask);
    const int error = WriteFileAtomically(dir.File("out"), "text");
    ::umask(previous);
    ASSERT_EQ(error, 0) << std::strerror(error);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << "umask " << std::oct << c.umask;
  }
}

TEST(AtomicFile, AFailureReportsItsErrnoAndLeavesNothingBehind) {
  TempDir dir;
  WriteFileText(dir.File("plain"), "a file, not a directory\n");
  std::filesystem::create_directory(dir.File("directory"));
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"missing/out", ENOENT},   // no directory to create the temporary in
      {"plain/out", ENOTDIR},    // the "directory" is a file
      {"directory", EISDIR},     // the temporary is written, then cannot replace a directory
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteFileAtomically(dir.File(c.path), "text"), c.error) << c.path;
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"plain", "directory"})) << c.path;
    EXPECT_TRUE(Entries(dir.File("directory")).empty()) << c.path;
    EXPECT_EQ(ReadFileText(dir.File("plain")), "a file, not a directory\n") << c.path;
  }
}

TEST(AtomicFile, ADirectoryWithoutWritePermissionIsRefused) {
  TempDir dir;
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // Root writes anywhere: the write then runs as nobody in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    ::_exit(WriteFileAtomically(locked + "/out", "text") & 0xFF);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EACCES);
  EXPECT_TRUE(Entries(locked).empty());
}

TEST(AtomicFile, TheProgramsNameTheFileAndTheReason) {
  TempDir dir;
  const std::string path = dir.File("missing/result");
  const struct {
    const Writer& writer;
    std::string message;
  } cases[] = {
      {kWriters[1], "cannot write " + path + ": No such file or directory"},
      {kWriters[2], "cannot write memory image " + path + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string written;
    EXPECT_EQ(c.writer.write(path, written), c.message) << c.writer.name;
  }
  EXPECT_EQ(cli::WriteResult(path, "x").code, cli::ExitCode::kFailed);
  EXPECT_TRUE(Entries(dir.path()).empty());
}

}  // namespace
}  // namespace tidewren::common
