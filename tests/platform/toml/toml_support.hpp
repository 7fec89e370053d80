/*
 * Brings the results of two TOML parsers into one form in which they can be compared for equality.
 * A decoded Value is walked recursively into JSON, with its date and time kinds going through
 * iso_text so that both sides spell the same moment alike. The Python side is reached through a
 * list file and a pipe, and its answers pair with the input files by position alone. Generator
 * produces text only and touches no files; its state is one random engine plus the line ending of
 * the current document, so a text depends on the seed and on the documents drawn before it.
 */
#pragma once
// Test helpers: the decoded tree as tagged JSON (the form tomllib_oracle.py prints), a run of
// the Python oracle over files, and a generator of random documents (valid and broken).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/toml/toml.hpp"

namespace zarnwick::platform::toml::test {

// Date and time text as Python's isoformat writes it: at most six fraction digits (cut, not
// rounded), none when they are all zero, a zero offset as +00:00.
inline std::string iso_text(ValueKind kind, const std::string& text) {
  std::string date, time, offset;
  std::string t = text;
  if (kind == ValueKind::LocalDate) return t;
  if (kind != ValueKind::LocalTime) {
    // The date fills the first ten characters. The separator at index 10 is replaced, whatever it
    // was, so "1979-05-27 07:32:00" gets a T. The text must be at least eleven characters long, or
    // substr(11) throws.
    date = t.substr(0, 10) + "T";
    t = t.substr(11);
  }
  // Hours, minutes and seconds are taken as exactly eight characters; what follows is a fraction,
  // an offset, both or nothing.
  time = t.substr(0, 8);
  std::size_t i = 8;
  std::string frac;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) frac += t[i++];
  }
  offset = t.substr(i);
  if (offset == "Z" || offset == "-00:00") offset = "+00:00";
  // Cut first, then padded: "123456789" becomes "123456" and "5" becomes "500000". A missing
  // fraction is padded to six zeros as well, and the next line clears it again.
  frac = frac.substr(0, 6);
  frac.resize(6, '0');
  if (frac == "000000") frac.clear();
  return date + time + (frac.empty() ? "" : "." + frac) + offset;
}

inline nlohmann::json tagged(const Value& v) {
  switch (v.kind) {
    // Strings and booleans stay plain JSON; the other scalars become an object with one tag, which
    // keeps the integer 1 apart from the string "1".
    case ValueKind::String: return v.text;
    case ValueKind::Boolean: return v.boolean;
    case ValueKind::Integer: return {{"int", std::to_string(v.integer)}};
    case ValueKind::Float: {
      // JSON has no number for nan or infinity, hence text. The sign of a nan is dropped, so nan
      // and -nan compare equal, whereas -0.0 keeps its sign as "-0". Seventeen significant digits
      // are enough to tell any two doubles apart.
      std::string f = std::isnan(v.number)   ? "nan"
                      : std::isinf(v.number) ? (v.number > 0 ? "inf" : "-inf")
                                             : fmt::format("{:.17g}", v.number);
      return {{"float", f}};
    }
    case ValueKind::OffsetDateTime: return {{"odt", iso_text(v.kind, v.text)}};
    case ValueKind::LocalDateTime: return {{"ldt", iso_text(v.kind, v.text)}};
    case ValueKind::LocalDate: return {{"ld", iso_text(v.kind, v.text)}};
    case ValueKind::LocalTime: return {{"lt", iso_text(v.kind, v.text)}};
    case ValueKind::Array: {
      // Created explicitly as an array: a default json value is null, and an empty TOML array
      // would otherwise come out as that. The table case does the same with object().
      nlohmann::json a = nlohmann::json::array();
      for (const auto& item : v.items) a.push_back(tagged(item));
      return a;
    }
    case ValueKind::Table: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [k, item] : v.entries) o[k] = tagged(item);
      return o;
    }
  }
  return nullptr;
}

