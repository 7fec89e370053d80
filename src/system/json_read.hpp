#pragma once
// Record reading in serde's manner over the JSON layer: members by exact name in document
// order, unknown members skipped, missing ones named, the array form accepted, and enum values
// as a name or a one-member object. A fault remembers where it happened so that reading from
// text can say the line and column.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"

namespace zarnwick::system::json_read {

using platform::json::Json;

struct PathStep {
  bool is_index = false;
  std::string key;
  std::size_t index = 0;
};

struct ReadFault {
  std::string message;
  std::vector<PathStep> path;  // from the document's root to the value that was refused
};

template <class T>
using Read = std::expected<T, ReadFault>;

inline std::unexpected<ReadFault> fail(std::string message) {
  return std::unexpected(ReadFault{std::move(message), {}});
}
inline ReadFault under(ReadFault f, PathStep step) {
  f.path.insert(f.path.begin(), std::move(step));
  return f;
}

// One member of a record. `read` is called for a present value (for optional members only when
// it is not null) and stores what it read.
struct Field {
  std::string_view name;
  bool optional = false;
  std::function<std::optional<ReadFault>(const Json&)> read;
};

std::optional<ReadFault> read_record(const Json& v, std::string_view struct_name, std::span<Field> fields);

// Builders for the common member kinds.
template <class T, class Reader>
Field required(std::string_view name, T& target, Reader reader) {
  return {name, false, [&target, reader](const Json& v) -> std::optional<ReadFault> {
            auto r = reader(v);
            if (!r) return r.error();
            target = std::move(*r);
            return std::nullopt;
          }};
}
template <class T, class Reader>
Field optional(std::string_view name, std::optional<T>& target, Reader reader) {
  return {name, true, [&target, reader](const Json& v) -> std::optional<ReadFault> {
            auto r = reader(v);
            if (!r) return r.error();
            target = std::move(*r);
            return std::nullopt;
          }};
}

// A member that may be absent (serde's default): the target keeps its value then.
template <class T, class Reader>
Field defaulted(std::string_view name, T& target, Reader reader) {
  Field f = required(name, target, reader);
  f.optional = true;
  return f;
}

Read<std::string> read_string(const Json& v);
Read<bool> read_bool(const Json& v);
Read<std::uint32_t> read_u32(const Json& v);

template <class Reader>
auto read_list(const Json& v, Reader reader)
    -> Read<std::vector<typename std::invoke_result_t<Reader, const Json&>::value_type>> {
  using T = typename std::invoke_result_t<Reader, const Json&>::value_type;
  if (!v.is_array()) return fail(platform::json::invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto r = reader(v[i]);
    if (!r) return std::unexpected(under(std::move(r.error()), {true, {}, i}));
    out.push_back(std::move(*r));
  }
  return out;
}

// An enumeration value: "Name", {"Name": null}, or for the one variant with a text
// {"Other": "text"}. Returns the index of the name in `names`, and the text for that variant.
struct EnumValue {
  std::size_t index = 0;
  std::string text;
};
Read<EnumValue> read_enum(const Json& v, std::string_view enum_name, std::span<const std::string_view> names,
                          std::optional<std::size_t> text_variant);

// " at line L column C" for the end of the value at `path` in the text it was parsed from.
std::string position_suffix(std::string_view text, const std::vector<PathStep>& path);

// Reads a whole text: strict parse (repeated members refused), then the reader; every message
// ends with its position.
template <class T, class Reader>
std::expected<T, std::string> read_text(std::string_view text, Reader reader) {
  auto parsed = platform::json::parse(text, {.reject_duplicate_keys = true});
  if (!parsed) return std::unexpected(parsed.error().text());
  auto r = reader(*parsed);
  if (!r) return std::unexpected(r.error().message + position_suffix(text, r.error().path));
  return std::move(*r);
}

}  // namespace zarnwick::system::json_read
