#pragma once
// One package change per machine at a time: a mutex for the threads of this process, then an
// exclusive flock on packages.lock in the data folder for the other windows. And the choice of
// the package backend for the system at hand.
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "packages/backend.hpp"
#include "packages/managed_backend.hpp"
#include "privilege/runner.hpp"
#include "system/system_info.hpp"

namespace zarnwick::packages {

inline constexpr std::string_view kPackageLockFile = "packages.lock";
// Where the record lives when the data folder is unknown: a path that can never be created.
inline constexpr std::string_view kUnknownDataFolder = "/dev/null/zarnwick";

// A ready message in the language of the moment it was built.
template <class T>
using MessageResult = std::expected<T, std::string>;

// Holds the process-wide package mutex and the open, flocked lock file. Ending it releases the
// mutex, then closes the descriptor (which drops the flock).
class PackageLockGuard {
 public:
  PackageLockGuard(PackageLockGuard&& other) noexcept : held_(std::move(other.held_)), fd_(other.fd_) { other.fd_ = -1; }
  PackageLockGuard& operator=(PackageLockGuard&&) = delete;
  PackageLockGuard(const PackageLockGuard&) = delete;
  ~PackageLockGuard();

 private:
  friend struct PackageLockAccess;
  PackageLockGuard(std::unique_lock<std::mutex> held, int fd) : held_(std::move(held)), fd_(fd) {}
  std::unique_lock<std::mutex> held_;
  int fd_ = -1;
};

struct PackageLockWait {
  std::chrono::milliseconds poll = std::chrono::milliseconds(100);
  // Given up once more whole seconds than this have passed.
  long give_up_after_seconds = 9;
};

MessageResult<PackageLockGuard> acquire_package_lock(const PackageLockWait& wait = {});

// "Zarnwick's data folder is not known: {}" when app_data_dir fails.
MessageResult<void> ensure_data_folder_known();

// The name must equal one of `allowed` byte for byte.
MessageResult<void> ensure_in_catalog(const std::vector<std::string>& allowed, std::string_view name);

struct PackageBackendHandle {
  std::filesystem::path store_path;
  std::shared_ptr<const PackageBackend> backend;
  std::shared_ptr<const privilege::PrivilegedRunner> runner;
};

// The data folder's installed_packages.json, or one inside kUnknownDataFolder.
std::filesystem::path package_store_path();

// The snapshot's primary manager decides; without one pacman, dnf and apt are asked in this
// order. `environment` is where the backends and pkexec look for their programs.
PackageBackendHandle select_package_backend(const system::SystemInfo& info, const BackendEnvironment& environment = {});
// The same for a fresh (or at most 30 s old) snapshot.
PackageBackendHandle backend_for_system(const BackendEnvironment& environment = {});

}  // namespace zarnwick::packages
