// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Made with std::filesystem under a
// random name, retried while the name is taken, so that it builds and works
// on Windows as on POSIX systems; only its owner may enter it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace tidewren::testing {

class TempDir {
 public:
  TempDir() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::mt19937_64 names(Seed());
    for (int attempt = 0; attempt < kAttempts && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("tidewren-test-" + std::to_string(names()));
      // False without an error when the name is taken: another name is tried.
      if (std::filesystem::create_directory(candidate, error)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
        path_ = candidate.string();
      }
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's path; empty when none could be made.
  const std::string& path() const { return path_; }
  // The path of `name` in the directory.
  std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  static constexpr int kAttempts = 100;

  // Some random library implementations are deterministic; the clock makes
  // each run's names differ all the same.
  static std::uint64_t Seed() {
    std::random_device device;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (static_cast<std::uint64_t>(device()) << 32 ^ device()) ^ ticks;
  }

  std::string path_;
};

}  // namespace tidewren::testing