// tomllib's verdict on each file, in order: {"ok":false} or {"ok":true,"value":...}.
// `scratch` is a folder for the list of files handed to Python.
inline std::vector<nlohmann::json> run_oracle(const std::vector<std::filesystem::path>& files,
                                              const std::filesystem::path& scratch) {
  std::vector<nlohmann::json> out;
  if (files.empty()) return out;
  auto list = scratch / "oracle-list.txt";
  {
    // The inner block closes the stream, and so flushes the list, before Python opens it.
    std::ofstream l(list);
    for (const auto& f : files) l << f.string() << "\n";
  }
  // Single quotes keep the shell from splitting paths at spaces, so neither path may contain a
  // single quote itself. Paths in the list are separated by line breaks and must not contain any.
  std::string cmd = "/usr/bin/python3 '" + std::string(ZW_TOML_ORACLE) + "' '@" + list.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  // The result is empty here just as for an empty file list, so a caller has to compare its size
  // with the number of files.
  if (!p) return out;
  char buf[65536];
  std::string all;
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  pclose(p);
  std::size_t start = 0;
  while (start < all.size()) {
    auto nl = all.find('\n', start);
    if (nl == std::string::npos) nl = all.size();
    // With exceptions turned off, an unreadable line gives a discarded value instead of a throw.
    // It still takes its place in the vector, so later answers stay aligned with their files.
    out.push_back(nlohmann::json::parse(all.substr(start, nl - start), nullptr, false));
    start = nl + 1;
  }
  return out;
}

// Random documents from small pools of names, so that duplicate keys, redefined and implied
// tables and their conflicts come up often; some get a few random bytes changed.
class Generator {
 public:
  // `broken_percent`: how often a value comes from the invalid lists and a document gets a few
  // random bytes changed; 0 keeps every value valid (table and key conflicts still arise).
  Generator(unsigned seed, int broken_percent) : rng_(seed), broken_percent_(broken_percent) {}

  std::string document() {
    // Drawn before any statement, since trail(), array() and the comment lines all read nl_. The
    // string pool has line breaks of its own, so a document can still mix both kinds.
    nl_ = chance(15) ? "\r\n" : "\n";
    std::string out;
    if (chance(5)) out += "\xEF\xBB\xBF";
    int statements = pick(1, 14);
    for (int i = 0; i < statements; ++i) {
      // Out of 100: 55 key/value lines, 15 table headers, 10 array-of-tables headers, 10 comments
      // and 10 blank lines.
      int r = pick(0, 99);
      out += indent();
      if (r < 55) {
        out += key() + ws() + "=" + ws() + value(0) + trail();
      } else if (r < 70) {
        out += "[" + ws() + key() + ws() + "]" + trail();
      } else if (r < 80) {
        out += "[[" + ws() + key() + ws() + "]]" + trail();
      } else if (r < 90) {
        out += "# comment " + std::string(chance(20) ? "with ❯ glyph \xEE\x82\xB0" : "") + nl_;
      } else {
        out += nl_;
      }
    }
    // One document in five loses its final line ending, to cover input that stops right after a
    // token. For CRLF both bytes go, so no lone carriage return is left behind.
    if (chance(20) && !out.empty() && out.back() == '\n') {
      out.pop_back();
      if (!out.empty() && out.back() == '\r') out.pop_back();
    }
    if (chance(broken_percent_)) mutate(out);
    return out;
  }

 private:
  // pick gives 0 to 99, so 0 percent never holds and 100 percent always does.
  bool chance(int percent) { return pick(0, 99) < percent; }
  // Both bounds are inclusive. The C++ standard fixes the output of mt19937 but not that of the
  // distribution, nor the order in which the operands of + are evaluated, so a seed repeats its
  // documents only with the same toolchain.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // The vector must not be empty, as the upper bound would then be -1. The result refers into v;
  // ws() and indent() pass a temporary, which works because they copy the string within the same
  // expression.
  template <class T>
  const T& one(const std::vector<T>& v) { return v[static_cast<std::size_t>(pick(0, static_cast<int>(v.size()) - 1))]; }

