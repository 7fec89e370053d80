/*
 * Reads and edits the Terminator configuration as lines of text, so that sections and keys it does
 * not manage are carried over. Each operation splits the text, walks it once while flags or a
 * small tracker record the current section, and builds a new text; nothing is stored between calls
 * and no file is touched. Merging and parsing accept section names in any letter case, while
 * collecting and restoring profile keys demand the exact spelling. The restore takes the same kind
 * of key map that the collection returns. Several writers produce LF endings, which to_crlf can
 * turn back.
 */
#include "adapters/terminator/config_format.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "adapters/managed/edits.hpp"
#include "adapters/decimal_text.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::terminator {
namespace {

using managed::split_text_lines;

// The four spaces place a key below the "  [[default]]" header that the merge writes. Trimming
// removes them again on reading, so the indentation is only for looks.
constexpr std::string_view kEntryTemplate = "    {} = {}";

std::string_view trim(std::string_view s) { return lib::trim_unicode(s); }

// Folds A to Z only; all other bytes must be identical.
bool ieq(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// On trimmed lines.
bool is_top_header(std::string_view t) { return t.starts_with('[') && !t.starts_with("[[") && t.ends_with(']'); }
// The test for "[[[" is needed because a third-level header also starts with "[[" and ends with
// "]]".
bool is_second_header(std::string_view t) {
  return t.starts_with("[[") && !t.starts_with("[[[") && t.ends_with("]]");
}
bool is_deeper_header(std::string_view t) { return t.starts_with("[[["); }

// Removes brackets of whatever depth and then the spaces inside them, so "[[ default ]]" gives
// "default". The level is lost, so callers test the kind of header first.
std::string_view trim_section_brackets(std::string_view t) {
  while (!t.empty() && (t.front() == '[' || t.front() == ']')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == '[' || t.back() == ']')) t.remove_suffix(1);
  return trim(t);
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};
// Splits at the first '=' only, so a value may contain more of them. A commented line such as "#
// borderless = True" gives the key "# borderless", which does not match the real key.
std::optional<KeyLine> key_line(std::string_view line) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

bool is_managed_key_exact(std::string_view key) {
  return std::find(kManagedProfileKeys.begin(), kManagedProfileKeys.end(), key) != kManagedProfileKeys.end();
}
// Returns the spelling from the key list, not the one in the file, so the result can be compared
// directly with the entry names.
std::optional<std::string_view> managed_key_folded(std::string_view key) {
  for (auto k : kManagedProfileKeys)
    if (ieq(k, key)) return k;
  return std::nullopt;
}

std::string entry_line(std::string_view key, std::string_view value) {
  return fmt::format(fmt::runtime(kEntryTemplate), key, value);
}

// Puts the ending between lines only; callers that want a final one add it themselves.
std::string join_lines(const std::vector<std::string>& lines, std::string_view nl) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += nl;
    out += lines[i];
  }
  return out;
}
// Ends every line, the last included; an empty list gives an empty text.
std::string join_lf_terminated(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  return out;
}

std::string border_line(bool value) { return fmt::format("  borderless = {}", value ? "True" : "False"); }

// The global-section state the border procedures share: headers that start with "[[" end it.
struct GlobalTracker {
  // in_global follows the current line, while seen_global stays true once the section has
  // appeared, so that a writer knows whether it must create it.
  bool in_global = false;
  bool seen_global = false;
  // True when the trimmed line is a header (and the state was updated).
  bool step(std::string_view t) {
    if (is_top_header(t)) {
      in_global = ieq(trim_section_brackets(t), "global_config");
      seen_global = seen_global || in_global;
      return true;
    }
    // A key under a nested header belongs to that subsection, so a borderless line there is not
    // taken for the global one.
    if (t.starts_with("[[")) {
      in_global = false;
      return true;
    }
    return false;
  }
};

bool is_borderless_line(std::string_view line) {
  auto kl = key_line(line);
  return kl && ieq(kl->key, "borderless");
}

