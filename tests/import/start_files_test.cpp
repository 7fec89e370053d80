// The shell start files an import inspects: the user's own fish, zsh and bash files, or inside a
// package only its small regular files.
#include "import/start_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapters/fastfetch/override_check/override_check.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::import {
namespace {
namespace fs = std::filesystem;
using Path = std::filesystem::path;

TEST(ShellStartFiles, OwnFoldersAndPackageRule) {
  test::TempHome home;
  const Path h = home.home();
  home.write(".config/fish/config.fish", "");
  // Two digits make name order equal number order, so 00 to 19 are the twenty that are kept and 20
  // to 24 fall away.
  for (int i = 0; i < 25; ++i) home.write(fmt::format(".config/fish/conf.d/{:02}.fish", i), "");
  // Neither name may count: the ending has to be exactly .fish, in lower case and at the very end.
  home.write(".config/fish/conf.d/notes.fish.bak", "");
  home.write(".config/fish/conf.d/upper.FISH", "");
  auto own = collect_import_shell_start_files({});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->root, h);
  // 1 + 20 + 2 = 23. The last two were not created here and are listed all the same.
  ASSERT_EQ(own->paths.size(), 23u) << "config.fish, 20 of conf.d, .zshrc, .bashrc";
  EXPECT_EQ(own->paths.front(), home.config() / "fish/config.fish");
  EXPECT_EQ(own->paths[1], home.config() / "fish/conf.d/00.fish");
  EXPECT_EQ(own->paths[20], home.config() / "fish/conf.d/19.fish");
  EXPECT_EQ(own->paths[21], h / ".zshrc") << "the user's own candidates are kept even when missing";
  EXPECT_EQ(own->paths[22], h / ".bashrc");

  // An unpacked package: only what it names, only small regular files inside it.
  const Path pkg = home.root() / "pkg";
  // The package holds one good file, one link to it and one file a single byte over 1 MiB.
  fs::create_directories(pkg / "home" / "fish");
  std::ofstream(pkg / "home/.bashrc") << "fastfetch -l x\n";
  fs::create_symlink(pkg / "home/.bashrc", pkg / "home/.zshrc");
  std::ofstream(pkg / "home/fish/config.fish") << std::string(1024 * 1024 + 1, '#');
  EXPECT_FALSE(collect_import_shell_start_files({.package_root = pkg})) << "no home root inside a package";
  auto inside = collect_import_shell_start_files({.fish_folder = pkg / "home/fish", .home_root = pkg / "home", .package_root = pkg});
  ASSERT_TRUE(inside);
  // The link and the oversized config.fish drop out silently; the call itself still succeeds.
  EXPECT_EQ(inside->paths, std::vector<Path>{pkg / "home/.bashrc"});
  // A home root outside the package is no error. The result is present, with an empty path list.
  auto escaping = collect_import_shell_start_files({.home_root = h, .package_root = pkg});
  ASSERT_TRUE(escaping);
  // Now a real, small .bashrc exists there, so the empty list below is due to its place and not to
  // a missing file.
  home.write(".bashrc", "x\n");
  EXPECT_TRUE(collect_import_shell_start_files({.home_root = h, .package_root = pkg})->paths.empty())
      << "files outside the package are never taken";
  EXPECT_EQ(adapters::fastfetch::import_home_root(std::nullopt), h);
  EXPECT_EQ(adapters::fastfetch::import_config_root(std::nullopt), home.config());
  // Inside a package the config root is absent and does not fall back to the user's own folder.
  EXPECT_EQ(adapters::fastfetch::import_config_root(pkg), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::import
