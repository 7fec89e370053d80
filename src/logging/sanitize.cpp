#include "logging/sanitize.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "lib/app_error.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::logging {
namespace {

constexpr std::array<std::string_view, 3> kUserPrefixes{"/var/home/", "/home/", "/Users/"};
constexpr std::array<std::string_view, 11> kSecretKeys{"password", "passwd",  "passphrase",    "token",
                                                       "secret",   "api_key", "apikey",        "api-key",
                                                       "authorization", "bearer", "private_key"};
constexpr std::array<std::string_view, 4> kSchemes{"basic", "token", "bearer", "digest"};

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_user_char(char c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.' || c == '@' || c == '_'; }
bool is_key_char(char c) { return is_ascii_alnum(c) || c == '_' || c == '-'; }
bool is_quote(char c) { return c == '"' || c == '\''; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Length of the white-space code point at i, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  std::size_t pos = i;
  auto cp = lib::decode_utf8_at(s, pos);
  return cp && lib::is_unicode_white_space(*cp) ? pos - i : 0;
}

// End of an unquoted value: the first white space or one of " & ' , ; (or the end).
std::size_t value_end(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"' || c == '&' || c == '\'' || c == ',' || c == ';') break;
    if (white_space_at(s, i) > 0) break;
    std::size_t pos = i;
    if (lib::decode_utf8_at(s, pos)) i = pos;
    else ++i;
  }
  return i;
}

// End of a quoted value's content starting after the opening quote: the matching unescaped
// closing quote, or the end of the text.
std::size_t quoted_end(std::string_view s, std::size_t i, char quote) {
  while (i < s.size() && s[i] != quote) i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
  return std::min(i, s.size());
}

// One past the bracket that closes the list or object opening at i (quotes respected), or the
// end of the text.
std::size_t bracket_end(std::string_view s, std::size_t i) {
  int depth = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (is_quote(c)) {
      i = quoted_end(s, i + 1, c);
      if (i < s.size()) ++i;
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    if ((c == ']' || c == '}') && --depth == 0) return i + 1;
    ++i;
  }
  return s.size();
}

std::string redact_secrets(std::string_view text) {
  const std::string lower = ascii_lower(text);
  std::string out;
  std::size_t p = 0;
  while (true) {
    std::size_t ks = std::string::npos;
    std::string_view key;
    for (auto k : kSecretKeys) {
      const auto at = lower.find(k, p);
      if (at < ks) {
        ks = at;
        key = k;
      }
    }
    if (ks == std::string::npos) break;
    const std::size_t ke = ks + key.size();
    std::size_t we = ke;
    while (we < text.size() && is_key_char(text[we])) ++we;
    // A quoted key ("token": ...) closes its quote before the separators.
    std::size_t after_key = we;
    if (after_key < text.size() && is_quote(text[after_key])) ++after_key;
    std::size_t se = after_key;
    bool assigned = false;
    while (se < text.size() && (text[se] == ' ' || text[se] == '\t' || text[se] == ':' || text[se] == '=')) {
      assigned = assigned || text[se] == ':' || text[se] == '=';
      ++se;
    }
    const bool bare_bearer = key == "bearer" && we == ke && after_key == we && se > we;
    if (!assigned && !bare_bearer) {
      out.append(text.substr(p, ke - p));
      p = ke;
      continue;
    }
    std::size_t vs = se, ve;
    if (se < text.size() && (text[se] == '[' || text[se] == '{')) {
      // A list or object of secrets goes whole.
      ve = bracket_end(text, se);
    } else if (se < text.size() && is_quote(text[se])) {
      // A quoted value is redacted up to its closing quote; the quotes stay.
      vs = se + 1;
      ve = quoted_end(text, vs, text[se]);
    } else {
      ve = value_end(text, se);
      const std::string value = lower.substr(se, ve - se);
      for (auto scheme : kSchemes) {
        if (value != scheme) continue;
        std::size_t k = ve;
        while (k < text.size()) {
          const std::size_t w = white_space_at(text, k);
          if (w == 0) break;
          k += w;
        }
        ve = value_end(text, k);
        break;
      }
    }
    out.append(text.substr(p, vs - p));
    if (ve > vs) out.append("[REDACTED]");
    p = ve;
    if (p >= text.size()) break;
  }
  if (p < text.size()) out.append(text.substr(p));
  return out;
}

std::optional<std::string> home_text() {
  auto home = lib::user_home_dir();
  if (!home) return std::nullopt;
  return lib::path_to_lossy_text(*home);
}

std::vector<std::string> components_of(const std::filesystem::path& p) {
  std::vector<std::string> out;
  for (const auto& c : p.lexically_normal())
    if (!c.empty()) out.push_back(c.native());
  return out;
}

// "~"-like text for a path below `base` (compared component by component), shown as `shown`.
std::optional<std::string> relative_text(const std::filesystem::path& path, const std::filesystem::path& base,
                                         std::string_view shown) {
  const auto b = components_of(base), t = components_of(path);
  if (b.size() < 2 || b.size() > t.size() || !std::equal(b.begin(), b.end(), t.begin())) return std::nullopt;
  std::string out(shown);
  for (std::size_t k = b.size(); k < t.size(); ++k) out += "/" + t[k];
  return lib::lossy_utf8(out);
}

constexpr std::array<std::string_view, 4> kXdgBases{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                                    "XDG_CACHE_HOME"};

// The XDG base folders set to absolute paths outside the home folder, longest first, with the
// name they are shown as.
std::vector<std::pair<std::string, std::string>> outside_xdg_bases() {
  std::vector<std::pair<std::string, std::string>> out;
  const auto home = lib::user_home_dir();
  for (auto name : kXdgBases) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || *value != '/') continue;
    const std::filesystem::path base = std::filesystem::path(value).lexically_normal();
    if (components_of(base).size() < 2) continue;  // "/" would swallow every path
    if (home && relative_text(base, *home, "~")) continue;  // shown below "~" already
    std::string text = lib::path_to_lossy_text(base);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    out.emplace_back(std::move(text), fmt::format("${}", name));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return out;
}

