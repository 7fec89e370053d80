#pragma once
// A realistic dotfiles package: kitty, fish, starship, fastfetch, a `toilet --gay` logo, twelve
// frames, an install.sh, and a fish line that sources a greeting script the package lacks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "system/process/process.hpp"

namespace zarnwick::test {

// Writes <parent>/dotfiles.
inline ::testing::AssertionResult write_dotfiles_package(const std::filesystem::path& parent) {
  auto art = system::process::run_captured("toilet", {"--gay", "Zw"}, {}, 65536, std::chrono::seconds(10));
  if (!art || !art->success) return ::testing::AssertionFailure() << "toilet (Debian package toilet) must be installed";
  const auto write = [&](const std::string& relative, const std::string& content) {
    const std::filesystem::path file = parent / "dotfiles" / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  };
  write("kitty/kitty.conf", "font_family JetBrains Mono\nfont_size 12\nbackground #101010\n");
  write("fish/config.fish", "set -g fish_greeting\nstarship init fish | source\nsource ~/scripts/greeting.sh\n");
  write("starship.toml", "format = \"$directory$git_branch$character\"\n");
  write("fastfetch/config.jsonc", "{\"modules\": [\"os\", \"kernel\", \"shell\"]}\n");
  write("logo.ansi", art->stdout_text);
  for (int i = 1; i <= 12; ++i) write(fmt::format("frames/frame{:02}.txt", i), fmt::format("frame {}\n", i));
  write("install.sh", "#!/bin/sh\ncp -r kitty ~/.config/\n");
  return ::testing::AssertionSuccess();
}

// The block of the script the fish start file sources, named by its place in the package.
inline const char* kMissingGreetingGuidance =
    "The file is missing at 'scripts/greeting.sh'. Please create or copy it there.";

}  // namespace zarnwick::test
