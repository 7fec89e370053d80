/*
 * Supplies the non-template half of the record readers. Enumerations go from read_enum to
 * read_variant_index and on to read_variant_tag, which matches a name against a list and yields
 * its position; read_record relies on sorted_members and the text helpers. Failures come back as
 * text in the result, while tags and member lists point into the JSON passed in, which must
 * outlive them.
 */
#include "design/model/record_json.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace zarnwick::design::model {

namespace pj = platform::json;

Read<VariantTag> read_variant_tag(const Json& v, std::span<const std::string_view> names) {
  auto find = [&](std::string_view name) -> Read<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return std::unexpected(pj::unknown_variant(name, names));
  };
  if (v.is_string()) {
    auto index = find(v.get_ref<const std::string&>());
    if (!index) return std::unexpected(std::move(index.error()));
    return VariantTag{*index, nullptr};
  }
  if (v.is_object()) {
    // Both {} and an object with two members are refused, so begin() below is valid and the
    // variant is unambiguous.
    if (v.size() != 1) return std::unexpected(pj::invalid_value_text("map", "map with a single key"));
    auto it = v.begin();
    auto index = find(it.key());
    if (!index) return std::unexpected(std::move(index.error()));
    return VariantTag{*index, &it.value()};
  }
  return std::unexpected(pj::invalid_type(v, "string or map"));
}

Read<std::size_t> read_variant_index(const Json& v, std::span<const std::string_view> names) {
  auto tag = read_variant_tag(v, names);
  if (!tag) return std::unexpected(std::move(tag.error()));
  // A unit variant carries no value.
  if (tag->value && !tag->value->is_null()) return std::unexpected(pj::invalid_type(*tag->value, "unit"));
  return tag->index;
}

Read<VariantTag> read_newtype_variant(const Json& v, std::span<const std::string_view> names) {
  auto tag = read_variant_tag(v, names);
  if (!tag) return tag;
  // {"rgb": null} passes this check, since its value pointer is set; the null is left to whoever
  // reads the value.
  if (!tag->value) return std::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
  return tag;
}

Read<std::int8_t> read_i8(const Json& v) {
  // Unsigned is tested first because is_number_integer is also true for unsigned numbers:
  // 18446744073709551615 fetched as a signed 64-bit value would become -1 and pass the range
  // check. 127 is accepted, 128 refused.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int8_t>::max())) return static_cast<std::int8_t>(u);
    return std::unexpected(pj::invalid_value(v, "i8"));
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i >= std::numeric_limits<std::int8_t>::min() && i <= std::numeric_limits<std::int8_t>::max())
      return static_cast<std::int8_t>(i);
    return std::unexpected(pj::invalid_value(v, "i8"));
  }
  return std::unexpected(pj::invalid_type(v, "i8"));
}

Read<std::vector<std::string>> read_string_list(const Json& v) {
  return read_list<std::string>(v, pj::read_string);
}

Read<std::optional<std::string>> read_optional_string(const Json& v) {
  return read_optional<std::string>(v, pj::read_string);
}
Read<std::optional<bool>> read_optional_bool(const Json& v) { return read_optional<bool>(v, pj::read_bool); }
Read<std::optional<float>> read_optional_f32(const Json& v) { return read_optional<float>(v, pj::read_f32); }

Json optional_f32(const std::optional<float>& value) { return value ? pj::f32(*value) : Json(nullptr); }

Json string_list_to_json(const std::vector<std::string>& values) {
  Json out = Json::array();
  for (const auto& s : values) out.push_back(s);
  return out;
}

// Keys are viewed and values pointed to, not copied, so the object must stay unchanged while the
// list is in use. A value that is not an object gives an empty list.
std::vector<std::pair<std::string_view, const Json*>> sorted_members(const Json& object) {
  std::vector<std::pair<std::string_view, const Json*>> out;
  if (!object.is_object()) return out;
  out.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) out.emplace_back(it.key(), &it.value());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// read_record passes the full field count, not the minimum, so a PromptModel array of four values
// is reported against "struct PromptModel with 6 elements".
std::string struct_with_elements(std::string_view struct_name, std::size_t count) {
  return fmt::format("struct {} with {} element{}", struct_name, count, count == 1 ? "" : "s");
}

std::string invalid_record_type(const Json& v, std::string_view struct_name) {
  return pj::invalid_type(v, fmt::format("struct {}", struct_name));
}

}  // namespace zarnwick::design::model
