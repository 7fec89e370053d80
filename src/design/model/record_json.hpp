#pragma once
// Shared reading machinery for the records of a design: enumerations as "name" or
// {"name": null}, records as objects (members visited in ascending key order, unknown ones
// skipped) or as positional arrays, optional values with null as unset. Error texts follow the
// serde wording that stored-design readers rely on ("unknown variant", "missing field").
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"

namespace zarnwick::design::model {

using platform::json::Json;
template <class T>
using Read = platform::json::Read<T>;
using Status = std::expected<void, std::string>;

// ---- enumerations ----------------------------------------------------------------------
// Specialise with `static constexpr std::array<std::string_view, N> names` in declaration
// order; the enumerators must be 0..N-1 in the same order.
template <class E>
struct EnumNames;

template <class E>
constexpr std::string_view enum_name(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

template <class E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

// The variant named by a string ("name": value nullptr) or by the single member of an object
// ({"name": value}) among `names`.
struct VariantTag {
  std::size_t index = 0;
  const Json* value = nullptr;
};
Read<VariantTag> read_variant_tag(const Json& v, std::span<const std::string_view> names);
// A unit variant: "name" or {"name": null}.
Read<std::size_t> read_variant_index(const Json& v, std::span<const std::string_view> names);
// A variant that carries a value: only {"name": value}; the value is returned.
Read<VariantTag> read_newtype_variant(const Json& v, std::span<const std::string_view> names);

template <class E>
Read<E> read_enum(const Json& v) {
  const auto& names = EnumNames<E>::names;
  auto index = read_variant_index(v, std::span<const std::string_view>(names.data(), names.size()));
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<E>(*index);
}

template <class E>
Json enum_to_json(E value) {
  return Json(std::string(enum_name(value)));
}

// ---- scalar readers --------------------------------------------------------------------
Read<std::int8_t> read_i8(const Json& v);
// A sequence of texts ("invalid type: ..., expected a sequence" otherwise).
Read<std::vector<std::string>> read_string_list(const Json& v);

template <class T, class F>
Read<std::optional<T>> read_optional(const Json& v, F&& read) {
  if (v.is_null()) return std::optional<T>();
  auto r = read(v);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<T>(std::move(*r));
}

Read<std::optional<std::string>> read_optional_string(const Json& v);
Read<std::optional<bool>> read_optional_bool(const Json& v);
Read<std::optional<float>> read_optional_f32(const Json& v);

template <class T, class F>
Read<std::vector<T>> read_list(const Json& v, F&& read) {
  if (!v.is_array()) return std::unexpected(platform::json::invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const Json& item : v) {
    auto r = read(item);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// Stores a read value into a record member.
template <class T, class U>
Status assign(T& target, Read<U> value) {
  if (!value) return std::unexpected(std::move(value.error()));
  target = std::move(*value);
  return {};
}

// Optional members: null and a missing member are both unset.
using platform::json::optional_to_json;
Json optional_f32(const std::optional<float>& value);
Json string_list_to_json(const std::vector<std::string>& values);

// ---- records ---------------------------------------------------------------------------
// The members of an object in ascending byte order of their names, as a sorted map hands
// them out; the first failing member is then the same whatever order the text had.
std::vector<std::pair<std::string_view, const Json*>> sorted_members(const Json& object);

enum class FieldRule : std::uint8_t {
  Required,   // object: missing is "missing field"; array: must be present
  Optional,   // object: missing is unset; array: must be present
  Defaulted,  // object and array: missing takes the record's default
};

template <class T>
struct FieldSpec {
  std::string_view name;
  FieldRule rule;
  Status (*read)(const Json& value, T& record);
};

// "struct X with N elements" (one element: "element").
std::string struct_with_elements(std::string_view struct_name, std::size_t count);
std::string invalid_record_type(const Json& v, std::string_view struct_name);

// Reads a record given as an object or as the array of its values in declaration order.
// `record` holds the values of absent members when the call starts.
template <class T, std::size_t N>
Read<T> read_record(const Json& v, std::string_view struct_name, const std::array<FieldSpec<T>, N>& fields,
                    T record = T{}) {
  namespace pj = platform::json;
  if (v.is_object()) {
    std::array<bool, N> seen{};
    for (const auto& [key, value] : sorted_members(v)) {
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].name != key) continue;
        if (auto s = fields[i].read(*value, record); !s) return std::unexpected(std::move(s.error()));
        seen[i] = true;
        break;
      }
    }
    for (std::size_t i = 0; i < N; ++i)
      if (!seen[i] && fields[i].rule == FieldRule::Required) return std::unexpected(pj::missing_field(fields[i].name));
    return record;
  }
  if (v.is_array()) {
    std::size_t minimum = 0;
    for (std::size_t i = 0; i < N; ++i)
      if (fields[i].rule != FieldRule::Defaulted) minimum = i + 1;
    const std::size_t length = v.size();
    for (std::size_t i = 0; i < N && i < length; ++i)
      if (auto s = fields[i].read(v[i], record); !s) return std::unexpected(std::move(s.error()));
    if (length < minimum) return std::unexpected(pj::invalid_length(length, struct_with_elements(struct_name, N)));
    if (length > N) return std::unexpected(pj::invalid_length(length, "fewer elements in array"));
    return record;
  }
  return std::unexpected(invalid_record_type(v, struct_name));
}

}  // namespace zarnwick::design::model
