// TOML 1.0 parser building the span index. The rules on which tables may be declared or
// extended follow the standard's prose the way Python's tomllib reads it, so both agree on what
// a valid document is.
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <fmt/format.h>
#include <glib.h>

#include "platform/toml/index.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::platform::toml::detail {

// Returns the id of the direct child of `table` named `key`, or kNone. Small tables are scanned in
// document order; once add_child has built the map, the answer comes from there. The map's
// transparent comparator lets a string_view be looked up without building a string.
NodeId Index::child(NodeId table, std::string_view key) const {
  const Node& t = nodes[table];
  if (t.lookup) {
    auto it = t.lookup->find(key);
    return it == t.lookup->end() ? kNone : it->second;
  }
  for (const auto& [k, id] : t.children) {
    if (k == key) return id;
  }
  return kNone;
}

// Does not check for duplicates: a repeated key would be appended to `children` while the map kept
// the first id. Callers therefore ask child() first and either reuse the node or fail.
void Index::add_child(NodeId table, std::string key, NodeId id) {
  Node& t = nodes[table];
  // Must come before the push below, which moves `key` away.
  if (t.lookup) t.lookup->emplace(key, id);
  t.children.emplace_back(std::move(key), id);
  // The 13th child triggers the map, filled from `children` including the one just added. From
  // then on both containers have to grow together.
  if (!t.lookup && t.children.size() > 12) {
    t.lookup = std::make_unique<std::map<std::string, NodeId, std::less<>>>();
    for (const auto& [k, cid] : t.children) t.lookup->emplace(k, cid);
  }
}

namespace {

// Tables, arrays and inline tables nested deeper than this are refused, so that walking the
// tree stays well within any thread's stack.
constexpr std::size_t kMaxDepth = 200;

// Thrown by Parser::fail and caught in build_index, which turns the byte offset into a line and
// column. It does not derive from std::exception, so it needs a catch clause of its own.
struct Fail {
  std::uint32_t pos;
  std::string message;
};

// Tab is allowed, but CR and LF count as control characters. The string readers depend on that:
// their scanning loops stop at a line end without testing for it separately.
bool is_ctrl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }
bool is_bare(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a byte that is not a hexadecimal digit; digit_run and escape use the sign as
// their test.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Offset of the first byte that is not part of well-formed UTF-8, or npos.
std::size_t first_invalid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    // Bounds for the second byte. Some lead bytes narrow them: 0xE0 and 0xF0 raise the lower bound
    // to shut out overlong forms, 0xED lowers the upper one to shut out surrogates, and 0xF4
    // lowers it to stay within U+10FFFF. Later bytes use the full 0x80 to 0xBF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is reported at its lead byte, and the check keeps
    // the reads below inside the buffer.
    if (i + len > n) return i;
    if (p[i + 1] < lo || p[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
    }
    i += len;
  }
  return std::string_view::npos;
}

// Gregorian calendar check: 2000-02-29 passes because 2000 divides by 400, while 1900-02-29 fails.
// The month is tested before it indexes the table.
bool valid_date(int y, int m, int d) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  int max = days[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// Expects text already checked and stripped of underscores by try_number. The sign is taken off by
// hand because from_chars rejects a leading '+', and negating at the end gives "-0.0" its negative
// zero.
double parse_double(std::string_view digits) {
  bool neg = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    neg = digits[0] == '-';
    digits.remove_prefix(1);
  }
  double v = 0.0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // from_chars leaves `v` untouched in this case, so the value has to be computed another way:
  // 1e400 becomes infinity here rather than staying 0.0.
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range of a double: rounds to infinity or zero as strtod does, locale-free.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(digits);
    v = c_locale ? strtod_l(copy.c_str(), nullptr, c_locale) : std::strtod(copy.c_str(), nullptr);
  }
  return neg ? -v : v;
}

// Recursive-descent parser, used for one run() over one text. `pos_` is the read position, and the
// last entry of `sections` is the section that key lines go to. Nodes are passed around as ids
// because make() may reallocate `nodes`; a Node reference must not be held across a call that can
// create a node.
class Parser {
 public:
  Parser(std::string_view text, Index& ix)
      : s_(reinterpret_cast<const unsigned char*>(text.data())),
        n_(static_cast<std::uint32_t>(text.size())),
        ix_(ix) {}

