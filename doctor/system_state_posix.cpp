#include "doctor/system_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "ports/sysfs.h"

namespace tidewren::doctor {

namespace fs = std::filesystem;

namespace {

// Udev rules files are some hundred kilobytes at most; sysfs attributes and
// a process's name far less.
constexpr std::size_t kMaxRulesFile = 4 << 20;
constexpr std::size_t kMaxAttribute = 4096;

constexpr const char* kUsrLibRules = "/usr/lib/udev/rules.d";
constexpr const char* kEtcRules = "/etc/udev/rules.d";

// The whole of a regular file no longer than `limit`. Opened without
// blocking, so that a FIFO in its place cannot stall the doctor.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string buffer(limit + 1, '\0');
    std::size_t size = 0;
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got == 0 && size <= limit) text = buffer.substr(0, size);
        break;
      }
      size += static_cast<std::size_t>(got);
      if (size > limit) break;
    }
  }
  ::close(fd);
  return text;
}

// The first line of a small file, "" when it cannot be read.
std::string FirstLine(const std::string& path) {
  const std::string text = ReadSmallFile(path, kMaxAttribute).value_or("");
  return text.substr(0, text.find('\n'));
}

std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A link to /dev/null, or an empty file: how udev masks a rules file.
bool Masks(const std::string& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec)) && fs::read_symlink(path, ec) == "/dev/null") return true;
  const std::optional<std::string> text = ReadSmallFile(path, kMaxRulesFile);
  return text.has_value() && text->find_first_not_of(" \t\r\n") == std::string::npos;
}

// Whether a terminal hangs below the interface: "ttyUSB0" (a USB serial
// driver's port) or "tty" (the folder of an ACM modem's).
bool HasTerminal(const std::string& interface) {
  for (const std::string& name : EntryNames(interface)) {
    if (name.rfind("tty", 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::string InRoot(const std::string& root, const std::string& top, const std::string& path) {
  if (path == top) return root;
  if (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == '/') {
    return root + path.substr(top.size());
  }
  return path;
}

std::vector<long> ProcessesNamed(const std::string& proc, const std::string& name) {
  std::vector<long> pids;
  for (const std::string& entry : EntryNames(proc)) {
    if (IsDigits(entry) && entry.size() <= 10 && FirstLine(proc + "/" + entry + "/comm") == name) {
      pids.push_back(std::stol(entry));
    }
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

bool UnitRunning(const std::string& run, const std::string& unit) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(run + "/systemd/units/invocation:" + unit, ec));
}

bool ModuleLoaded(const std::string& sys, const std::string& name) {
  std::error_code ec;
  return !name.empty() && name.find('/') == std::string::npos && fs::is_directory(sys + "/module/" + name, ec);
}

RulesFiles FindRulesFiles(const SystemRoots& roots, const std::string& word) {
  // By name, /etc's over /usr/lib's: the path as the system names it, and where it lies here.
  std::map<std::string, std::pair<std::string, std::string>> byName;
  const std::pair<const char*, std::string> folders[] = {
      {kUsrLibRules, InRoot(roots.usrLib, "/usr/lib", kUsrLibRules)},
      {kEtcRules, InRoot(roots.etc, "/etc", kEtcRules)},
  };
  for (const auto& [shown, here] : folders) {
    for (const std::string& name : EntryNames(here)) {
      if (name.find(word) == std::string::npos || name.size() < 6 || name.substr(name.size() - 6) != ".rules") continue;
      byName[name] = {std::string(shown) + "/" + name, here + "/" + name};
    }
  }
  RulesFiles files;
  for (const auto& [name, paths] : byName) {
    if (Masks(paths.second)) {
      files.masked.push_back(paths.first);
    } else if (std::optional<std::string> text = ReadSmallFile(paths.second, kMaxRulesFile)) {
      files.inForce.push_back({paths.first, std::move(*text)});
    }
  }
  return files;
}

std::vector<UsbDevice> UsbDevices(const std::string& sys) {
  const std::string folder = sys + "/bus/usb/devices";
  const std::vector<std::string> names = EntryNames(folder);
  std::vector<UsbDevice> devices;
  for (const std::string& name : names) {
    if (name.find(':') != std::string::npos || name.rfind("usb", 0) == 0) continue;  // an interface, a root hub
    UsbDevice device;
    device.name = name;
    const std::string path = folder + "/" + name;
    device.vendorId = FirstLine(path + "/idVendor");
    device.productId = FirstLine(path + "/idProduct");
    device.product = FirstLine(path + "/product");
    for (const std::string& interface : names) {
      if (interface.rfind(name + ":", 0) != 0) continue;
      const std::string interfacePath = folder + "/" + interface;
      if (std::string driver = ports::BoundDriver(interfacePath); !driver.empty()) device.interfaceDrivers.push_back(driver);
      device.hasTerminal = device.hasTerminal || HasTerminal(interfacePath);
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace tidewren::doctor
