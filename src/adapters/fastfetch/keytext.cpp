/*
 * Reads typed values out of a parsed config.jsonc tree and works out the key texts that stand
 * beside modules. Lookups are built to nest: a missing property travels as a null pointer, and the
 * typed readers turn null or an unsuitable value into nothing, so no check is needed between the
 * steps. The key functions take a module's type or id, compose mark, icon and label, and measure
 * the resulting columns. Nothing here is shared or changed between calls; the one file-level table
 * is constant.
 */
#include "adapters/fastfetch/keytext.hpp"

#include <charconv>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "adapters/fastfetch/box_wrap.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::fastfetch {

// Syntax is checked before shape: broken text carries the parser's message, while text such as [1]
// parses and then fails the second test. A caller holding a document may therefore use root()
// without a null test.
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

// Accepts null so that the result of jsonc_get can be passed straight in.
std::optional<std::string> jsonc_as_string(const jsonc::Node* value) {
  if (!value) return std::nullopt;
  return value->string_value();
}

namespace {

// The branch and the corner of a drawn tree; build_key_text looks for them at the front of a
// label.
constexpr std::string_view kTreeMarks[] = {"\u251c", "\u2514"};

// The literal's digits after an optional sign (a "-" only when allowed), or nothing.
std::optional<std::pair<bool, std::string_view>> integer_literal(const jsonc::Node* value, bool allow_minus) {
  if (!value) return std::nullopt;
  // Works on the literal as written, not on a numeric value, so 1.0 and 1e3 are refused by the
  // digit test below.
  auto text = value->number_text();
  if (!text) return std::nullopt;
  std::string_view t = *text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
    t.remove_suffix(1);
  bool negative = false;
  // At most one sign is taken off. A second one, or a "-" that is not allowed, stays in the text
  // and fails the digit test.
  if (t.starts_with('+')) {
    t.remove_prefix(1);
  } else if (allow_minus && t.starts_with('-')) {
    negative = true;
    t.remove_prefix(1);
  }
  // A lone sign leaves nothing, which the digit loop would let through because it has no character
  // to refuse.
  if (t.empty()) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  return std::pair{negative, t};
}

}  // namespace

std::optional<std::uint64_t> jsonc_as_u64(const jsonc::Node* value) {
  auto lit = integer_literal(value, false);
  if (!lit) return std::nullopt;
  const std::string_view t = lit->second;
  std::uint64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars reports a value beyond 64 bits as an error, so 18446744073709551616 gives nothing
  // instead of wrapping round.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<std::int16_t> jsonc_get_i16(const jsonc::Node& object, std::string_view name) {
  auto lit = integer_literal(jsonc_get(object, name), true);
  if (!lit) return std::nullopt;
  const std::string_view t = lit->second;
  std::uint32_t magnitude = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  // The negative side reaches one further: "-32768" has magnitude 32768 and passes, while "32768"
  // is refused.
  if (lit->first ? magnitude > 32768u : magnitude > 32767u) return std::nullopt;
  // The sign is applied in 32 bits, where 32768 can be held and negated, and only then is the
  // value narrowed.
  return static_cast<std::int16_t>(lit->first ? -static_cast<std::int32_t>(magnitude)
                                              : static_cast<std::int32_t>(magnitude));
}

std::optional<std::string> jsonc_get_single_char(const jsonc::Node& object, std::string_view name) {
  auto text = jsonc_as_string(jsonc_get(object, name));
  if (!text || text->empty()) return std::nullopt;
  std::size_t pos = 0;
  // Decoding moves pos past one character, so it must land on the end of the text: "ab" stops at 1
  // of 2 and is refused.
  if (!lib::decode_utf8_at(*text, pos) || pos != text->size()) return std::nullopt;
  if (!design::validation::is_plain_text_within(*text, 1)) return std::nullopt;
  return text;
}

std::optional<design::model::ColorRef> parse_fetch_color_text(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The length test comes first and keeps the indices 1 to 6 read by pair in range. A text with
  // "#" and a wrong digit is not refused here but goes on to the native notation test.
  if (text.size() == 7 && text.front() == '#' &&
      std::all_of(text.begin() + 1, text.end(), [&](char c) { return hex(c) >= 0; })) {
    // Two digits make one byte: "#1aF0ff" gives 1*16+10 = 26, then 240 and 255.
    auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(hex(text[i]) * 16 + hex(text[i + 1])); };
    return design::model::ColorRef(design::model::ColorRgb{pair(1), pair(3), pair(5)});
  }
  if (design::validation::is_native_fetch_color(text))
    return design::model::ColorRef(design::model::NativeColor{std::string(text)});
  return std::nullopt;
}

// A given mark leaves the label untouched. Without one, a mark leading the label is moved ahead of
// the icon, so "├CPU" with icon "X" becomes "├X CPU".
std::string build_key_text(std::optional<std::string_view> mark, std::optional<std::string_view> icon,
                           std::string_view label) {
  std::string out;
  if (mark) {
    out += *mark;
  } else {
    for (std::string_view m : kTreeMarks)
      if (label.starts_with(m)) {
        out += m;
        label.remove_prefix(m.size());
        // Only one mark is moved; a second one stays part of the label.
        break;
      }
  }
  if (icon && !icon->empty()) {
    out += *icon;
    // Tested after the mark has been taken off, so a label that was only a mark gets no trailing
    // space.
    if (!label.empty()) out += ' ';
  }
  out += label;
  return out;
}

