/*
 * Builds prompt layouts, renders merged TOML as text that can be compared, and puts that TOML
 * before a second parser. Layouts come from plain module names. `listing` and `value` parse the
 * text anew on each call, so they judge what was written and not what the generator holds in
 * memory. `listing` passes its strings through `show_glyphs`. The tomllib check runs outside the
 * process on a temporary file, so it shares no code with the parser used here.
 */
#pragma once
// Shared pieces of the starship tests: layouts, the listing form of merged files, Python's
// tomllib as a second TOML reader, and the fixture folders.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design/model/prompt.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/toml/toml.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::starship::testing {

using design::model::LayoutItem;
using design::model::PromptSeparator;
using design::model::StarshipLayout;

inline std::filesystem::path here() { return zarnwick::test::source_dir() / "tests/adapters/starship"; }
inline std::string fixture(const std::string& name) { return zarnwick::test::read_file(here() / name); }

inline LayoutItem item(std::string module) {
  LayoutItem i;
  i.module = std::move(module);
  return i;
}

// Every inner list becomes one prompt line, so an empty inner list still yields an empty line.
// Items carry just the module name; tests set colours, symbols and the rest afterwards.
inline StarshipLayout layout_of(std::vector<std::vector<std::string>> lines, PromptSeparator sep,
                                std::uint8_t padding) {
  StarshipLayout l;
  for (auto& line : lines) {
    l.lines.emplace_back();
    for (auto& m : line) l.lines.back().push_back(item(m));
  }
  l.separator = sep;
  l.padding = padding;
  return l;
}

// The glyphs of the separators as ⟨U+XXXX⟩, so listings stay readable.
inline std::string show_glyphs(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  // Progress rests on `decode_utf8_at` moving `pos` forward. The bytes between `start` and `pos`
  // are copied unchanged when they do not decode or lie outside the range: U+E0B4 turns into its
  // label, U+E0C0 stays as it is.
  while (pos < text.size()) {
    const std::size_t start = pos;
    auto cp = lib::decode_utf8_at(text, pos);
    if (cp && *cp >= 0xE0B0 && *cp <= 0xE0BF)
      out += fmt::format("⟨U+{:04X}⟩", static_cast<unsigned>(*cp));
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}

// "table  key  value" lines as the worked examples list them.
inline std::string listing(const std::string& toml_text,
                           const std::vector<std::pair<std::string, std::string>>& keys) {
  auto doc = platform::toml::Document::parse(toml_text);
  if (!doc) return "unparsable: " + doc.error().text();
  std::string out;
  for (const auto& [table, key] : keys) {
    auto v = doc->value_at({table}, key);
    // Strings show their decoded text and booleans a fixed word; other kinds show `raw`. A missing
    // key gets a visible marker, so it cannot be mistaken for an empty string.
    std::string value = !v                                              ? "<missing>"
                        : v->is_string()                                ? v->text
                        : v->kind == platform::toml::ValueKind::Boolean ? (v->boolean ? "true" : "false")
                                                                        : v->raw;
    out += fmt::format("{:<12}{:<16}{}\n", table, key, show_glyphs(value));
  }
  auto format = doc->value_at({}, "format");
  std::string_view rest = format ? std::string_view(format->text) : std::string_view();
  int n = 1;
  while (true) {
    const auto end = rest.find('\n');
    out += fmt::format("{:<16}{}\n", fmt::format("format line {}", n++), show_glyphs(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return out;
}

// One value of a TOML text, "" naming the root table.
inline std::optional<platform::toml::Value> value(const std::string& text, const std::string& table,
                                                  const std::string& key) {
  namespace toml = platform::toml;
  auto doc = toml::Document::parse(text);
  if (!doc) return std::nullopt;
  return doc->value_at(table.empty() ? toml::KeyPath{} : toml::KeyPath{table}, key);
}

// True when Python's tomllib reads the text (a second, independent TOML reader).
inline bool python_tomllib_parses(const std::string& text) {
  // Must be a writable array: mkstemp replaces the X's in place, and the resulting name is used
  // for writing, reading and removal.
  char name[] = "/tmp/zw-starship-tomllib.XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return false;
  ::close(fd);
  { std::ofstream(name, std::ios::binary) << text; }
  // The stream above is destroyed at the end of its block, so the bytes are in the file before
  // Python opens it. Exit status 0 alone counts as parsed; a Python that lacks tomllib therefore
  // also gives false.
  const std::string cmd = fmt::format(
      "/usr/bin/python3 -c 'import sys, tomllib; tomllib.load(open(sys.argv[1], \"rb\"))' {} 2>/dev/null",
      name);
  const int rc = std::system(cmd.c_str());
  std::filesystem::remove(name);
  return rc == 0;
}

}  // namespace zarnwick::adapters::starship::testing