// Replaces `from` wherever `whole` accepts the hit (given the text and the hit's start and end).
template <class Whole>
void replace_where(std::string& text, std::string_view from, std::string_view to, Whole whole) {
  if (from.empty()) return;
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    const std::size_t end = hit + from.size();
    out.append(text, pos, hit - pos);
    out.append(whole(text, hit, end) ? to : from);
    pos = end;
  }
  out.append(text, pos);
  text = std::move(out);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  replace_where(text, from, to, [](const std::string&, std::size_t, std::size_t) { return true; });
}

// A whole path prefix: followed by the end, "/" or a character no path name holds in running text.
void replace_path_prefix(std::string& text, std::string_view from, std::string_view to) {
  replace_where(text, from, to, [](const std::string& t, std::size_t, std::size_t end) {
    return end == t.size() || std::string_view("/ \t\n\"'`,;:)]}").find(t[end]) != std::string_view::npos;
  });
}

// The login name from the account database (read once) and from the environment. Root's is
// left out: its folder has a rule of its own, and "root" is a word in many texts.
std::vector<std::string> user_names() {
  static const std::string account = [] {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
      return std::string(found->pw_name);
    return std::string();
  }();
  std::vector<std::string> names;
  for (const std::string& name : {account, std::string(std::getenv("USER") ? std::getenv("USER") : ""),
                                  std::string(std::getenv("LOGNAME") ? std::getenv("LOGNAME") : "")}) {
    if (name.size() < 2 || name == "root" || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
  }
  return names;
}

// Every occurrence of the name that is not part of a longer word of letters and digits.
void mask_user_name(std::string& text, std::string_view name) {
  replace_where(text, name, "<user>", [](const std::string& t, std::size_t hit, std::size_t end) {
    return (hit == 0 || !is_ascii_alnum(t[hit - 1])) && (end == t.size() || !is_ascii_alnum(t[end]));
  });
}

}  // namespace

