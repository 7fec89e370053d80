/*
 * Turns the entries of an import report into JSON and plain text lines, with status values written
 * as fixed words.
 */
#include "import/component.hpp"

#include <fmt/format.h>

namespace zarnwick::import {

std::string_view component_status_name(ComponentStatus status) {
  switch (status) {
    case ComponentStatus::found: return "found";
    case ComponentStatus::not_found: return "not_found";
    case ComponentStatus::partial: return "partial";
    case ComponentStatus::failed: return "failed";
  }
  // Reached only by a value outside the four enumerators, for example from a cast. The switch has
  // no default, so compilers can warn about a new enumerator.
  return "failed";
}

platform::json::Json to_json(const ImportComponent& c) {
  platform::json::Json j = platform::json::Json::object();
  j["component"] = c.component;
  j["file_path"] = c.file_path ? platform::json::Json(*c.file_path) : platform::json::Json(nullptr);
  j["status"] = component_status_name(c.status);
  j["extracted_features"] = c.extracted_features;
  j["unmapped_features"] = c.unmapped_features;
  j["warnings"] = c.warnings;
  return j;
}

std::vector<std::string> pairs_to_key_value_texts(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> out;
  out.reserve(pairs.size());
  // The pair ("font", "Hack") becomes "font: Hack"; repeated keys each keep their own line.
  for (const auto& [key, value] : pairs) out.push_back(fmt::format("{}: {}", key, value));
  return out;
}

}  // namespace zarnwick::import
