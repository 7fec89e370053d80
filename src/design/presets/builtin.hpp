#pragma once
// The built-in design presets. The first (and only) one, "Zarnwick Default", is the design
// every new draft starts from.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "design/model/prompt.hpp"

namespace zarnwick::design::presets {

struct BuiltinPreset {
  std::string id;           // the design's id
  std::string name;         // the design's name
  std::string description;  // in the message language at the moment the list was built
  document::DesignModel design;
  bool operator==(const BuiltinPreset&) const = default;
};

// The preset list, the default preset first; never empty, built anew on every call.
std::vector<BuiltinPreset> builtin_presets();

// A prompt item of a preset: the module with the symbol when one is given, enabled, not bold,
// not native, no colours, no visibility rule.
model::LayoutItem preset_layout_item(std::string_view module, std::optional<std::string_view> symbol);

}  // namespace zarnwick::design::presets