std::string desktop_name_text(std::string_view value) {
  // Desktop and compositor names are words: letters, digits, "-", "_", "." and spaces.
  std::size_t end = 0;
  while (end < value.size() && end < 64) {
    const char c = value[end];
    if (!(is_ascii_alnum(c) || c == '-' || c == '_' || c == '.' || c == ' ')) break;
    ++end;
  }
  const std::string_view kept = lib::trim_unicode(value.substr(0, end));
  return kept.empty() ? std::string("Unknown") : std::string(kept);
}

std::string replace_user_prefix(std::string_view text, std::string_view prefix) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = text.find(prefix, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.push_back('~');
    std::size_t k = hit + prefix.size();
    while (k < text.size() && is_user_char(text[k])) ++k;
    pos = k;
  }
  out.append(text.substr(pos));
  return out;
}

std::string redact_personal_data(std::string_view text) {
  std::string s(text);
  if (auto home = home_text(); home && !home->empty() && *home != "/") replace_all(s, *home, "~");
  for (const auto& [base, shown] : outside_xdg_bases()) replace_path_prefix(s, base, shown);
  for (auto prefix : kUserPrefixes) s = replace_user_prefix(s, prefix);
  for (const auto& name : user_names()) mask_user_name(s, name);
  replace_all(s, "/root/", "<root>/");
  if (s.size() > 4 && s.ends_with("/root")) s.replace(s.size() - 5, 5, "<root>");
  return redact_secrets(s);
}

std::optional<std::string> home_relative_text(const std::filesystem::path& path) {
  auto home = lib::user_home_dir();
  if (!home) return std::nullopt;
  const auto parts = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& c : p) {
      if (!c.empty()) out.push_back(c.native());
    }
    return out;
  };
  const auto h = parts(*home), t = parts(path);
  if (h.empty() || h.size() > t.size() || !std::equal(h.begin(), h.end(), t.begin())) return std::nullopt;
  if (h.size() == t.size()) return "~";
  std::string rest;
  for (std::size_t k = h.size(); k < t.size(); ++k) {
    if (!rest.empty() && rest.back() != '/') rest.push_back('/');
    rest += t[k];
  }
  return "~/" + lib::lossy_utf8(rest);
}

std::string tilde_path(const std::filesystem::path& path) {
  if (auto below = home_relative_text(path)) return *below;
  for (auto name : kXdgBases) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || *value != '/') continue;
    if (auto below = relative_text(path, value, fmt::format("${}", name))) return redact_personal_data(*below);
  }
  return redact_personal_data(lib::path_to_lossy_text(path));
}

std::optional<std::uint64_t> find_number_after(std::string_view message, std::string_view word) {
  const std::string lower = ascii_lower(message);
  const auto at = lower.find(word);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t end = at + word.size();
  std::size_t digit = end;
  while (digit < message.size() && !(message[digit] >= '0' && message[digit] <= '9')) ++digit;
  if (digit >= message.size()) return std::nullopt;
  // Code points between the word and the digit (continuation bytes do not count).
  std::size_t between = 0;
  for (std::size_t k = end; k < digit; ++k)
    if ((static_cast<unsigned char>(message[k]) & 0xC0) != 0x80) ++between;
  if (between >= 4) return std::nullopt;
  std::size_t last = digit;
  while (last < message.size() && message[last] >= '0' && message[last] <= '9') ++last;
  std::uint64_t n = 0;
  auto r = std::from_chars(message.data() + digit, message.data() + last, n);
  if (r.ec != std::errc()) return std::nullopt;
  return n;
}

std::string describe_syntax_error(std::string_view kind, std::string_view parser_message) {
  const auto line = find_number_after(parser_message, "line");
  const auto column = find_number_after(parser_message, "column");
  if (line && column) {
    return fmt::format(fmt::runtime(lib::lang_text("{}-Syntaxfehler in Zeile {}, Spalte {}",
                                                   "{} syntax error at line {}, column {}")),
                       kind, *line, *column);
  }
  if (line) {
    return fmt::format(fmt::runtime(lib::lang_text("{}-Syntaxfehler in Zeile {}", "{} syntax error at line {}")),
                       kind, *line);
  }
  return fmt::format(fmt::runtime(lib::lang_text("{}-Syntaxfehler", "{} syntax error")), kind);
}

}  // namespace zarnwick::logging
