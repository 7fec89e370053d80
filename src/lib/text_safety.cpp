/*
 * Refuses text that resembles scripts or shell commands, and separately reads six-digit hex
 * colours. The text check runs from cheap to costly tests and reports the first that fails. Its
 * last two tests, for patterns and for whole words, share one copy lowered in ASCII, so the
 * entries of both tables must be in lower case.
 */
#include "lib/text_safety.hpp"

#include <string>

#include <fmt/format.h>
#include <glib.h>

#include "lib/unicode.hpp"

namespace zarnwick::lib {
namespace {

// Matched as plain substrings, spaces included, so "a | shelf" is refused because of "| sh". Keep
// the array size equal to the number of entries: a spare slot would be an empty pattern, which is
// found in every text.
constexpr std::array<std::string_view, 23> kShellPatterns{
    "| sh",     "|sh",     "| bash",    "|bash",      "| zsh",  "|zsh",           "| fish",  "|fish",
    "| sudo",   "|sudo",   "; rm ",     ";rm ",       "&& rm ", "|| rm ",         "; sudo ", "&& sudo ",
    "|| sudo ", "|| doas ", "|| pkexec ", "mkfs ",     ":(){ :|:& };:", "curl |", "wget |",
};

// Compared with whole words only, so "executive" passes although it begins with "exec".
constexpr std::array<std::string_view, 6> kForbiddenWords{"sudo", "doas", "pkexec", "run0", "eval", "exec"};

Unexpected violation(std::string text) { return Unexpected(AppError::security_violation(std::move(text))); }

bool is_word_char(char32_t cp) { return cp == '_' || cp == '-' || g_unichar_isalnum(static_cast<gunichar>(cp)); }

// The first word (maximal run of letters, digits, "_" and "-") equal to a forbidden word.
std::optional<std::string_view> first_forbidden_word(std::string_view lower) {
  std::size_t pos = 0, word_start = std::string_view::npos;
  const auto check = [&](std::size_t end) -> std::optional<std::string_view> {
    if (word_start == std::string_view::npos) return std::nullopt;
    const auto word = lower.substr(word_start, end - word_start);
    // Closes the word, so that the next word character opens a new one and a run of separators is
    // not checked again.
    word_start = std::string_view::npos;
    for (auto w : kForbiddenWords)
      if (word == w) return w;
    return std::nullopt;
  };
  while (pos < lower.size()) {
    // Decoding moves pos past the character, so its start is kept: it is where a word begins or,
    // at a separator, ends.
    const std::size_t at = pos;
    auto cp = decode_utf8_at(lower, pos);
    if (!cp) ++pos;  // an invalid byte separates words
    if (cp && is_word_char(*cp)) {
      if (word_start == std::string_view::npos) word_start = at;
      continue;
    }
    if (auto hit = check(at)) return hit;
  }
  // A word that reaches the end of the text has no separator after it and is checked here, as in
  // "run sudo".
  return check(lower.size());
}

}  // namespace

Result<void> check_text_safety(std::string_view x) {
  // Counts bytes, not characters: an umlaut takes two in UTF-8. Both messages spell out the
  // number, so they must change together with the limit.
  if (x.size() > kMaxSafeTextBytes) {
    return violation(lang_text("Ein Text ist länger als die erlaubten 8192 Bytes",
                               "String exceeds maximum allowed length of 8192 bytes"));
  }
  for (char c : x) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
    // characters without this cast.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 && b != '\t' && b != '\n' && b != '\r') {
      return violation(lang_text("Ein Text enthält ein verbotenes Steuerzeichen", "String contains forbidden control character"));
    }
  }
  if (trim_unicode_start(x).starts_with("#!") || x.find("\n#!") != std::string_view::npos) {
    return violation(lang_text("Ein Text enthält den Kopf eines ausführbaren Skripts (Shebang)",
                               "String contains executable script shebang header"));
  }
  if (x.find("$(") != std::string_view::npos || x.find("${") != std::string_view::npos ||
      x.find('`') != std::string_view::npos) {
    return violation(lang_text("Ein Text enthält eine Befehlsersetzung oder Parameter-Erweiterung",
                               "String contains command substitution or parameter expansion syntax"));
  }
  std::string lower(x);
  // Only A to Z change, so multi-byte characters stay intact.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (auto pattern : kShellPatterns) {
    if (lower.find(pattern) != std::string::npos) {
      return violation(fmt::format(fmt::runtime(lang_text("Ein Text enthält ein verbotenes Shell-Ausführungsmuster: {}",
                                                          "String contains forbidden shell execution pattern: {}")),
                                   pattern));
    }
  }
  if (auto word = first_forbidden_word(lower)) {
    return violation(fmt::format(fmt::runtime(lang_text("Ein Text enthält ein verbotenes Ausführungswort: {}",
                                                        "String contains forbidden execution keyword: {}")),
                                 *word));
  }
  return {};
}

// Leading "#" signs are optional, and exactly six digits must follow, so "#fff" gives nothing.
// "#1e90ff" gives 30, 144, 255.
std::optional<Rgb> parse_hex_color(std::string_view text) {
  std::string_view s = trim_unicode(text);
  while (s.starts_with('#')) s.remove_prefix(1);
  if (s.size() != 6) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<std::uint8_t, 3> out{};
  for (int k = 0; k < 3; ++k) {
    // Two digits make one byte: "1e" is 1 * 16 + 14 = 30. A -1 from either digit must be caught
    // before they are combined.
    const int hi = nibble(s[2 * k]), lo = nibble(s[2 * k + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[k] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Rgb{out[0], out[1], out[2]};
}

}  // namespace zarnwick::lib
