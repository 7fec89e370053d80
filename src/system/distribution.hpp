#pragma once
// The distribution from its os-release file, and the package managers on PATH.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "system/system_info.hpp"

namespace zarnwick::system {

// The os-release files in the order they are tried.
std::span<const std::filesystem::path> os_release_files();

// One file's text; none when it holds no key=value pair at all.
std::optional<DistributionInfo> parse_os_release(std::string_view text);
// The first usable file of `files` (missing, unreadable and non-UTF-8 files are skipped).
std::optional<DistributionInfo> read_os_release_from(std::span<const std::filesystem::path> files);
std::optional<DistributionInfo> read_os_release();

DistributionFamily distribution_family(std::string_view id, const std::vector<std::string>& id_like);

// The programs looked for, in order, and the kind each stands for.
struct PackageManagerProgram {
  std::string_view program;
  PackageManagerKind kind;
};
std::span<const PackageManagerProgram> package_manager_programs();

// The preferred kind among those found: the family's own when found, else the first found.
std::optional<PackageManagerKind> primary_package_manager(std::optional<DistributionFamily> family,
                                                          const std::vector<PackageManagerKind>& available);
PackageManagerInfo detect_package_managers(std::optional<DistributionFamily> family);

}  // namespace zarnwick::system
