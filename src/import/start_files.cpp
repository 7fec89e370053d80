/*
 * Builds the ordered list of shell start files for an import, from the folders the source names or
 * else from defaults derived from the package root. Without a home root there is no set at all,
 * while a missing fish folder only leaves the fish files out.
 */
#include "import/start_files.hpp"

#include <algorithm>
#include <system_error>

#include "adapters/fastfetch/override_check/override_check.hpp"
#include "adapters/paths.hpp"

namespace zarnwick::import {
namespace {

namespace fs = std::filesystem;
namespace fastfetch = adapters::fastfetch;
using Path = std::filesystem::path;

constexpr std::size_t kConfDFiles = 20;

}  // namespace

std::vector<Path> list_shell_start_files(const ImportSourcePaths& source, const Path& root) {
  std::optional<Path> fish = source.fish_folder;
  if (!fish) {
    if (auto config = fastfetch::import_config_root(source.package_root)) fish = *config / "fish";
  }
  std::vector<Path> candidates;
  if (fish) {
    candidates.push_back(*fish / "config.fish");
    std::vector<Path> conf_d;
    std::error_code ec;
    // A missing or unreadable conf.d sets the error code and ends the loop without throwing.
    for (fs::directory_iterator it(*fish / "conf.d", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".fish") conf_d.push_back(it->path());
    // Directory order is unspecified, so sorting comes before the cut: of 25 files the first 20 by
    // path stay, the same ones on each run.
    std::ranges::sort(conf_d);
    if (conf_d.size() > kConfDFiles) conf_d.resize(kConfDFiles);
    candidates.insert(candidates.end(), conf_d.begin(), conf_d.end());
  }
  candidates.push_back(root / ".zshrc");
  candidates.push_back(root / ".bashrc");
  if (source.package_root)
    std::erase_if(candidates, [&](const Path& p) { return !adapters::is_small_regular_file_inside(p, *source.package_root); });
  return candidates;
}

std::optional<StartFileSet> collect_import_shell_start_files(const ImportSourcePaths& source) {
  std::optional<Path> root = source.home_root ? source.home_root : fastfetch::import_home_root(source.package_root);
  if (!root) return std::nullopt;
  return StartFileSet{*root, list_shell_start_files(source, *root)};
}

}  // namespace zarnwick::import
