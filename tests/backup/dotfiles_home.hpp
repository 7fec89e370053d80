#pragma once
// A home folder of Debian's shipped dotfiles as a user would have them: skel's .bashrc (linked
// in per file by GNU stow) with its alias file (CRLF, 0600), zsh's recommended .zshrc, fish's
// config.fish (0755), kitty's example kitty.conf with an included theme, and foot's foot.ini in
// a folder stow folded into one link. Callers skip when stow is missing.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "design/document/document.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup::test_support {

inline bool stow_installed() { return std::system("command -v stow >/dev/null 2>&1") == 0; }

inline void write_debian_dotfiles(test::TempHome& home) {
  namespace fs = std::filesystem;
  const fs::path h = home.home();
  const std::string bashrc = test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash"));
  const std::string zshrc = test::read_file(test::installed_sample("/etc/zsh/newuser.zshrc.recommended", "zsh-common"));
  const std::string fish = test::read_file(test::installed_sample("/etc/fish/config.fish", "fish-common"));
  const std::string foot = test::read_file(test::installed_sample("/etc/xdg/foot/foot.ini", "foot"));
  ASSERT_NE(bashrc.find("~/.bash_aliases"), std::string::npos);
  ASSERT_NE(zshrc.find("HISTFILE=~/.zsh_history"), std::string::npos);

  // Stowed: ~/.bashrc as one linked file, ~/.config/foot as a folded folder.
  home.write("dotfiles/bash/.bashrc", bashrc);
  home.write("dotfiles/foot/.config/foot/foot.ini", foot);
  fs::create_directories(h / ".config");
  ASSERT_EQ(std::system(("cd " + h.string() + " && stow -d dotfiles -t . bash foot").c_str()), 0);
  ASSERT_TRUE(fs::is_symlink(h / ".bashrc"));
  ASSERT_TRUE(fs::is_symlink(h / ".config/foot"));

  ::chmod(home.write(".bash_aliases", "alias ll='ls -l'\r\nalias la='ls -A'\r\n").c_str(), 0600);
  home.write(".zshrc", zshrc);
  home.write(".zsh_history", ": 1741357501:0;ls\n");
  ::chmod(home.write(".config/fish/config.fish", fish + "# ssh -F ~/.ssh/config\n").c_str(), 0755);
  home.write(".ssh/config", "Host *\n");
  home.write(".config/kitty/kitty.conf",
             test::read_file(test::kitty_example_conf()) + "\ninclude ~/.config/kitty/themes/dark.conf\n");
  home.write(".config/kitty/themes/dark.conf", "background #101010\n");
}

// Every entry below the home folder, links not followed, with its type, mode and sha256 or
// link target; Zarnwick's data, cache and backup folders and the folders in `skip` left out.
inline std::map<std::filesystem::path, std::string> listing(const test::TempHome& home,
                                                            const std::vector<std::filesystem::path>& skip = {}) {
  namespace fs = std::filesystem;
  std::map<fs::path, std::string> out;
  const fs::path data = lib::app_data_dir().value();
  // The program's own cache (program versions kept across starts) is its state, like its data.
  const fs::path cache = lib::app_cache_dir().value();
  const fs::path backups = home.home() / "Zarnwick-Sicherung";
  for (auto it = fs::recursive_directory_iterator(home.home()); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path p = it->path();
    if (p == data || p == cache || p == backups || std::find(skip.begin(), skip.end(), p) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    std::string v = fmt::format("{:o} ", st.st_mode);
    if (S_ISREG(st.st_mode)) v += lib::sha256_hex(test::read_file(p));
    if (S_ISLNK(st.st_mode)) v += fs::read_symlink(p).string();
    out[p] = v;
  }
  return out;
}

// Every path of `before` as it was; whatever is new may only be a folder. Returns the new
// folders, relative to the home folder.
inline std::vector<std::string> expect_listing_as_before(const test::TempHome& home,
                                                         const std::map<std::filesystem::path, std::string>& before) {
  namespace fs = std::filesystem;
  const auto now = listing(home);
  for (const auto& [path, entry] : before) {
    auto it = now.find(path);
    if (it == now.end()) {
      ADD_FAILURE() << path << " is gone";
      continue;
    }
    EXPECT_EQ(it->second, entry) << path;
  }
  std::vector<std::string> new_folders;
  for (const auto& [path, entry] : now) {
    if (before.count(path)) continue;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << "left behind: " << path;
    new_folders.push_back(path.lexically_relative(home.home()).string());
  }
  return new_folders;
}

// A kitty draft with a starship prompt, fastfetch at start and a start-up animation.
inline design::document::DesignModel kitty_draft() {
  auto d = design::document::new_empty_design("rt", "Rundreise");
  d.extra["v2_target_terminal"] = platform::json::Json("kitty");
  design::model::StarshipLayout layout;
  design::model::LayoutItem dir;
  dir.module = "directory";
  layout.lines = {{dir}};
  d.global.prompt.layout = layout;
  d.global.fastfetch.run_at_start = true;
  d.global.animation.animation_type = design::logo::AnimationType::CustomFrames;
  d.global.animation.custom_frames = {{"*  ", " * "}, {" * ", "  *"}};
  d.global.animation.frame_delay_ms = 40;
  d.global.animation.play_at_start = true;
  return d;
}

}  // namespace zarnwick::backup::test_support
