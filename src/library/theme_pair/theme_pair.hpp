#pragma once
// The light/dark pair: one saved design for light and one for dark mode, stored in
// "theme_pair.json", the desktop's colour scheme as KDE or GNOME report it, and loading either
// design into a terminal's draft. Nothing here applies anything or switches by itself.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/handler.hpp"

namespace zarnwick::library::theme_pair {

struct StoredPair {
  std::optional<std::string> light_design_id;
  std::optional<std::string> dark_design_id;
  bool follow_system = false;
  bool operator==(const StoredPair&) const = default;
};

// The data folder + "theme_pair.json"; a failure as English display text.
std::expected<std::filesystem::path, std::string> theme_pair_path();
// The stored pair (empty when the file is missing), or the bilingual failure text.
std::expected<StoredPair, std::string> load_theme_pair(const std::filesystem::path& path);
// The pretty text of the file, no line feed at the end.
std::string theme_pair_file_text(const StoredPair& pair);

// "light", "dark" or "unknown"; never fails.
std::string kde_color_scheme();
std::string gnome_color_scheme();
// Asks the desktop named by XDG_CURRENT_DESKTOP first, the other one when it does not know.
std::string detect_system_color_scheme();

commands::Json build_theme_pair_reply(const StoredPair& pair, std::string_view scheme);

commands::Outcome v2_get_theme_pair(const commands::Args& args);
commands::Outcome v2_save_theme_pair(const commands::Args& args);
commands::Outcome v2_switch_theme_pair(const commands::Args& args);

}  // namespace zarnwick::library::theme_pair