std::string_view strip_all(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// The exact-spelling section walk of collect and restore.
struct ExactTracker {
  // Unlike the folded comparison in the merge, this one does not enter "[Profiles]" or "[ profiles
  // ]".
  bool in_profiles = false;
  bool in_default = false;
  // True for a line that changes the section (a top-level header, or a second-level header
  // inside the profiles section).
  bool is_boundary(std::string_view t) const { return is_top_header(t) || (in_profiles && is_second_header(t)); }
  // in_default is cleared at each top-level header because [layouts] can hold a [[default]] as
  // well, whose keys must not be mistaken for profile keys.
  void step(std::string_view t) {
    if (is_top_header(t)) {
      in_profiles = t == "[profiles]";
      in_default = false;
    } else if (in_profiles && is_second_header(t)) {
      in_default = t == "[[default]]";
    }
  }
};

std::optional<float> parse_decimal(std::string_view s) {
  auto v = parse_decimal_text(s);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

ColorRgb to_color(const lib::Rgb& c) { return ColorRgb{c.r, c.g, c.b}; }

// Fills in for the palette when a profile sets some colour but has no usable palette of its own.
constexpr std::array<ColorRgb, 16> kDefaultPalette = {{
    {0x00, 0x00, 0x00}, {0xcc, 0x00, 0x00}, {0x4e, 0x9a, 0x06}, {0xc4, 0xa0, 0x00},
    {0x34, 0x65, 0xa4}, {0x75, 0x50, 0x7b}, {0x06, 0x98, 0x9a}, {0xd3, 0xd7, 0xcf},
    {0x55, 0x57, 0x53}, {0xef, 0x29, 0x29}, {0x8a, 0xe2, 0x34}, {0xfc, 0xe9, 0x4f},
    {0x72, 0x9f, 0xcf}, {0xad, 0x7f, 0xa8}, {0x34, 0xe2, 0xe2}, {0xee, 0xee, 0xec},
}};

// The trimmed lines of the file that the merge writes from nothing, without the entries. A change
// to that layout has to be made here too, or the skeleton test no longer recognises it.
constexpr std::array<std::string_view, 13> kSkeletonLines = {
    "[global_config]", "[keybindings]", "[profiles]",      "[[default]]",     "[layouts]",
    "[[default]]",     "[[[window0]]]", "type = Window",   "parent = \"\"",   "[[[child1]]]",
    "type = Terminal", "parent = window0", "[plugins]",
};

}  // namespace

// One CRLF is enough, so a text with mixed endings counts as CRLF.
bool is_crlf_text(std::string_view text) { return text.find("\r\n") != std::string_view::npos; }

std::string to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops the carriage return of an existing pair, since the line feed after it adds one again.
    // "a\r\nb\n" becomes "a\r\nb\r\n", and a second run changes nothing. A lone carriage return is
    // kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

std::string terminator_merge_profile(const std::optional<std::string_view>& existing, const ProfileEntries& entries) {
  // With no file yet, a complete layout is written, so entries go straight into the new default
  // profile. An existing but empty text takes the path below instead.
  if (!existing) {
    std::vector<std::string> lines = {"[global_config]", "[keybindings]", "[profiles]", "  [[default]]"};
    for (const auto& [k, v] : entries) lines.push_back(entry_line(k, v));
    for (std::string_view l : {"[layouts]", "  [[default]]", "    [[[window0]]]", "      type = Window",
                               "      parent = \"\"", "    [[[child1]]]", "      type = Terminal",
                               "      parent = window0", "[plugins]"})
      lines.emplace_back(l);
    return join_lf_terminated(lines);
  }

  std::vector<std::string> out;
  // Covers the whole walk, not one section: a key written once is not added again by a later
  // flush.
  std::set<std::string, std::less<>> written;
  bool in_profiles = false, in_default = false, seen_profiles = false, seen_default = false;
  // Adds the entries that the section did not already hold. It has to run before the header that
  // ends the section is copied, otherwise the keys would fall into the next section.
  const auto flush = [&] {
    for (const auto& [k, v] : entries) {
      if (written.contains(k)) continue;
      out.push_back(entry_line(k, v));
      written.insert(k);
    }
  };
  for (auto line : split_text_lines(*existing)) {
    const auto t = trim(line);
    if (is_top_header(t)) {
      if (in_default) flush();
      in_profiles = ieq(trim_section_brackets(t), "profiles");
      seen_profiles = seen_profiles || in_profiles;
      out.emplace_back(line);
      in_default = false;
      continue;
    }
    if (in_profiles && is_second_header(t)) {
      if (in_default) flush();
      in_default = ieq(trim_section_brackets(t), "default");
      seen_default = seen_default || in_default;
      out.emplace_back(line);
      continue;
    }
    // A third-level header also ends the profile's own keys, because lines after it belong to the
    // nested section.
    if (is_deeper_header(t)) {
      if (in_default) flush();
      out.emplace_back(line);
      in_default = false;
      continue;
    }
    if (in_default) {
      if (auto kl = key_line(line)) {
        // A managed line is replaced in place by the new entry. If the entries have no such key,
        // the line is dropped, so an old setting does not outlive the merge. Unmanaged keys fall
        // through and are copied.
        if (auto key = managed_key_folded(kl->key)) {
          const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == *key; });
          if (it != entries.end()) {
            out.push_back(entry_line(it->first, it->second));
            written.insert(it->first);
          }
          continue;
        }
      }
    }
    out.emplace_back(line);
  }
  // No header follows when the default profile is the last section, so its missing entries are
  // added here.
  if (in_default) flush();

  if (!seen_profiles) {
    out.emplace_back("");
    out.emplace_back("[profiles]");
    out.emplace_back("  [[default]]");
    for (const auto& [k, v] : entries) out.push_back(entry_line(k, v));
  } else if (!seen_default) {
    // The missing default profile must stand directly below the profiles header, hence a second
    // pass over the lines already produced.
    std::vector<std::string> rebuilt;
    for (auto& l : out) {
      const auto t = trim(l);
      // Worked out before the line is moved, because t is a view into that string and must not be
      // read afterwards.
      const bool profiles_header = t.starts_with('[') && !t.starts_with("[[") && ieq(trim_section_brackets(t), "profiles");
      rebuilt.push_back(std::move(l));
      if (!profiles_header) continue;
      rebuilt.emplace_back("  [[default]]");
      for (const auto& [k, v] : entries) rebuilt.push_back(entry_line(k, v));
    }
    out = std::move(rebuilt);
  }
  return join_lf_terminated(out);
}