  // Handles one statement per pass: leading white space, then a key line, header or comment, then
  // the line end. The statement methods stop before the trailing comment, so offsets that reach
  // past the newline are filled in here.
  void run() {
    // A byte order mark is skipped but still counted: with one present, the root section starts at
    // offset 3, and offsets remain positions in the caller's text.
    if (n_ >= 3 && s_[0] == 0xEF && s_[1] == 0xBB && s_[2] == 0xBF) pos_ = 3;
    // The root has to be the first node made, since walk_header starts from id 0 and the root
    // section names table 0. A new Node is a table by default.
    ix_.nodes.emplace_back();
    ix_.nodes[0].origin = Origin::Root;
    ix_.nodes[0].section = 0;
    Section root;
    root.header_begin = root.header_end = root.content_end = pos_;
    root.table = 0;
    ix_.sections.push_back(root);
    // Only the first line end decides, even if later ones differ. With no line end at all, the
    // default "\n" stays.
    for (std::uint32_t i = 0; i < n_; ++i) {
      if (s_[i] == '\n') {
        if (i > 0 && s_[i - 1] == '\r') ix_.newline = "\r\n";
        break;
      }
    }

    while (true) {
      std::uint32_t line_begin = pos_;
      skip_ws();
      if (eof()) break;
      unsigned char c = s_[pos_];
      if (at_newline()) {
        skip_newline();
        // Blank lines leave the section record alone, so they fall between content_end and
        // body_end unless another key follows.
        continue;
      }
      std::uint32_t kv = kNone;
      bool header = false;
      if (is_bare(c) || c == '"' || c == '\'') {
        kv = key_value_statement(line_begin);
        skip_ws();
      } else if (c == '[') {
        header_statement(line_begin);
        header = true;
        skip_ws();
      } else if (c != '#') {
        fail(pos_, "expected a key, a table header or a comment");
      }
      skip_comment();
      if (!eof()) {
        if (!at_newline()) fail(pos_, "expected the end of the line after a statement");
        skip_newline();
      }
      // Fetched after the statement ran, because header_statement appends to `sections`: for a
      // header line this is the new section, for a key line the one it belongs to.
      Section& sec = ix_.sections.back();
      if (kv != kNone) {
        // key_value_statement set line_end to the end of the value; now that the comment and
        // newline are consumed, it can cover the whole line. For "a = 1 # x\n" it moves from 5 to
        // 10.
        ix_.kvs[kv].line_end = pos_;
        sec.content_end = pos_;
        sec.has_keys = true;
      } else if (header) {
        sec.header_end = sec.content_end = pos_;
      }
    }
    // Earlier sections were closed by the header that followed them; the last one runs to the end
    // of the text.
    ix_.sections.back().body_end = n_;
  }

 private:
  // Has to stay [[noreturn]]: key_part and value end in a call to it instead of a return.
  [[noreturn]] void fail(std::uint32_t at, std::string message) { throw Fail{at, std::move(message)}; }

