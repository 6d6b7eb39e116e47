// The ground of the tests in which a path is swapped while it is written to
// (POSIX, as root): a folder another user (nobody) owns inside a shared
// sticky folder that everyone may write, and a folder of the writer's beside
// it. Swap, run as that user, moves their folder away and puts a link to the
// writer's folder at its name, as they would between a check and its use.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tidewren::testing {

class SwappedFolder {
 public:
  SwappedFolder() {
    const std::string shared = dir_.File("shared");
    ready_ = !dir_.path().empty() && ::chmod(dir_.path().c_str(), 0755) == 0 &&  // the other user may reach it
             ::mkdir(shared.c_str(), 0) == 0 && ::chmod(shared.c_str(), 01777) == 0 &&
             ::mkdir(Theirs().c_str(), 0) == 0 && ::chmod(Theirs().c_str(), 0777) == 0 &&
             ::chown(Theirs().c_str(), kNobody, kNobody) == 0 && ::mkdir(Writers().c_str(), 0700) == 0;
  }

  bool ready() const { return ready_; }
  // The other user's folder, in the shared one: where the writer writes.
  std::string Theirs() const { return dir_.File("shared/d"); }
  // Where their folder is once it is swapped.
  std::string Moved() const { return Theirs() + ".old"; }
  // The writer's own folder, which the link leads to.
  std::string Writers() const { return dir_.File("writers"); }
  // A path beside them, in the writer's private folder.
  std::string File(const std::string& name) const { return dir_.File(name); }

  // "swapped", or why not.
  std::string Swap() const {
    return RunUnprivileged([this] {
             const bool done = ::rename(Theirs().c_str(), Moved().c_str()) == 0 &&
                               ::symlink(Writers().c_str(), Theirs().c_str()) == 0;
             return std::string(done ? "swapped" : std::strerror(errno));
           })
        .value_or("the other user could not act");
  }

 private:
  TempDir dir_;
  bool ready_ = false;
};

}  // namespace tidewren::testing