std::string terminator_set_borderless(std::string_view text, std::optional<bool> value) {
  // No value means no change here; taking the setting out is done by terminator_apply_borderless.
  if (!value) return std::string(text);
  const std::string border = border_line(*value);
  std::vector<std::string> out;
  GlobalTracker g;
  bool written = false;
  for (auto line : split_text_lines(text)) {
    const auto t = trim(line);
    // Remembered before step() runs, since step() overwrites in_global when it meets a header.
    const bool was_global = g.in_global;
    if (g.step(t)) {
      // The section ends without the key, so the line goes in just before the header that closes
      // it.
      if (was_global && !written) {
        out.push_back(border);
        written = true;
      }
      out.emplace_back(line);
      continue;
    }
    if (g.in_global && is_borderless_line(line)) {
      // The first borderless line is replaced where it stands and later ones disappear, which
      // leaves one setting for the file.
      if (!written) out.push_back(border);
      written = true;
      continue;
    }
    out.emplace_back(line);
  }
  if (g.in_global && !written) out.push_back(border);
  if (!g.seen_global) {
    // Two inserts at the front, in reverse: the header is put in last and so ends up above its
    // key.
    out.insert(out.begin(), border);
    out.insert(out.begin(), "[global_config]");
  }
  return join_lf_terminated(out);
}

std::string terminator_apply_borderless(std::string_view text, std::optional<bool> value) {
  // When the setting already has the wanted value, the text comes back byte for byte, without a
  // change of line endings.
  if (terminator_read_borderless(text) == value) return std::string(text);
  if (value) {
    auto out = terminator_set_borderless(text, value);
    return is_crlf_text(text) ? to_crlf(out) : out;
  }
  std::vector<std::string> kept;
  GlobalTracker g;
  for (auto line : split_text_lines(text)) {
    // step() stands first in the condition so that it sees every line; behind a test that can fail
    // it would miss headers and in_global would go stale.
    if (!g.step(trim(line)) && g.in_global && is_borderless_line(line)) continue;
    kept.emplace_back(line);
  }
  const std::string_view nl = is_crlf_text(text) ? "\r\n" : "\n";
  return join_lines(kept, nl) + std::string(nl);
}

