#pragma once
// The four Nerd Fonts the program can name a package for, and the install hints the page shows.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/handler.hpp"
#include "system/system_info.hpp"

namespace zarnwick::packages {

struct NerdFontRow {
  std::string_view key;
  std::string_view name;
  std::string_view prefix;   // of the base name / lower-cased family
  std::string_view package;  // pacman's package
};
inline constexpr std::array<NerdFontRow, 4> kNerdFontRows = {{
    {"jetbrains-mono", "JetBrains Mono Nerd Font", "jetbrainsmono", "ttf-jetbrains-mono-nerd"},
    {"firacode", "Fira Code Nerd Font", "firacode", "ttf-firacode-nerd"},
    {"hack", "Hack Nerd Font", "hack", "ttf-hack-nerd"},
    {"meslo", "Meslo Nerd Font", "meslo", "ttf-meslo-nerd"},
}};

// Pacman's package of the first row whose prefix begins the text; none otherwise.
std::optional<std::string> nerd_font_pacman_package(std::string_view lowered);

struct FontInstallHint {
  std::string key;
  std::string name;
  bool installed = false;
  std::optional<std::string> package;
  std::optional<std::string> command;
};
// One hint per row, in order, for these Nerd Font families and this primary package manager.
std::vector<FontInstallHint> font_install_hints(const std::vector<std::string>& nerd_families,
                                                std::optional<system::PackageManagerKind> primary);

// Never rejects.
commands::Outcome font_install_hints_cmd(const commands::Args& args);

}  // namespace zarnwick::packages
