/*
 * Typed lookups in the draft's map of extra keys. flag, text and boolean go through find and treat
 * a value of the wrong JSON type like a missing key, while read_string_map_value reports it as an
 * error.
 */
#include "workbench/live/markers.hpp"

namespace zarnwick::workbench::live::markers {

// The pointer refers into the map itself, so it must not outlive the map or the entry.
const Json* find(const ExtraMap& extra, std::string_view key) {
  auto it = extra.find(std::string(key));
  return it == extra.end() ? nullptr : &it->second;
}

bool flag(const ExtraMap& extra, std::string_view key) {
  const Json* v = find(extra, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::optional<std::string> text(const ExtraMap& extra, std::string_view key) {
  const Json* v = find(extra, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// Unlike flag, this keeps an explicit false apart from an absent marker.
std::optional<bool> boolean(const ExtraMap& extra, std::string_view key) {
  const Json* v = find(extra, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

platform::json::Read<std::map<std::string, std::string>> read_string_map_value(const Json& value) {
  if (!value.is_object()) return std::unexpected(platform::json::invalid_type(value, "a map"));
  std::map<std::string, std::string> out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!it.value().is_string()) return std::unexpected(platform::json::invalid_type(it.value(), "a string"));
    out[it.key()] = it.value().get<std::string>();
  }
  return out;
}

}  // namespace zarnwick::workbench::live::markers
