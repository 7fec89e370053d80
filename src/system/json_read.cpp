/*
 * Turns parsed JSON into records, scalars and enum values, and reports the first refusal as a
 * message with a path to the refused value. Readers return faults with a path relative to their
 * own value, and each enclosing reader puts its step in front as the fault travels outwards.
 * position_suffix later replays that path over the original text with Walker, since the parsed
 * values themselves are not asked for positions. The text must therefore be the very one the value
 * was parsed from.
 */
#include "system/json_read.hpp"

#include <fmt/format.h>

namespace zarnwick::system::json_read {
namespace json = platform::json;

std::optional<ReadFault> read_record(const Json& v, std::string_view struct_name, std::span<Field> fields) {
  if (v.is_object()) {
    // Tracks members by field index, so a null optional member also counts as seen and a repeat of
    // it is refused.
    std::vector<bool> seen(fields.size(), false);
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != key) continue;
        if (seen[i]) return ReadFault{json::duplicate_field(key), {}};
        seen[i] = true;
        // The target is left as it was; the reader never sees the null.
        if (fields[i].optional && it.value().is_null()) break;
        if (auto f = fields[i].read(it.value())) return under(std::move(*f), {false, key, 0});
        break;
      }
    }
    // Runs only after all present members were read, so a bad value is reported before a missing
    // one, and missing ones in the order of `fields`.
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (!seen[i] && !fields[i].optional) return ReadFault{json::missing_field(fields[i].name), {}};
    return std::nullopt;
  }
  if (v.is_array()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Even an optional field needs its place in the array form, where null stands for absence:
      // two elements for three fields is an invalid length.
      if (i >= v.size())
        return ReadFault{
            json::invalid_length(v.size(), fmt::format("{} with {} elements", struct_name, fields.size())),
            {}};
      const Json& item = v[i];
      if (fields[i].optional && item.is_null()) continue;
      if (auto f = fields[i].read(item)) return under(std::move(*f), {true, {}, i});
    }
    // Surplus elements are refused only once all the fields have been read, so a fault inside a
    // field comes first.
    if (v.size() > fields.size())
      return ReadFault{json::invalid_length(v.size(), "fewer elements in array"), {}};
    return std::nullopt;
  }
  return ReadFault{json::invalid_type(v, struct_name), {}};
}

Read<std::string> read_string(const Json& v) {
  auto r = json::read_string(v);
  if (!r) return fail(r.error());
  return *r;
}

Read<bool> read_bool(const Json& v) {
  auto r = json::read_bool(v);
  if (!r) return fail(r.error());
  return *r;
}

Read<std::uint32_t> read_u32(const Json& v) {
  auto r = json::read_u32(v);
  if (!r) return fail(r.error());
  return *r;
}

Read<EnumValue> read_enum(const Json& v, std::string_view enum_name, std::span<const std::string_view> names,
                          std::optional<std::size_t> text_variant) {
  // Maps a name to its index by exact comparison; the index is what callers get back in EnumValue.
  auto lookup = [&](const std::string& name) -> Read<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return fail(json::unknown_variant(name, names));
  };
  if (v.is_string()) {
    auto idx = lookup(v.get<std::string>());
    if (!idx) return std::unexpected(idx.error());
    // The variant with a text cannot be given as a bare name, as there would be no text to return.
    if (text_variant && *idx == *text_variant)
      return fail("invalid type: unit variant, expected newtype variant");
    return EnumValue{*idx, {}};
  }
  if (v.is_object()) {
    if (v.size() != 1) return fail(json::invalid_value_text("map", "map with a single key"));
    auto it = v.begin();
    auto idx = lookup(it.key());
    if (!idx) return std::unexpected(idx.error());
    const Json& payload = it.value();
    // The fault gets the variant's name as a step, so the position points at the payload and not
    // at the whole object.
    if (text_variant && *idx == *text_variant) {
      auto text = read_string(payload);
      if (!text) return std::unexpected(under(std::move(text.error()), {false, it.key(), 0}));
      return EnumValue{*idx, std::move(*text)};
    }
    if (!payload.is_null())
      return std::unexpected(
          under(ReadFault{json::invalid_type(payload, "unit variant"), {}}, {false, it.key(), 0}));
    return EnumValue{*idx, {}};
  }
  return fail(json::invalid_type(v, fmt::format("enum {}", enum_name)));
}

// ---- positions --------------------------------------------------------------------------
namespace {

// Walks text that the parser already accepted.
struct Walker {
  std::string_view t;
  std::size_t i = 0;

  void ws() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  }
  void skip_string() {
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    // The index may end up past the text; every later read tests it first.
    ++i;  // opening quote
    while (i < t.size() && t[i] != '"') i += t[i] == '\\' ? 2 : 1;
    ++i;
  }
  void skip_value() {
    ws();
    if (i >= t.size()) return;
    char c = t[i];
    if (c == '"') return skip_string();
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++i;
      ws();
      if (i < t.size() && t[i] == close) {
        ++i;
        return;
      }
      // Each round consumes one member or element, recursing for its value, and ends either at a
      // comma or behind the closing bracket.
      while (i < t.size()) {
        if (c == '{') {
          ws();
          skip_string();
          ws();
          ++i;  // ':'
        }
        skip_value();
        ws();
        if (i < t.size() && t[i] == ',') {
          ++i;
          continue;
        }
        ++i;  // closing bracket
        return;
      }
      return;
    }
    // Numbers, true, false and null have no end mark of their own, so they run up to the next
    // separator or white space.
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\n' &&
           t[i] != '\r' && t[i] != '\t')
      ++i;
  }
  // Moves to the start of the member or element named by `step` inside the value here;
  // false when it is not there.
  bool enter(const PathStep& step) {
    ws();
    if (i >= t.size()) return false;
    char open = t[i];
    if (open != '{' && open != '[') return false;
    // An index step fits only an array and a key step only an object.
    if (step.is_index != (open == '[')) return false;
    ++i;
    ws();
    char close = open == '{' ? '}' : ']';
    if (i < t.size() && t[i] == close) return false;
    std::size_t n = 0;
    while (i < t.size()) {
      if (open == '{') {
        ws();
        std::size_t key_start = i;
        skip_string();
        auto key = Json::parse(t.substr(key_start, i - key_start), nullptr, false);
        ws();
        ++i;  // ':'
        ws();
        if (key.is_string() && key.get<std::string>() == step.key) return true;
      } else {
        ws();
        if (n == step.index) return true;
      }
      skip_value();
      ++n;
      ws();
      if (i < t.size() && t[i] == ',') {
        ++i;
        continue;
      }
      return false;
    }
    return false;
  }
};

}  // namespace

std::string position_suffix(std::string_view text, const std::vector<PathStep>& path) {
  // If a step cannot be followed, the walk stops there and the position is taken from the value
  // reached so far.
  Walker w{text};
  for (const auto& step : path)
    if (!w.enter(step)) break;
  w.skip_value();
  // An escape at the very end can carry the index beyond the text, hence the clamp.
  std::size_t end = std::min(w.i, text.size());
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < end; ++k) {
    if (text[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, end - line_start);
}

}  // namespace zarnwick::system::json_read
