#include "adapters/fastfetch/generate.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "adapters/fastfetch/keytext.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

std::optional<std::int64_t> as_i64(const jsonc::Node* value) {
  if (!value) return std::nullopt;
  auto text = value->number_text();
  if (!text) return std::nullopt;
  std::string_view t = *text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  std::int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

jsonc::Node* object_at_key(jsonc::Node& object, std::string_view key) {
  jsonc::Node* value = object.get(key);
  if (!value) return object.append(key, jsonc::Json::object());
  return value->is_object() ? value : nullptr;
}

void set_or_remove_string(jsonc::Node& object, std::string_view key, std::optional<std::string_view> text) {
  if (!text) {
    object.remove(key);
    return;
  }
  if (jsonc_as_string(object.get(key)) == *text) return;
  object.set(key, jsonc::Json(std::string(*text)));
}

void set_or_remove_number(jsonc::Node& object, std::string_view key, std::optional<std::uint64_t> number) {
  if (!number) {
    object.remove(key);
    return;
  }
  if (jsonc_as_u64(object.get(key)) == *number) return;
  object.set(key, jsonc::Json(*number));
}

void set_integer(jsonc::Node& object, std::string_view key, std::int64_t number) {
  if (as_i64(object.get(key)) == number) return;
  object.set(key, jsonc::Json(number));
}

void set_flag(jsonc::Node& object, std::string_view key, bool value) {
  const jsonc::Node* current = object.get(key);
  bool is_true = current && current->bool_value() == true;
  if (value) {
    if (!is_true) object.set(key, jsonc::Json(true));
  } else if (is_true) {
    object.remove(key);
  }
}

void remove_key_path(jsonc::Node& root, std::span<const std::string_view> path) {
  if (path.empty()) return;
  std::vector<jsonc::Node*> chain{&root};
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    jsonc::Node* next = jsonc_as_object(chain.back()->get(path[i]));
    if (!next) return;
    chain.push_back(next);
  }
  if (!chain.back()->remove(path.back())) return;
  for (std::size_t i = chain.size() - 1; i > 0 && chain[i]->size() == 0; --i) chain[i - 1]->remove(path[i - 1]);
}

void remove_key_path(jsonc::Node& root, std::initializer_list<std::string_view> path) {
  remove_key_path(root, std::span<const std::string_view>(path.begin(), path.size()));
}

}  // namespace zarnwick::adapters::fastfetch
