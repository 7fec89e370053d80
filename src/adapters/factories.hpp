#pragma once
// Construction data of the twelve adapters and the factory each adapter's own module defines.
//
// Plugging an adapter in: define its factory below in the adapter's module (e.g.
// src/adapters/kitty), then in src/adapters/registry/factories.cpp put the factory's address in
// its row and add the module to src/adapters/registry/CMakeLists.txt DEPS. Until then the row is
// nullptr and the registry's place for it stays empty (reported as not available).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "adapters/adapter.hpp"
#include "adapters/paths.hpp"

namespace zarnwick::adapters {

struct KittyAdapterData {
  Path folder;                            // configuration folder + "kitty"
  std::optional<Path> include_confinement;  // left unset by the registry
};
struct KonsoleAdapterData {
  Path profile_folder;  // data folder + "konsole"
  Path config_folder;   // the configuration folder itself (konsolerc)
};
struct FolderAdapterData {
  Path folder;  // configuration folder + the adapter id (alacritty, ghostty, terminator)
};
struct AlacrittyAdapterData {
  Path folder;                         // configuration folder + "alacritty"
  std::optional<std::string> version;  // from `alacritty --version`, or none
};
struct WeztermAdapterData {
  Path folder;                      // configuration folder + "wezterm"
  std::optional<Path> legacy_file;  // home + ".wezterm.lua"; unset when home is unknown
};
struct FootAdapterData {
  Path folder;                         // configuration folder + "foot"
  std::optional<std::string> version;  // from `foot --version`, or none
};
struct FishAdapterData {
  Path folder;              // configuration folder + "fish"
  bool conf_d_mode = false;  // false: the text goes into config.fish
};
struct StartFileAdapterData {
  Path start_file;  // home + ".bashrc" / ".zshrc"
};

std::shared_ptr<const TerminalAdapter> make_kitty_adapter(const KittyAdapterData& data);
std::shared_ptr<const TerminalAdapter> make_konsole_adapter(const KonsoleAdapterData& data);
std::shared_ptr<const TerminalAdapter> make_alacritty_adapter(const AlacrittyAdapterData& data);
std::shared_ptr<const TerminalAdapter> make_ghostty_adapter(const FolderAdapterData& data);
std::shared_ptr<const TerminalAdapter> make_terminator_adapter(const FolderAdapterData& data);
std::shared_ptr<const TerminalAdapter> make_wezterm_adapter(const WeztermAdapterData& data);
std::shared_ptr<const TerminalAdapter> make_foot_adapter(const FootAdapterData& data);
std::shared_ptr<const ShellAdapter> make_fish_adapter(const FishAdapterData& data);
std::shared_ptr<const ShellAdapter> make_bash_adapter(const StartFileAdapterData& data);
std::shared_ptr<const ShellAdapter> make_zsh_adapter(const StartFileAdapterData& data);
std::shared_ptr<const PromptAdapter> make_starship_adapter(const StarshipContext& context);
// The fastfetch adapter builds its own context (fastfetch_context).
std::shared_ptr<const SysinfoAdapter> make_fastfetch_adapter();

}  // namespace zarnwick::adapters