std::optional<std::string> module_key_text(const jsonc::Node& module) { return jsonc_as_string(jsonc_get(module, "key")); }

// A module entry may be a bare string or an object; both forms meet here, so the callers need not
// tell them apart.
std::optional<std::string> entry_type_text(const jsonc::Node& entry) {
  if (!entry.is_object()) return entry.string_value();
  const jsonc::Node* type = entry.get("type");
  return type ? type->string_value() : std::nullopt;
}

std::optional<std::string> module_type_lowercase(const jsonc::Node& entry) {
  std::optional<std::string> type = entry_type_text(entry);
  if (!type) return std::nullopt;
  for (char& c : *type)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return type;
}

bool is_break_entry(const jsonc::Node& entry) {
  const auto text = entry_type_text(entry);
  return text && equals_ignoring_ascii_case(*text, "break");
}

// Matches whole ids only. An id that carries a path is the business of disk_mount_default_key.
std::optional<std::string_view> module_key_placeholder(std::string_view module_id) {
  if (equals_ignoring_ascii_case(module_id, "physicaldisk") || equals_ignoring_ascii_case(module_id, "diskio"))
    return "{name}";
  if (equals_ignoring_ascii_case(module_id, "disk")) return "{mountpoint}";
  return std::nullopt;
}

std::optional<std::string> disk_mount_default_key(std::string_view module_id) {
  auto mount = design::sysinfo::fetch_catalog_match_disk_prefix(module_id);
  if (!mount) return std::nullopt;
  // A mount of /mnt/data gives "Disk (data)".
  return "Disk (" + folder_display_label(*mount).value_or("{mount-from}") + ")";
}

bool is_always_keyed_module(std::string_view module_id) {
  return equals_ignoring_ascii_case(module_id, "gpudriver") || equals_ignoring_ascii_case(module_id, "osage");
}

// Splits the text at each "{": plain runs are measured as a whole, a known placeholder adds its
// fixed width, and any other brace adds one column.
std::size_t key_text_display_width(std::string_view text) {
  std::size_t width = 0;
  std::size_t plain_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      ++i;
      continue;
    }
    width += text_display_width(text.substr(plain_start, i - plain_start));
    const std::size_t close = text.find('}', i);
    // Without a closing brace the part is empty and matches no placeholder, so the brace counts as
    // plain text.
    const std::string_view part = close == std::string_view::npos ? "" : text.substr(i, close - i + 1);
    if (part == "{name<14}" || part == "{mountpoint<14}" || part == "{mount-from<14}") {
      width += 14;
      i = close + 1;
    } else {
      width += 1;
      // Only the brace is consumed; the rest joins the next plain run. "{name}" thus counts 1 + 5
      // = 6 columns.
      i += 1;
    }
    plain_start = i;
  }
  return width + text_display_width(text.substr(plain_start));
}

// The start value is a floor: an empty list returns it unchanged. White space at a text's end does
// not widen the result.
std::size_t max_key_text_width(const std::vector<std::string>& texts, std::size_t start) {
  std::size_t widest = start;
  for (const auto& t : texts) widest = std::max(widest, key_text_display_width(lib::trim_unicode_end(t)));
  return widest;
}

bool has_control_char(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t before = pos;
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      // An undecodable byte is stepped over and not reported; setting pos from before guarantees
      // progress.
      pos = before + 1;
      continue;
    }
    // Compares code points, not bytes: "À" is stored as C3 80, and its second byte alone would
    // look like a control character.
    if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) return true;
  }
  return false;
}

bool is_command_or_network_module(std::string_view module_id) {
  return equals_ignoring_ascii_case(module_id, "command") || equals_ignoring_ascii_case(module_id, "publicip") ||
         equals_ignoring_ascii_case(module_id, "weather");
}

std::optional<std::string> folder_display_label(std::string_view path) {
  if (path == "/" || path == "/home") return std::string(path);
  std::string_view last;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t slash = std::min(path.find('/', pos), path.size());
    // Empty components are skipped, so "/mnt/data/" still gives "data" and "//" gives nothing.
    if (slash > pos) last = path.substr(pos, slash - pos);
    pos = slash + 1;
  }
  if (last.empty()) return std::nullopt;
  // At least eight hexadecimal digits or hyphens with a decimal digit among them, as in a UUID.
  // "1a2b-3c4d" is dropped, while "deadbeef" has no decimal digit and is kept.
  const bool generated =
      last.size() >= 8 &&
      std::all_of(last.begin(), last.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; }) &&
      std::any_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (generated) return std::nullopt;
  // The limit counts characters, not bytes, and an undecodable byte counts as one.
  std::size_t chars = 0;
  for (std::size_t p = 0; p < last.size();) {
    const std::size_t before = p;
    if (!lib::decode_utf8_at(last, p)) p = before + 1;
    ++chars;
  }
  if (chars > 40) return std::nullopt;
  return std::string(last);
}

// Joins the null test and the type test, so an absent property and one of another type look the
// same to the caller.
const jsonc::Node* jsonc_as_object(const jsonc::Node* value) {
  return value && value->is_object() ? value : nullptr;
}
jsonc::Node* jsonc_as_object(jsonc::Node* value) { return value && value->is_object() ? value : nullptr; }

}  // namespace zarnwick::adapters::fastfetch