  bool eof() const { return pos_ >= n_; }
  // Reading past the end gives -1, which matches no byte, so look-ahead such as at(pos_ + 2) needs
  // no length check of its own.
  int at(std::uint32_t i) const { return i < n_ ? s_[i] : -1; }
  // A CR counts as a line end when an LF follows. A lone CR is left for the caller to refuse.
  bool at_newline() const {
    return pos_ < n_ && (s_[pos_] == '\n' || (s_[pos_] == '\r' && at(pos_ + 1) == '\n'));
  }
  // Call it only when at_newline() holds; it takes the length from the first byte without looking
  // at the second.
  void skip_newline() { pos_ += s_[pos_] == '\r' ? 2 : 1; }
  void skip_ws() {
    while (pos_ < n_ && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  void skip_comment() {
    if (eof() || s_[pos_] != '#') return;
    ++pos_;
    while (pos_ < n_) {
      unsigned char c = s_[pos_];
      // Stops before the line end, so that run() can check it and skip_array_space can consume it.
      if (c == '\n' || (c == '\r' && at(pos_ + 1) == '\n')) return;
      if (is_ctrl(c)) fail(pos_, "control character in a comment");
      ++pos_;
    }
  }
  // Between array items, white space, line ends and comments may alternate. The loop repeats until
  // a pass moves nothing, since a comment can be followed by more blank lines.
  void skip_array_space() {
    while (true) {
      std::uint32_t before = pos_;
      while (pos_ < n_ && (s_[pos_] == ' ' || s_[pos_] == '\t' || at_newline())) {
        if (s_[pos_] == '\r') ++pos_;
        ++pos_;
      }
      skip_comment();
      if (pos_ == before) return;
    }
  }

  // Appends a node and returns its index. The append may move every existing node, so callers
  // index `nodes` again afterwards.
  NodeId make(ValueKind kind, Origin origin) {
    ix_.nodes.emplace_back();
    Node& nd = ix_.nodes.back();
    nd.kind = kind;
    nd.origin = origin;
    return static_cast<NodeId>(ix_.nodes.size() - 1);
  }

  // ---- keys ---------------------------------------------------------------------------
  std::string key_part() {
    int c = at(pos_);
    if (c >= 0 && is_bare(static_cast<unsigned char>(c))) {
      std::uint32_t b = pos_;
      while (pos_ < n_ && is_bare(s_[pos_])) ++pos_;
      return std::string(reinterpret_cast<const char*>(s_) + b, pos_ - b);
    }
    // Quoted keys take the one-line forms only. With three quotes in a row, the first two read as
    // an empty key and the third is then refused where a '.' or '=' should stand.
    if (c == '"') return basic_string();
    if (c == '\'') return literal_string();
    fail(pos_, c < 0 ? "expected a key at the end of the document" : "invalid character at the start of a key");
  }
  // Parts of a dotted key; white space after it is skipped.
  void key(std::vector<std::string>& parts) {
    parts.clear();
    parts.push_back(key_part());
    skip_ws();
    // Dots split bare text whatever it looks like: 3.14 as a key gives the parts "3" and "14",
    // while a quoted "3.14" stays one part.
    while (at(pos_) == '.') {
      ++pos_;
      skip_ws();
      parts.push_back(key_part());
      skip_ws();
    }
  }

  // ---- strings ------------------------------------------------------------------------
  void escape(std::string& out, bool multiline) {
    // Remembers the backslash, so that an unknown escape is reported there and not at the
    // character after it.
    std::uint32_t esc = pos_;
    ++pos_;  // the backslash
    int c = at(pos_);
    switch (c) {
      case 'b': out += '\b'; ++pos_; return;
      case 't': out += '\t'; ++pos_; return;
      case 'n': out += '\n'; ++pos_; return;
      case 'f': out += '\f'; ++pos_; return;
      case 'r': out += '\r'; ++pos_; return;
      case '"': out += '"'; ++pos_; return;
      case '\\': out += '\\'; ++pos_; return;
      case 'u':
      case 'U': {
        // Four or eight digits are required. Eight hexadecimal digits just fill the 32 bits of
        // `cp`, so the accumulation cannot overflow before the range check.
        int len = c == 'u' ? 4 : 8;
        ++pos_;
        std::uint32_t cp = 0;
        for (int i = 0; i < len; ++i) {
          int ch = at(pos_ + i);
          int h = ch < 0 ? -1 : hex_value(static_cast<unsigned char>(ch));
          if (h < 0) fail(pos_, "invalid hexadecimal digits in a \\u or \\U escape");
          cp = cp * 16 + static_cast<std::uint32_t>(h);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail(pos_, "escaped character is not a Unicode scalar value");
        pos_ += len;
        lib::append_utf8(out, static_cast<char32_t>(cp));
        return;
      }
      default:
        break;
    }
    if (multiline && (c == ' ' || c == '\t' || c == '\n' || (c == '\r' && at(pos_ + 1) == '\n'))) {
      // A line-ending backslash: drop the line end and the white space after it.
      skip_ws();
      // The text ended after the backslash. Returning lets multiline_string see the end and report
      // the string as unterminated.
      if (eof()) return;
      if (!at_newline()) fail(pos_, "a backslash in a string must end the line or start an escape");
      // Unlike skip_ws, this also crosses further blank lines, so the string goes on at the next
      // visible character, however many lines below.
      while (pos_ < n_ && (s_[pos_] == ' ' || s_[pos_] == '\t' || at_newline())) {
        if (s_[pos_] == '\r') ++pos_;
        ++pos_;
      }
      return;
    }
    fail(esc, "invalid escape sequence in a string");
  }

  // Copies runs of plain bytes in one go and stops at a quote, a backslash or a control character.
  // Multi-byte characters pass through unchanged, as build_index has already checked the encoding.
  std::string basic_string() {
    ++pos_;
    std::string out;
    while (true) {
      std::uint32_t run = pos_;
      while (pos_ < n_ && s_[pos_] != '"' && s_[pos_] != '\\' && !is_ctrl(s_[pos_])) ++pos_;
      out.append(reinterpret_cast<const char*>(s_) + run, pos_ - run);
      if (eof()) fail(pos_, "unterminated string");
      unsigned char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c == '\\') {
        escape(out, false);
        continue;
      }
      fail(pos_, c == '\n' || c == '\r' ? "unterminated string (line end inside a one-line string)"
                                        : "control character in a string");
    }
  }

  // There are no escapes here: a backslash is ordinary text, and the first single quote ends the
  // string.
  std::string literal_string() {
    ++pos_;
    std::uint32_t b = pos_;
    while (pos_ < n_ && s_[pos_] != '\'') {
      if (is_ctrl(s_[pos_])) {
        fail(pos_, s_[pos_] == '\n' || s_[pos_] == '\r'
                       ? "unterminated string (line end inside a one-line string)"
                       : "control character in a string");
      }
      ++pos_;
    }
    if (eof()) fail(pos_, "unterminated string");
    std::string out(reinterpret_cast<const char*>(s_) + b, pos_ - b);
    ++pos_;
    return out;
  }

  // Reads both triple-quoted forms; `literal` picks the quote character and turns escapes off.
  // Line ends are stored as a single LF even when the document uses CRLF, so the decoded text can
  // be shorter than its span.
  std::string multiline_string(bool literal) {
    unsigned char q = literal ? '\'' : '"';
    pos_ += 3;
    // A line end directly after the opening quotes is not part of the text.
    if (at_newline()) skip_newline();
    std::string out;
    while (true) {
      std::uint32_t run = pos_;
      while (pos_ < n_ && s_[pos_] != q && (literal || s_[pos_] != '\\') && !is_ctrl(s_[pos_])) ++pos_;
      out.append(reinterpret_cast<const char*>(s_) + run, pos_ - run);
      if (eof()) fail(pos_, "unterminated multi-line string");
      unsigned char c = s_[pos_];
      if (c == q) {
        // Fewer than three quotes are text. At three the string closes, and the loop below adds up
        // to two more: a followed by five quotes decodes to a and two quotes.
        if (at(pos_ + 1) == q && at(pos_ + 2) == q) {
          pos_ += 3;
          // Up to two quotes right before the closing three belong to the text.
          for (int i = 0; i < 2 && at(pos_) == q; ++i, ++pos_) out += static_cast<char>(q);
          return out;
        }
        out += static_cast<char>(q);
        ++pos_;
      } else if (c == '\\') {
        escape(out, true);
      } else if (c == '\n') {
        out += '\n';
        ++pos_;
      } else if (c == '\r' && at(pos_ + 1) == '\n') {
        out += '\n';
        pos_ += 2;
      } else {
        fail(pos_, "control character in a string");
      }
    }
  }

  // ---- scalars ------------------------------------------------------------------------
  bool digits(std::uint32_t i, int count) const {
    for (int k = 0; k < count; ++k) {
      if (!is_digit(static_cast<unsigned char>(at(i + k) < 0 ? 0 : at(i + k)))) return false;
    }
    return true;
  }
  // Reads two bytes unchecked; call it after digits(i, 2) has succeeded.
  int num2(std::uint32_t i) const { return (s_[i] - '0') * 10 + (s_[i + 1] - '0'); }

  // hh:mm:ss[.fff] at i; its end, or 0 when there is none.
  std::uint32_t time_at(std::uint32_t i) const {
    if (!digits(i, 2) || at(i + 2) != ':' || !digits(i + 3, 2) || at(i + 5) != ':' || !digits(i + 6, 2)) return 0;
    if (num2(i) > 23 || num2(i + 3) > 59 || num2(i + 6) > 59) return 0;
    std::uint32_t e = i + 8;
    // A '.' with no digit after it is not taken, so it stays behind for the caller to refuse.
    if (at(e) == '.' && digits(e + 1, 1)) {
      e += 2;
      while (digits(e, 1)) ++e;
    }
    return e;
  }

  // A date, date-time or time at pos_; kNone when the text is none of them.
  NodeId try_datetime() {
    std::uint32_t b = pos_;
    if (digits(b, 4) && at(b + 4) == '-' && digits(b + 5, 2) && at(b + 7) == '-' && digits(b + 8, 2)) {
      int y = (s_[b] - '0') * 1000 + (s_[b + 1] - '0') * 100 + num2(b + 2);
      int m = num2(b + 5), d = num2(b + 8);
      // The text has the shape of a date, so this is a hard error instead of kNone: 2023-02-30 is
      // reported as an invalid date and not retried as the number 2023.
      if (m < 1 || m > 12 || d < 1 || d > 31 || !valid_date(y, m, d)) fail(b, "invalid date");
      std::string text(reinterpret_cast<const char*>(s_) + b, 10);
      std::uint32_t e = b + 10;
      ValueKind kind = ValueKind::LocalDate;
      int sep = at(e);
      if (sep == 'T' || sep == 't' || sep == ' ') {
        // A space after a date may only be spacing. In "2024-01-01 # note" time_at finds no time
        // and returns 0, `e` stays after the date, and the value remains a local date.
        if (std::uint32_t te = time_at(e + 1)) {
          // The stored text is normalised: a space or 't' separator becomes 'T', and a 'z' becomes
          // 'Z'. Digits of the fraction are kept as written.
          text += 'T';
          text.append(reinterpret_cast<const char*>(s_) + e + 1, te - e - 1);
          e = te;
          kind = ValueKind::LocalDateTime;
          int z = at(e);
          if (z == 'Z' || z == 'z') {
            text += 'Z';
            ++e;
            kind = ValueKind::OffsetDateTime;
          } else if ((z == '+' || z == '-') && digits(e + 1, 2) && at(e + 3) == ':' && digits(e + 4, 2) &&
                     num2(e + 1) <= 23 && num2(e + 4) <= 59) {
            text.append(reinterpret_cast<const char*>(s_) + e, 6);
            e += 6;
            kind = ValueKind::OffsetDateTime;
          }
        }
      }
      NodeId id = make(kind, Origin::Value);
      ix_.nodes[id].text = std::move(text);
      pos_ = e;
      return id;
    }
    if (std::uint32_t te = time_at(b)) {
      NodeId id = make(ValueKind::LocalTime, Origin::Value);
      ix_.nodes[id].text.assign(reinterpret_cast<const char*>(s_) + b, te - b);
      pos_ = te;
      return id;
    }
    return kNone;
  }

  // Digits of `base` with single underscores between them, from i; their end.
  std::uint32_t digit_run(std::uint32_t i, int base, std::string& out) const {
    // For base 16 letters of either case count; for the others a digit must lie below the base, so
    // '2' ends a binary run.
    auto ok = [&](int c) {
      if (c < 0) return false;
      if (base == 16) return hex_value(static_cast<unsigned char>(c)) >= 0;
      return c >= '0' && c < '0' + base;
    };
    if (!ok(at(i))) return i;
    out += static_cast<char>(s_[i++]);
    while (true) {
      if (ok(at(i))) {
        out += static_cast<char>(s_[i++]);
      } else if (at(i) == '_' && ok(at(i + 1))) {
        out += static_cast<char>(s_[i + 1]);
        i += 2;
      } else {
        return i;
      }
    }
  }

  NodeId try_number() {
    std::uint32_t b = pos_;
    if (at(b) == '0' && (at(b + 1) == 'x' || at(b + 1) == 'o' || at(b + 1) == 'b')) {
      int base = at(b + 1) == 'x' ? 16 : at(b + 1) == 'o' ? 8 : 2;
      std::string d;
      std::uint32_t e = digit_run(b + 2, base, d);
      // A prefix without digits falls through to the decimal branch, which reads the 0 and leaves
      // the letter as unexpected text.
      if (!d.empty()) {
        std::uint64_t v = 0;
        auto r = std::from_chars(d.data(), d.data() + d.size(), v, base);
        // Parsed as unsigned, then limited to INT64_MAX: 0x7FFFFFFFFFFFFFFF is the largest
        // accepted, and 0xFFFFFFFFFFFFFFFF fails instead of wrapping to -1.
        if (r.ec != std::errc() || v > static_cast<std::uint64_t>(INT64_MAX)) fail(b, "integer out of range (64 bits)");
        NodeId id = make(ValueKind::Integer, Origin::Value);
        ix_.nodes[id].integer = static_cast<std::int64_t>(v);
        pos_ = e;
        return id;
      }
    }
    std::string d;
    std::uint32_t i = b;
    if (at(i) == '+' || at(i) == '-') d += static_cast<char>(s_[i++]);
    // A leading zero stands alone. From "012" this takes the 0 and leaves "12" for the caller to
    // refuse, while "0.5" goes on to the fraction below.
    if (at(i) == '0') {
      d += '0';
      ++i;
    } else if (at(i) >= '1' && at(i) <= '9') {
      i = digit_run(i, 10, d);
    } else {
      return kNone;
    }
    bool is_float = false;
    if (at(i) == '.' && digits(i + 1, 1)) {
      d += '.';
      i = digit_run(i + 1, 10, d);
      is_float = true;
    }
    if (at(i) == 'e' || at(i) == 'E') {
      std::uint32_t j = i + 1;
      std::string exp = "e";
      if (at(j) == '+' || at(j) == '-') exp += static_cast<char>(s_[j++]);
      // The exponent is collected in its own string and joined to `d` only if it has digits, so
      // "1e" gives the integer 1 with the 'e' left over.
      std::uint32_t k = digit_run(j, 10, exp);
      if (k != j) {
        d += exp;
        i = k;
        is_float = true;
      }
    }
    NodeId id;
    if (is_float) {
      id = make(ValueKind::Float, Origin::Value);
      ix_.nodes[id].number = parse_double(d);
    } else {
      std::string_view dv = d;
      // from_chars accepts '-' but not '+'. Keeping the minus in the digits lets INT64_MIN parse,
      // whose positive counterpart would not fit.
      if (!dv.empty() && dv[0] == '+') dv.remove_prefix(1);
      std::int64_t v = 0;
      auto r = std::from_chars(dv.data(), dv.data() + dv.size(), v);
      if (r.ec != std::errc()) fail(b, "integer out of range (64 bits)");
      id = make(ValueKind::Integer, Origin::Value);
      ix_.nodes[id].integer = v;
    }
    pos_ = i;
    return id;
  }

  NodeId try_special_float() {
    std::uint32_t b = pos_;
    bool neg = false;
    if (at(b) == '+' || at(b) == '-') {
      neg = at(b) == '-';
      ++b;
    }
    if (b + 3 > n_) return kNone;
    double v;
    if (std::memcmp(s_ + b, "inf", 3) == 0) {
      v = HUGE_VAL;
    } else if (std::memcmp(s_ + b, "nan", 3) == 0) {
      v = std::numeric_limits<double>::quiet_NaN();
    } else {
      return kNone;
    }
    NodeId id = make(ValueKind::Float, Origin::Value);
    ix_.nodes[id].number = neg ? -v : v;
    pos_ = b + 3;
    return id;
  }

  // ---- values -------------------------------------------------------------------------
  NodeId value(std::size_t depth) {
    // Picks the reader from the first bytes and leaves `pos_` right after the value. What follows
    // is not examined here: "truex" yields true, and the caller then refuses the x.
    int c = at(pos_);
    if (c == '"' || c == '\'') {
      // Two quotes without a third are an empty one-line string, hence the test of both following
      // bytes.
      bool ml = at(pos_ + 1) == c && at(pos_ + 2) == c;
      std::string text = ml ? multiline_string(c == '\'') : c == '"' ? basic_string() : literal_string();
      NodeId id = make(ValueKind::String, Origin::Value);
      ix_.nodes[id].text = std::move(text);
      return id;
    }
    if (c == 't' && pos_ + 4 <= n_ && std::memcmp(s_ + pos_, "true", 4) == 0) {
      pos_ += 4;
      NodeId id = make(ValueKind::Boolean, Origin::Value);
      ix_.nodes[id].boolean = true;
      return id;
    }
    if (c == 'f' && pos_ + 5 <= n_ && std::memcmp(s_ + pos_, "false", 5) == 0) {
      pos_ += 5;
      return make(ValueKind::Boolean, Origin::Value);
    }
    if (c == '[') return array(depth);
    if (c == '{') return inline_table(depth);
    // Dates go first because they start like numbers: try_number would take 1979 from 1979-05-27
    // and stop at the dash. These readers return kNone without moving `pos_`, so the next can
    // start at the same place.
    if (NodeId id = try_datetime(); id != kNone) return id;
    if (NodeId id = try_number(); id != kNone) return id;
    if (NodeId id = try_special_float(); id != kNone) return id;
    fail(pos_, c < 0 || c == '\n' || c == '\r' ? "expected a value" : "invalid value");
  }

  // Exactly 200 is accepted, 201 is not. For `x = [[1]]` in the root section the outer array is
  // checked with depth 1 and the inner with 2.
  void check_depth(std::size_t depth, std::uint32_t at) {
    if (depth > kMaxDepth) fail(at, "tables, arrays and inline tables nested too deeply");
  }

  NodeId array(std::size_t depth) {
    check_depth(depth, pos_);
    NodeId id = make(ValueKind::Array, Origin::Value);
    ix_.nodes[id].array_open = pos_;
    ++pos_;
    skip_array_space();
    // Testing for ']' at the top admits both an empty array and a trailing comma; a second comma
    // in a row reaches value() and is refused there.
    while (at(pos_) != ']') {
      std::uint32_t b = pos_;
      NodeId item = value(depth + 1);
      ix_.nodes[item].frozen = true;
      ix_.nodes[id].items.push_back(item);
      // `b` was taken after the spacing and `pos_` is read before the next spacing, so the span
      // covers the item alone. Spans and items are pushed together and share their indices.
      ix_.nodes[id].item_spans.push_back({b, pos_});
      skip_array_space();
      if (at(pos_) == ']') break;
      if (at(pos_) != ',') fail(pos_, "expected ',' or ']' in an array");
      ++pos_;
      skip_array_space();
    }
    ix_.nodes[id].array_close = pos_;
    ++pos_;
    ix_.nodes[id].frozen = true;
    return id;
  }

  NodeId inline_table(std::size_t depth) {
    check_depth(depth, pos_);
    NodeId id = make(ValueKind::Table, Origin::Inline);
    ix_.nodes[id].open = pos_;
    ++pos_;
    // Spacing uses skip_ws, not skip_array_space, so a line end or comment between entries is an
    // error.
    skip_ws();
    // A list of its own, not `parts_`: key_value_statement still needs that path after value()
    // returns, and inline tables can nest.
    std::vector<std::string> parts;
    if (at(pos_) != '}') {
      while (true) {
        std::uint32_t kb = pos_;
        key(parts);
        if (at(pos_) != '=') fail(pos_, "expected '=' after a key");
        ++pos_;
        skip_ws();
        std::uint32_t vb = pos_;
        NodeId val = value(depth + parts.size());
        std::uint32_t ve = pos_;
        auto kv = static_cast<std::uint32_t>(ix_.kvs.size());
        // The record is added after the value is read, so nested entries come first: for `a = {b =
        // 1}`, b is record 0 and a is record 1. Do not take record order for document order.
        ix_.kvs.push_back({kb, kb, vb, ve, ve, id});
        NodeId cur = id;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
          NodeId ch = ix_.child(cur, parts[i]);
          if (ch == kNone) {
            ch = make(ValueKind::Table, Origin::Dotted);
            Node& nd = ix_.nodes[ch];
            nd.dotted_inline = id;
            nd.dotted_prefix.assign(parts.begin(), parts.begin() + static_cast<long>(i) + 1);
            ix_.add_child(cur, parts[i], ch);
          } else if (ix_.nodes[ch].kind != ValueKind::Table || ix_.nodes[ch].frozen) {
            fail(kb, fmt::format("cannot add key '{}' to a value that is already complete", parts[i]));
          }
          ix_.nodes[ch].last_kv = kv;
          cur = ch;
        }
        if (ix_.child(cur, parts.back()) != kNone) fail(kb, fmt::format("duplicate key '{}'", parts.back()));
        ix_.add_child(cur, parts.back(), val);
        ix_.nodes[val].kv = kv;
        if (ix_.nodes[val].kind == ValueKind::Table || ix_.nodes[val].kind == ValueKind::Array) ix_.nodes[val].frozen = true;
        ix_.nodes[id].entries.push_back(kv);
        skip_ws();
        if (at(pos_) == '}') break;
        if (at(pos_) != ',') fail(pos_, "expected ',' or '}' in an inline table");
        ++pos_;
        // After a comma the loop goes straight to key(), so a trailing comma before '}' is an
        // error.
        skip_ws();
      }
    }
    ix_.nodes[id].close = pos_;
    ++pos_;
    // Freezing this node also closes the dotted tables inside it, which are not frozen themselves:
    // a later path from outside meets this node first and stops.
    ix_.nodes[id].frozen = true;
    return id;
  }

  // ---- statements ---------------------------------------------------------------------
  std::uint32_t key_value_statement(std::uint32_t line_begin) {
    std::uint32_t kb = pos_;
    key(parts_);
    if (at(pos_) != '=') fail(pos_, "expected '=' after a key");
    ++pos_;
    skip_ws();
    std::uint32_t vb = pos_;
    std::size_t depth = ix_.sections.back().depth + parts_.size();
    // Checked before the value is read, so that a dotted key of 201 parts is refused even when its
    // value is a plain number.
    check_depth(depth, kb);
    NodeId val = value(depth);
    std::uint32_t ve = pos_;
    auto kv = static_cast<std::uint32_t>(ix_.kvs.size());
    ix_.kvs.push_back({line_begin, kb, vb, ve, ve, kNone});
    auto section = static_cast<std::uint32_t>(ix_.sections.size() - 1);
    NodeId cur = ix_.sections.back().table;
    for (std::size_t i = 0; i + 1 < parts_.size(); ++i) {
      NodeId ch = ix_.child(cur, parts_[i]);
      if (ch == kNone) {
        ch = make(ValueKind::Table, Origin::Dotted);
        ix_.add_child(cur, parts_[i], ch);
      } else {
        Node& nd = ix_.nodes[ch];
        // Tested before the kind, so a path through an array of tables gets this message too: its
        // list node is marked explicit when it is made.
        if (nd.explicit_table) fail(kb, fmt::format("table '{}' is already defined and cannot be extended here", parts_[i]));
        if (nd.kind != ValueKind::Table || nd.frozen) fail(kb, fmt::format("cannot add key '{}' to a value that is already complete", parts_[i]));
      }
      Node& nd = ix_.nodes[ch];
      // A table implied by a deeper header gets its home here. After [a.b.c] and then [a] with
      // `b.d = 1`, b turns from Implicit to Dotted, with section 2 and prefix "b".
      if (nd.origin == Origin::Implicit || (nd.origin == Origin::Dotted && nd.dotted_section == kNone)) {
        nd.origin = Origin::Dotted;
        nd.dotted_section = section;
        nd.dotted_prefix.assign(parts_.begin(), parts_.begin() + static_cast<long>(i) + 1);
      }
      if (nd.dotted_section == section) nd.last_kv = kv;
      // Not marked explicit yet, as the next lines of this section may still add to it.
      // header_statement does the marking.
      pending_.push_back(ch);
      cur = ch;
    }
    if (ix_.child(cur, parts_.back()) != kNone) fail(kb, fmt::format("duplicate key '{}'", parts_.back()));
    ix_.add_child(cur, parts_.back(), val);
    Node& v = ix_.nodes[val];
    v.kv = kv;
    if (v.kind == ValueKind::Table || v.kind == ValueKind::Array) v.frozen = true;
    return kv;
  }

  // Walks a header's path to its parent table, making implied tables on the way.
  NodeId walk_header(std::uint32_t kb, std::size_t count) {
    NodeId cur = 0;
    for (std::size_t i = 0; i < count; ++i) {
      NodeId ch = ix_.child(cur, parts_[i]);
      if (ch == kNone) {
        ch = make(ValueKind::Table, Origin::Implicit);
        ix_.add_child(cur, parts_[i], ch);
      } else {
        const Node& nd = ix_.nodes[ch];
        if (nd.frozen) fail(kb, fmt::format("'{}' is an inline table or array and cannot be extended", parts_[i]));
        if (nd.array_of_tables) {
          // Headers below an array of tables belong to its newest element: after two [[a]], [a.b]
          // goes into the second. The list is not empty, since header_statement adds an element
          // right after creating it.
          ch = nd.items.back();
        } else if (nd.kind != ValueKind::Table) {
          fail(kb, fmt::format("key '{}' already holds a value", parts_[i]));
        }
      }
      cur = ch;
    }
    return cur;
  }

  void header_statement(std::uint32_t line_begin) {
    // A new header closes the tables made by dotted keys in the previous section. After `[fruit]`
    // and `apple.color = 1`, the header [fruit.apple] is refused, but [fruit.apple.taste] is
    // allowed, as it only passes through. This has to run before the checks below.
    for (NodeId id : pending_) ix_.nodes[id].explicit_table = true;
    pending_.clear();
    bool aot = at(pos_ + 1) == '[';
    pos_ += aot ? 2 : 1;
    skip_ws();
    std::uint32_t kb = pos_;
    key(parts_);
    // An array of tables and its items are two levels.
    std::size_t depth = 2 * parts_.size();
    check_depth(depth, kb);
    NodeId parent = walk_header(kb, parts_.size() - 1);
    const std::string& last = parts_.back();
    NodeId table;
    NodeId existing = ix_.child(parent, last);
    if (aot) {
      if (at(pos_) != ']' || at(pos_ + 1) != ']') fail(pos_, "expected ']]' at the end of an array-of-tables header");
      pos_ += 2;
      NodeId list = existing;
      if (list == kNone) {
        list = make(ValueKind::Array, Origin::Value);
        ix_.nodes[list].array_of_tables = true;
        ix_.nodes[list].explicit_table = true;
        ix_.add_child(parent, last, list);
      } else if (ix_.nodes[list].frozen || !ix_.nodes[list].array_of_tables) {
        fail(kb, fmt::format("'{}' is already defined and is not an array of tables", last));
      }
      table = make(ValueKind::Table, Origin::AotElement);
      ix_.nodes[list].items.push_back(table);
    } else {
      if (at(pos_) != ']') fail(pos_, "expected ']' at the end of a table header");
      ++pos_;
      if (existing == kNone) {
        table = make(ValueKind::Table, Origin::Header);
        ix_.add_child(parent, last, table);
      } else {
        Node& nd = ix_.nodes[existing];
        // The list of an array of tables is explicit as well, so [a] after [[a]] gets this
        // message. A table that was only implied passes: [a.b] followed by [a] is valid.
        if (nd.explicit_table || nd.frozen) fail(kb, fmt::format("table '{}' is defined twice", last));
        if (nd.kind != ValueKind::Table) fail(kb, fmt::format("key '{}' already holds a value", last));
        nd.origin = Origin::Header;
        table = existing;
      }
      ix_.nodes[table].explicit_table = true;
    }
    // The previous section ends where this header's line starts, so comments above the header
    // belong to its body. This must be set before the new section becomes the last one.
    ix_.sections.back().body_end = line_begin;
    Section sec;
    sec.header_begin = line_begin;
    sec.table = table;
    sec.depth = static_cast<std::uint32_t>(depth);
    ix_.sections.push_back(sec);
    ix_.nodes[table].section = static_cast<std::uint32_t>(ix_.sections.size() - 1);
  }

  const unsigned char* s_;
  std::uint32_t n_;
  std::uint32_t pos_ = 0;
  Index& ix_;
  // Tables that dotted keys passed through since the last header. An id can appear several times,
  // which does no harm because it only leads to setting a flag.
  std::vector<NodeId> pending_;
  // The path of the statement being read; walk_header and header_statement work on it after key()
  // fills it.
  std::vector<std::string> parts_;
};

// Turns a byte offset into the position used in messages, counted from 1. Columns count
// characters, not bytes, by skipping UTF-8 continuation bytes: an offset just after a two-byte
// letter at the line start gives column 2.
std::string position_text(std::string_view text, std::uint32_t pos) {
  if (pos > text.size()) pos = static_cast<std::uint32_t>(text.size());
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < pos; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t i = line_start; i < pos; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return fmt::format("line {}, column {}", line, column);
}

}  // namespace

lib::Result<std::unique_ptr<Index>> build_index(std::string_view text) {
  // Offsets are 32-bit and UINT32_MAX itself serves as kNone, so a text of that size or more is
  // refused before the parser narrows its length.
  if (text.size() >= UINT32_MAX) return std::unexpected(lib::AppError::parse_error("document too large"));
  // Checked up front for the whole text, so the parser can copy bytes into strings and keys
  // without validating them again.
  if (auto bad = first_invalid_utf8(text); bad != std::string_view::npos) {
    return std::unexpected(lib::AppError::parse_error(
        fmt::format("{}: the text is not valid UTF-8", position_text(text, static_cast<std::uint32_t>(bad)))));
  }
  auto ix = std::make_unique<Index>();
  try {
    Parser p(text, *ix);
    p.run();
  } catch (const Fail& f) {
    return std::unexpected(lib::AppError::parse_error(fmt::format("{}: {}", position_text(text, f.pos), f.message)));
  } catch (const std::exception& e) {
    // Failures that are not about the document, such as running out of memory, become an internal
    // error without a position. In either case the partly built index is dropped.
    return std::unexpected(lib::AppError::internal(e.what()));
  }
  return ix;
}

}  // namespace zarnwick::platform::toml::detail