  const std::string& either(const std::vector<std::string>& valid, const std::vector<std::string>& invalid) {
    return chance(broken_percent_) ? one(invalid) : one(valid);
  }
  std::string ws() { return chance(70) ? (chance(85) ? " " : "") : one<std::string>({"\t", "  ", " \t"}); }
  std::string indent() { return chance(85) ? "" : one<std::string>({"  ", "\t", " "}); }
  std::string trail() {
    std::string t = chance(20) ? ws() + "# note" : (chance(10) ? " " : "");
    return t + nl_;
  }
  std::string key_part() {
    static const std::vector<std::string> parts = {
        "a", "b", "c", "x-y", "_k", "1", "true", "key", "\"a\"", "'b'", "\"\xC3\xA9\"", "\"\"",
        "\"a.b\"", "\"tab\\there\"", "'c'", "\"\\u0061\""};
    return one(parts);
  }
  std::string key() {
    std::string k = key_part();
    int extra = chance(35) ? pick(1, 2) : 0;
    for (int i = 0; i < extra; ++i) k += (chance(80) ? "." : ws() + "." + ws()) + key_part();
    return k;
  }
  std::string value(int depth) {
    // From depth 2 the range ends at 79, which cuts off arrays (80 to 89) and inline tables (90 to
    // 99). An array at depth 0 may hold an array at depth 1, whose items are then scalars, so the
    // recursion ends.
    int r = pick(0, depth >= 2 ? 79 : 99);
    if (r < 16) return integer();
    if (r < 28) return floating();
    if (r < 34) return chance(50) ? "true" : "false";
    if (r < 58) return string();
    if (r < 80) return datetime();
    if (r < 90) return array(depth);
    return inline_table(depth);
  }
  std::string integer() {
    static const std::vector<std::string> fixed = {
        "0", "-0", "+0", "42", "+17", "-17", "1_000", "5_349_221", "0xDEADBEEF", "0xdead_beef",
        "0o755", "0o0_1", "0b1101", "0b1_0", "9223372036854775807", "-9223372036854775808",
        "0x7FFFFFFFFFFFFFFF"};
    // The first two are the same number, one above the largest signed 64-bit integer; that largest
    // value itself is in the valid list, in decimal and in hex.
    static const std::vector<std::string> broken = {
        "9223372036854775808", "0x8000000000000000", "01", "1__0", "1_", "0x", "+0x1", "0X1F", "_1", "-01"};
    if (chance(60)) return std::to_string(pick(-100000, 100000));
    return either(fixed, broken);
  }
  std::string floating() {
    static const std::vector<std::string> fixed = {
        "3.14", "-0.0", "+0.0", "1e10", "1E-5", "6.02e+23", "1_000.5", "inf", "-inf", "+inf", "nan",
        "+nan", "-nan", "1e999", "-1e-999", "3.1_4", "0.1", "224_617.445_991_228", "1e05", "5e+22",
        "9_224_617.445_991_228_313", "4.9e-324", "1.7976931348623157e308"};
    static const std::vector<std::string> broken = {"1.", ".5", "1.5e", "1e_5", "1_e5", "00.5", "infinity", "NaN"};
    // The fraction is not padded: -5 and 7 give "-5.7", not "-5.00007".
    if (chance(40)) return fmt::format("{}.{}", pick(-999, 999), pick(0, 99999));
    return either(fixed, broken);
  }
  std::string string() {
    static const std::vector<std::string> fixed = {
        "\"plain\"", "\"\"", "''", "\"quote \\\" and \\\\ back\"", "\"\\n\\t\\b\\f\\r\"",
        "\"\\u00e9\\U0001F600\"", "\"tab\there\"", "'C:\\path'", "\"❯ \xEE\x82\xB0 glyph\"",
        "\"\"\"\nmulti\nline\"\"\"", "\"\"\"one \\\n    two\"\"\"", "\"\"\"quotes \"\" inside\"\"\"",
        "\"\"\"ends with quotes\"\"\"\"\"", "'''\nliteral 'x' ''\n'''", "'''ends'''''",
        "\"\"\"trailing \\  \n  ws\"\"\"", "\"\"\"crlf\r\nkept\"\"\"", "'''\r\nlit\r\n'''", "\"\\u00E9\"",
        "\"\"\"\\\r\n  joined\"\"\"", "\"\\U000F0001 \\uE0B0\""};
    // At most two quotes may stand directly before the closing three, so five in a row at the end
    // are valid and appear in the list above, while the six used here are not.
    static const std::vector<std::string> broken = {
        "\"\\uD800\"", "\"\\x41\"", "'it''s'", "\"\\U00110000\"", "\"del\x7f\"", "\"\"\"six\"\"\"\"\"\"",
        "\"\"\"bad \\ x\"\"\"", "\"unterminated", "\"line\nbreak\"", "\"\\e\"", "'''x''''''"};
    return either(fixed, broken);
  }
  std::string datetime() {
    // The entry with a trailing space checks that a space after a date, which may also introduce a
    // time, leaves a plain date when no time follows. Fractions of seven and nine digits reach the
    // cut in iso_text.
    static const std::vector<std::string> fixed = {
        "1979-05-27T07:32:00Z", "1979-05-27T00:32:00-07:00", "1979-05-27T00:32:00.999999-07:00",
        "1979-05-27 07:32:00Z", "1979-05-27t07:32:00z", "1979-05-27T07:32:00.5+05:30",
        "1979-05-27T07:32:00", "1979-05-27T00:32:00.123456789", "1979-05-27", "07:32:00",
        "00:32:00.999999", "00:32:00.1234567", "2000-02-29", "1979-05-27T07:32:00-00:00", "1979-05-27 ",
        "2024-12-31T23:59:59.000001+23:59"};
    static const std::vector<std::string> broken = {
        "2001-02-29", "1979-13-01", "1979-05-27T24:00:00", "1979-05-27T07:60:00", "1979-05-27T07:32:60",
        "1979-05-27T07:32", "1979-05-27T07:32:00+24:00", "07:32", "1979-5-27", "1979-05-27T07:32:00.Z",
        "1900-02-29"};
    return either(fixed, broken);
  }
  std::string array(int depth) {
    int n = pick(0, 4);
    bool multi = chance(40);
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
      out += multi ? nl_ + "  " : (i ? ws() : "");
      out += value(depth + 1);
      // Between items the comma is always written; after the last one it appears in 30 percent of
      // cases, as TOML allows in arrays.
      if (i + 1 < n || chance(30)) out += ",";
      // Only in multi-line form, because a comment runs to the end of its line and would otherwise
      // swallow the closing bracket.
      if (multi && chance(25)) out += " # item";
    }
    if (multi) out += nl_;
    return out + "]";
  }
  std::string inline_table(int depth) {
    int n = pick(0, 3);
    std::string out = "{" + ws();
    for (int i = 0; i < n; ++i) {
      if (i) out += "," + ws();
      out += key() + ws() + "=" + ws() + value(depth + 1);
    }
    // Integer division: a broken_percent_ of 20 gives 6 percent, and anything below 3 gives none.
    if (chance(broken_percent_ / 3)) out += ",";
    return out + ws() + "}";
  }
  // Edits single bytes, so a multi-byte glyph can be torn into invalid UTF-8, and the outcome may
  // also still be a valid document. The loop stops once the text is empty, since no position is
  // left to pick.
  void mutate(std::string& s) {
    static const std::string bytes = "\"'[]{}=,.#\n\\ x0\r\t";
    int n = pick(1, 3);
    for (int i = 0; i < n && !s.empty(); ++i) {
      auto at = static_cast<std::size_t>(pick(0, static_cast<int>(s.size()) - 1));
      if (chance(50)) {
        s.erase(at, 1);
      } else {
        s.insert(at, 1, bytes[static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1))]);
      }
    }
  }

  std::mt19937 rng_;
  int broken_percent_;
  std::string nl_ = "\n";
};

}  // namespace zarnwick::platform::toml::test
