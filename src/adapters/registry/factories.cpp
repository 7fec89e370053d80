// The one table that plugs the adapters in. To add one: put its factory's address in its row
// and add its module to this folder's CMakeLists.txt DEPS.
#include "adapters/registry/registry.hpp"

namespace zarnwick::adapters::registry {

const AdapterFactories& adapter_factories() {
  static const AdapterFactories factories{
      .kitty = make_kitty_adapter,
      .konsole = make_konsole_adapter,
      .alacritty = make_alacritty_adapter,
      .ghostty = make_ghostty_adapter,
      .terminator = make_terminator_adapter,
      .wezterm = make_wezterm_adapter,
      .foot = make_foot_adapter,
      .fish = make_fish_adapter,
      .bash = make_bash_adapter,
      .zsh = make_zsh_adapter,
      .starship = make_starship_adapter,
      .fastfetch = make_fastfetch_adapter,
  };
  return factories;
}

}  // namespace zarnwick::adapters::registry