// The last readable value wins. "True" followed by "maybe" still gives true, because an unreadable
// value leaves the earlier result alone. None means that no readable setting was found.
std::optional<bool> terminator_read_borderless(std::string_view text) {
  std::optional<bool> result;
  GlobalTracker g;
  for (auto line : split_text_lines(text)) {
    if (g.step(trim(line)) || !g.in_global) continue;
    auto kl = key_line(line);
    if (!kl || !ieq(kl->key, "borderless")) continue;
    std::string_view v = kl->value;
    while (!v.empty() && (v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
    const auto lowered = system::text::ascii_lower(v);
    if (lowered == "true") result = true;
    else if (lowered == "false") result = false;
  }
  return result;
}

std::map<std::string, std::string> terminator_collect_profile_keys(std::string_view text) {
  std::map<std::string, std::string> keys;
  ExactTracker s;
  for (auto line : split_text_lines(text)) {
    const auto t = trim(line);
    if (s.is_boundary(t)) {
      s.step(t);
      continue;
    }
    if (!s.in_default) continue;
    // The value is stored raw, quotes included, so that restoring can write it back as it was. If
    // a key is repeated, the last one replaces the earlier ones.
    if (auto kl = key_line(line); kl && is_managed_key_exact(kl->key)) keys[std::string(kl->key)] = std::string(kl->value);
  }
  return keys;
}

// Brings the managed keys of the default profile to the state in `keys`: listed keys are rewritten
// in place, unlisted ones removed and missing ones added at the section's end. A text without that
// section gains no keys, as none is created.
std::string terminator_restore_profile_keys(std::string_view text, const std::map<std::string, std::string>& keys) {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> written;
  ExactTracker s;
  const auto flush = [&] {
    for (const auto& [k, v] : keys) {
      if (written.contains(k)) continue;
      out.push_back(entry_line(k, v));
      written.insert(k);
    }
  };
  for (auto line : split_text_lines(text)) {
    const auto t = trim(line);
    if (s.is_boundary(t)) {
      if (s.in_default) flush();
      s.step(t);
      out.emplace_back(line);
      continue;
    }
    if (s.in_default) {
      if (auto kl = key_line(line); kl && is_managed_key_exact(kl->key)) {
        const auto it = keys.find(std::string(kl->key));
        if (it != keys.end()) {
          // The leading blanks are what trimming the start removes: "  font = a" has 10 bytes, 8
          // after trimming, so the indent is the first 2. Keys added by flush use the fixed four
          // spaces instead.
          const auto indent = line.substr(0, line.size() - lib::trim_unicode_start(line).size());
          out.push_back(fmt::format("{}{} = {}", indent, it->first, it->second));
          written.insert(it->first);
        }
        continue;
      }
    }
    out.emplace_back(line);
  }
  if (s.in_default) flush();
  std::string joined = join_lines(out, is_crlf_text(text) ? "\r\n" : "\n");
  // Any non-empty result ends with a line ending, even if the input did not; an empty input stays
  // empty.
  if (text.ends_with('\n') || !joined.empty()) joined += is_crlf_text(text) ? "\r\n" : "\n";
  return joined;
}

// pos is moved past each line looked at, so repeated calls with the same variable walk the list
// until none is returned. Blank lines and '#' comments are skipped.
std::optional<std::string_view> next_content_line(const std::vector<std::string_view>& lines, std::size_t& pos) {
  while (pos < lines.size()) {
    const auto t = trim(lines[pos++]);
    if (!t.empty() && !t.starts_with('#')) return t;
  }
  return std::nullopt;
}

// True for a text that carries no settings: empty, comments only, headers only, or exactly the
// skeleton lines in their order. One further key, such as "borderless = True", makes it false.
bool terminator_is_bare_skeleton(std::string_view text) {
  const auto lines = split_text_lines(text);
  std::vector<std::string_view> significant;
  std::size_t pos = 0;
  while (auto l = next_content_line(lines, pos)) significant.push_back(*l);
  if (std::all_of(significant.begin(), significant.end(),
                  [](std::string_view l) { return l.starts_with('[') && l.ends_with(']'); }))
    return true;
  return std::equal(significant.begin(), significant.end(), kSkeletonLines.begin(), kSkeletonLines.end());
}

std::optional<std::array<ColorRgb, 16>> terminator_parse_palette(std::string_view value) {
  const auto parts = system::text::split_all(value, ':');
  // Fewer than 16 colours reject the palette and extra ones are ignored. One unreadable colour
  // among the first 16 rejects it whole, so a half-filled array is not returned.
  if (parts.size() < 16) return std::nullopt;
  std::array<ColorRgb, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    const auto c = lib::parse_hex_color(parts[i]);
    if (!c) return std::nullopt;
    out[i] = to_color(*c);
  }
  return out;
}

// Turns the text back into a request. Fields without a matching key stay unset, and the colours
// are gathered apart so that they can be completed together at the end.
TerminalApplyRequest terminator_parse_settings(std::string_view text) {
  TerminalApplyRequest req;
  req.terminal_id = "terminator";
  req.hide_decorations = terminator_read_borderless(text);
  std::optional<ColorRgb> fg, bg, cursor;
  std::optional<std::array<ColorRgb, 16>> palette;
  bool in_profiles = false, in_default = false;
  const auto colour = [](std::string_view v) -> std::optional<ColorRgb> {
    if (auto c = lib::parse_hex_color(v)) return to_color(*c);
    return std::nullopt;
  };
  for (auto line : split_text_lines(text)) {
    const auto t = trim(line);
    if (is_top_header(t)) {
      in_profiles = ieq(trim_section_brackets(t), "profiles");
      in_default = false;
      continue;
    }
    if (in_profiles && is_second_header(t)) {
      in_default = ieq(trim_section_brackets(t), "default");
      continue;
    }
    if (is_deeper_header(t)) {
      in_default = false;
      continue;
    }
    if (!in_default) continue;
    auto kl = key_line(line);
    if (!kl) continue;
    const std::string key = system::text::unicode_lower(kl->key);
    // Double quotes go first, then single ones, from both ends.
    const std::string_view value = strip_all(strip_all(kl->value, '"'), '\'');
    if (key == "font") {
      // The size is whatever follows the last space: "Fira Code 11" gives "Fira Code" and 11. In
      // "Fira Code" the last word is no number, so the whole text is the family and the size stays
      // unset.
      const auto space = value.rfind(' ');
      const auto size = space == std::string_view::npos ? std::nullopt : parse_decimal(value.substr(space + 1));
      if (size) {
        req.font_family = std::string(trim(value.substr(0, space)));
        req.font_size = *size;
      } else {
        req.font_family = std::string(value);
      }
    } else if (key == "foreground_color") {
      fg = colour(value);
    } else if (key == "background_color") {
      bg = colour(value);
    } else if (key == "cursor_color") {
      cursor = colour(value);
    } else if (key == "palette") {
      palette = terminator_parse_palette(value);
    } else if (key == "cursor_shape") {
      const auto shape = system::text::unicode_lower(value);
      // Only "underline" and "ibeam" are told apart; any other value is reported as "block".
      req.cursor_shape = shape == "underline" ? "underline" : shape == "ibeam" ? "beam" : "block";
    } else if (key == "cursor_blink") {
      req.cursor_blink = ieq(value, "true");
    } else if (key == "background_type") {
      if (ieq(value, "solid")) req.background_opacity = 1.0f;
    } else if (key == "background_darkness") {
      // NaN is handled separately because std::clamp would hand it back unchanged. Other numbers
      // are limited, so 1.5 becomes 1.0.
      if (auto d = parse_decimal(value)) req.background_opacity = std::isnan(*d) ? 0.0f : std::clamp(*d, 0.0f, 1.0f);
    }
  }
  // One readable colour is enough to build the set. The palette, foreground and background are
  // then filled with defaults, while a missing cursor colour stays unset.
  if (fg || bg || palette || cursor) {
    TerminalColors colors;
    colors.name = "Terminator Profile";
    colors.ansi = palette.value_or(kDefaultPalette);
    colors.foreground = fg.value_or(ColorRgb{0xcd, 0xd6, 0xf4});
    colors.background = bg.value_or(ColorRgb{0x1e, 0x1e, 0x2e});
    colors.cursor = cursor;
    req.colors = colors;
  }
  return req;
}

}  // namespace zarnwick::adapters::terminator
