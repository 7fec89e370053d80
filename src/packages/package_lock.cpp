#include "packages/package_lock.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "lib/paths.hpp"
#include "packages/apt_backend.hpp"
#include "packages/dnf_backend.hpp"
#include "packages/pacman_backend.hpp"
#include "system/scan.hpp"

namespace zarnwick::packages {

struct PackageLockAccess {
  static PackageLockGuard make(std::unique_lock<std::mutex> held, int fd) { return {std::move(held), fd}; }
};

namespace {

using lib::lang_text;

std::mutex& package_mutex() {
  static std::mutex m;
  return m;
}

std::string data_folder_unknown(const lib::AppError& e) {
  return fmt::format(fmt::runtime(lang_text("Der Datenordner von Zarnwick ist nicht bekannt: {}",
                                            "Zarnwick's data folder is not known: {}")),
                     lib::describe_app_error(e));
}

std::string lock_file_failed(std::string_view why) {
  return fmt::format(fmt::runtime(lang_text("Sperrdatei nicht anlegbar: {}", "Could not create the lock file: {}")), why);
}

}  // namespace

PackageLockGuard::~PackageLockGuard() {
  if (held_.owns_lock()) held_.unlock();
  if (fd_ >= 0) ::close(fd_);
}

MessageResult<PackageLockGuard> acquire_package_lock(const PackageLockWait& wait) {
  auto folder = lib::app_data_dir();
  if (!folder) return std::unexpected(data_folder_unknown(folder.error()));
  std::unique_lock held(package_mutex());
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return std::unexpected(lock_file_failed(ec.message()));
  // Never truncated or written; O_NOFOLLOW: a link planted there is refused, not followed.
  const auto file = *folder / kPackageLockFile;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(lock_file_failed(std::strerror(errno)));
  const auto start = std::chrono::steady_clock::now();
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (waited.count() > wait.give_up_after_seconds) {
      ::close(fd);
      return std::unexpected(lang_text(
          "Ein anderes Zarnwick-Fenster installiert oder entfernt gerade ein Paket. Bitte warte, bis es fertig ist.",
          "Another Zarnwick window is installing or removing a package. Please wait until it is done."));
    }
    std::this_thread::sleep_for(wait.poll);
  }
  return PackageLockAccess::make(std::move(held), fd);
}

MessageResult<void> ensure_data_folder_known() {
  auto folder = lib::app_data_dir();
  if (!folder) return std::unexpected(data_folder_unknown(folder.error()));
  return {};
}

MessageResult<void> ensure_in_catalog(const std::vector<std::string>& allowed, std::string_view name) {
  for (const auto& a : allowed)
    if (a == name) return {};
  return std::unexpected(fmt::format(
      fmt::runtime(lang_text("Das Paket '{}' gehört nicht zum Katalog von Zarnwick und wird nicht installiert oder "
                             "entfernt.",
                             "The package '{}' is not in Zarnwick's catalog and will not be installed or removed.")),
      name));
}

std::filesystem::path package_store_path() {
  auto folder = lib::app_data_dir();
  return (folder ? *folder : std::filesystem::path(kUnknownDataFolder)) / "installed_packages.json";
}

PackageBackendHandle select_package_backend(const system::SystemInfo& info, const BackendEnvironment& environment) {
  using K = system::PackageManagerKind;
  PackageBackendHandle handle;
  handle.store_path = package_store_path();
  handle.runner = std::make_shared<privilege::PkexecRunner>(privilege::PrivilegedRunSettings{.folders = environment.folders});
  auto pacman = std::make_shared<PacmanBackend>(handle.store_path, environment);
  auto dnf = std::make_shared<DnfBackend>(handle.store_path, environment);
  auto apt = std::make_shared<AptBackend>(handle.store_path, environment);
  if (info.package_manager && info.package_manager->primary) {
    switch (const auto kind = *info.package_manager->primary) {
      case K::Pacman: handle.backend = pacman; break;
      case K::Dnf: handle.backend = dnf; break;
      case K::Apt: handle.backend = apt; break;
      default: handle.backend = std::make_shared<UnsupportedBackend>(kind); break;
    }
    return handle;
  }
  for (const std::shared_ptr<const PackageBackend>& b : {std::shared_ptr<const PackageBackend>(pacman),
                                                         std::shared_ptr<const PackageBackend>(dnf),
                                                         std::shared_ptr<const PackageBackend>(apt)})
    if (b->is_available(info)) {
      handle.backend = b;
      return handle;
    }
  handle.backend = std::make_shared<UnsupportedBackend>(std::nullopt);
  return handle;
}

PackageBackendHandle backend_for_system(const BackendEnvironment& environment) {
  return select_package_backend(system::scan_system(), environment);
}

}  // namespace zarnwick::packages
