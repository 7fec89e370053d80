#pragma once
// One tool's entry of an import report.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"

namespace zarnwick::import {

enum class ComponentStatus : std::uint8_t { found, not_found, partial, failed };

// "found", "not_found", "partial", "failed".
std::string_view component_status_name(ComponentStatus status);

struct ImportComponent {
  std::string component;  // kitty, alacritty, terminal, fish, starship, fastfetch, logo, animation
  std::optional<std::string> file_path;
  ComponentStatus status = ComponentStatus::not_found;
  std::vector<std::string> extracted_features;  // in the user's language
  std::vector<std::string> unmapped_features;
  std::vector<std::string> warnings;
  bool operator==(const ImportComponent&) const = default;
};

// Members in declaration order; an absent file path is null.
platform::json::Json to_json(const ImportComponent& component);

// "{key}: {value}" for each pair, in order.
std::vector<std::string> pairs_to_key_value_texts(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace zarnwick::import
