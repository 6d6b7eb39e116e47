// tidewren-sim: the emulated dive computer served on a pseudo-terminal, or on
// a serial device it is given.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/printable_text.h"
#include "common/standard_descriptors.h"
#include "ports/announce.h"
#include "sim/device.h"
#include "sim/tool/device_port.h"
#include "sim/tool/options.h"
#include "sim/tool/pseudo_terminal.h"
#include "sim/tool/real_time_server.h"
#include "sim/tool/sim_listener.h"

namespace {

using namespace tidewren::sim;
using tidewren::ports::Announcement;

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

// Blocks the stop signals outside the wait and returns the mask for the wait.
sigset_t TakeStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal, &action, nullptr);
    sigaddset(&stopSignals, signal);
  }
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t previous;
  // A signal that arrives while blocked stays pending until the wait lets it in. Otherwise it
  // could land between a look at g_stop and the start of the wait, which would then sleep on.
  sigprocmask(SIG_BLOCK, &stopSignals, &previous);
  // The mask is inherited from the parent process, which may have blocked these signals; left in,
  // they could not end the wait.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&previous, signal);
  return previous;
}

// One line on standard error. Messages quote paths, option values and dive
// file contents: escaped, none of them can steer the terminal.
void Say(const std::string& message) {
  std::fprintf(stderr, "tidewren-sim: %s\n", tidewren::common::PrintableText(message).c_str());
}

int Fail(const std::string& message) {
  Say(message);
  return 1;
}

std::optional<Memory> MakeMemory(const SimOptions& o, std::string& error) {
  Memory memory = Memory::Generated(o.memorySeed, o.model);
  if (!o.memoryFile.empty() && !memory.LoadFile(o.memoryFile, error)) return std::nullopt;
  // A file of more than 36 bytes also replaces the model code at 0x24. An explicit --model wins:
  // an image with 0x0A there and --model gekko gives 0x0D, and without the option 0x0A stays.
  if (o.modelGiven) memory.Set(kModelAddress, o.model);
  return memory;
}

std::optional<DiveLog> MakeDives(const SimOptions& o, std::string& error) {
  if (o.diveFile.empty()) return GenerateDiveLog(o.diveSeed, o.diveCount);
  DiveLog log;
  if (!LoadDiveLog(o.diveFile, log, error)) return std::nullopt;
  return log;
}

DeviceOptions MakeDeviceOptions(const SimOptions& o) {
  DeviceOptions d;
  d.latencyNs = Milliseconds(o.latencyMs);
  d.commandGapNs = Milliseconds(o.commandGapMs);
  d.faults = o.faults;
  return d;
}

// Points `link` at `target`, replacing an older symlink but nothing else.
bool MakeLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat st {};
  // lstat looks at the link itself, so a symlink whose target is gone is still found and replaced;
  // stat would report it missing.
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = link + " exists and is not a symlink";
      return false;
    }
    ::unlink(link.c_str());
  }
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    error = "cannot make symlink " + link + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void RemoveLinkIfOurs(const std::string& link, const std::string& target) {
  char points[PATH_MAX];
  // readlink adds no terminating null, so the text is built from the size. A link that now points
  // elsewhere, such as to another emulator's port, is left alone.
  const ssize_t size = ::readlink(link.c_str(), points, sizeof points - 1);
  if (size > 0 && std::string(points, static_cast<std::size_t>(size)) == target) ::unlink(link.c_str());
}

// Runs the device on `line` until a stop signal; prints the port's path first.
int ServeOn(HostLine& line, const std::string& portPath, const SimOptions& o, Device& device,
            const sigset_t& waitMask) {
  SimListener listener(device.memory(), o.log ? stderr : nullptr, o.save);
  device.SetListener(&listener);
  std::printf("%s\n", portPath.c_str());
  // On a pipe stdout is fully buffered: without the flush SimProcess would wait for the line until
  // its patience ran out.
  std::fflush(stdout);

  RealTimeServer server(device, line);
  std::string error;
  const bool served = server.Run(g_stop, waitMask, error);
  // The listener lives only in this function while the device belongs to the caller, so the device
  // must let go of it here.
  device.SetListener(nullptr);
  // Called even when Run failed, before that failure is reported.
  const bool saved = listener.Save();
  if (!served) return Fail(error);
  return saved ? 0 : 1;
}

int ServeDevicePort(const SimOptions& o, Device& device) {
  const sigset_t waitMask = TakeStopSignals();
  DevicePort port;
  std::string error;
  if (!port.Open(o.port, error)) return Fail(error);
  return ServeOn(port, o.port, o, device, waitMask);
}

int ServePseudoTerminal(const SimOptions& o, Device& device) {
  // Done before the terminal and the link exist, so a stop signal in between stays pending for Run
  // and the link is still removed below.
  const sigset_t waitMask = TakeStopSignals();
  PseudoTerminal pty;
  std::string error;
  if (!pty.Open(error)) return Fail(error);
  // Neither the watch nor the announcement is needed to serve, so their failures are only
  // reported; a requested link that cannot be made ends the run.
  if (!pty.WatchHosts(error)) {
    Say("port not watched (a killed host's exclusive mode stays): " + error);
  }
  if (!o.link.empty() && !MakeLink(o.link, pty.SlavePath(), error)) return Fail(error);
  Announcement announcement;
  if (o.announce && !announcement.Publish(pty.SlavePath(), o.link, error)) {
    Say("port not announced: " + error);
  }
  const int status = ServeOn(pty, pty.SlavePath(), o, device, waitMask);
  if (!o.link.empty()) RemoveLinkIfOurs(o.link, pty.SlavePath());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  tidewren::common::OpenStandardDescriptors();
  SimOptions options;
  std::string error;
  // Status 2 means a bad command line, 1 a failure later on.
  if (!ParseOptions(argc, argv, options, error)) {
    Say(error);
    std::fputs("Try 'tidewren-sim --help'.\n", stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  // Memory and dives are loaded before a port is opened, so a bad file ends the run before any
  // path is printed.
  auto memory = MakeMemory(options, error);
  if (!memory) return Fail(error);
  auto dives = MakeDives(options, error);
  if (!dives) return Fail(error);
  Device device(std::move(*memory), std::move(*dives), MakeDeviceOptions(options));
  return options.port.empty() ? ServePseudoTerminal(options, device) : ServeDevicePort(options, device);
}
