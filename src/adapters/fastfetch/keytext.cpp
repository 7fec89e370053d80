#include "adapters/fastfetch/keytext.hpp"

#include <charconv>

#include <fmt/format.h>

namespace zarnwick::adapters::fastfetch {

lib::Result<jsonc::Document> parse_fetch_config_root(std::string_view text) {
  auto doc = jsonc::parse(text);
  if (!doc) {
    return lib::Unexpected(lib::AppError::parse_error(
        fmt::format(fmt::runtime(lib::lang_text("config.jsonc ist kein gültiges JSONC: {}",
                                                "config.jsonc is not valid JSONC: {}")),
                    doc.error().text())));
  }
  if (!doc->root() || !doc->root()->is_object()) {
    return lib::Unexpected(lib::AppError::parse_error(
        lib::lang_text("config.jsonc muss ein JSON-Objekt enthalten", "config.jsonc must contain a JSON object")));
  }
  return doc;
}

std::vector<std::string> jsonc_object_keys(const jsonc::Node& object) { return object.keys(); }

const jsonc::Node* jsonc_get(const jsonc::Node& object, std::string_view name) { return object.get(name); }
jsonc::Node* jsonc_get(jsonc::Node& object, std::string_view name) { return object.get(name); }

std::optional<std::string> jsonc_as_string(const jsonc::Node* value) {
  if (!value) return std::nullopt;
  return value->string_value();
}

std::optional<std::uint64_t> jsonc_as_u64(const jsonc::Node* value) {
  if (!value) return std::nullopt;
  auto text = value->number_text();
  if (!text) return std::nullopt;
  std::string_view t = *text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
    t.remove_suffix(1);
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

const jsonc::Node* jsonc_as_object(const jsonc::Node* value) {
  return value && value->is_object() ? value : nullptr;
}
jsonc::Node* jsonc_as_object(jsonc::Node* value) { return value && value->is_object() ? value : nullptr; }

}  // namespace zarnwick::adapters::fastfetch
