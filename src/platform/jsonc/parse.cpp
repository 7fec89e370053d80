// Recursive-descent JSONC parser that keeps every byte between tokens as trivia.
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/jsonc/internal.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::platform::jsonc {
namespace {

// Turns JSONC text into a Document whose stored pieces, with the brackets, colons and commas put
// back, give the same bytes again. One Parser walks the text: run takes the byte order mark and
// the leading trivia, value picks a reader by the first character, and container calls value again
// for its members. They share pos_, which moves past what has been accepted, and they report
// trouble through error, whose message fail wraps into the result. The functions in detail work on
// pieces of such text, and decode_string_token resolves escapes without checking them again.
// parse_value builds the same tree and converts its root.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// JSON's four white space characters. Outside strings and comments, other spacing such as a form
// feed ends the trivia and is then refused as an unexpected character.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The -1 is what hex4 turns into an error; decode_string_token adds the result up untested,
// because its token has already been through hex4.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4), or 0 when it is not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  // Reads past the end give 0, which is neither a continuation byte nor inside a range below, so a
  // sequence cut off by the end of the text yields 0.
  auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  auto cont = [&](std::size_t k) { return (b(k) & 0xC0u) == 0x80u; };
  unsigned c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // The second byte has a narrower range after some lead bytes: E0 needs at least A0 to rule out
    // overlong forms, and ED stops at 9F to rule out the surrogates U+D800 to U+DFFF.
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return b(1) >= lo && b(1) <= hi && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // F0 needs at least 90 against overlong forms, and F4 stops at 8F so that nothing exceeds
    // U+10FFFF.
    unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return b(1) >= lo && b(1) <= hi && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// How a character of the input is named in a message: printable ASCII in backticks, anything
// else by its code point (or its byte when it is not UTF-8).
std::string describe_char(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= 0x21 && c < 0x7F) return fmt::format("`{}`", static_cast<char>(c));
  std::size_t n = utf8_length(s, i);
  if (n == 0) return fmt::format("byte 0x{:02X}", c);
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, printed as U+00E9.
  std::uint32_t cp = n == 1 ? c : (c & (0xFFu >> (n + 1)));
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
  return fmt::format("U+{:04X}", cp);
}

// Good for one run only, since pos_, depth_ and message_ are not reset.
class Parser {
 public:
  explicit Parser(std::string_view src) : src_(src) {}

  lib::Result<Document> run() {
    Document doc;
    if (src_.starts_with(kBom)) pos_ = kBom.size();
    if (!skip_trivia()) return fail();
    // Nothing but trivia is a success, not an error: the whole text, byte order mark included,
    // becomes the lead and the root stays null. An empty text ends here too.
    if (pos_ == src_.size()) {
      Access::lead(doc).assign(src_);
      return doc;
    }
    // Cut from offset 0 rather than from behind the byte order mark, so that the mark is kept for
    // printing.
    Access::lead(doc).assign(src_.substr(0, pos_));
    auto root = value();
    if (!root) return fail();
    Access::root(doc) = std::move(root);
    std::size_t trail_start = pos_;
    if (!skip_trivia()) return fail();
    if (pos_ != src_.size()) {
      error(pos_, fmt::format("unexpected {} after the value", describe_char(src_, pos_)));
      return fail();
    }
    Access::trail(doc).assign(src_.substr(trail_start));
    return doc;
  }

 private:
  // Keeps only the first message. Line and column are counted from the start of the text here, so
  // a successful parse pays nothing for them. UTF-8 continuation bytes do not count: in {"é" 1}
  // the 1 is at byte offset 6 but is reported in column 6, not 7.
  void error(std::size_t at, std::string what) {
    if (!message_.empty()) return;
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < at && i < src_.size(); ++i) {
      if (src_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    // The byte order mark takes up no column on the first line.
    if (line == 1 && src_.starts_with(kBom)) line_start = kBom.size();
    std::size_t column = 1;
    for (std::size_t i = line_start; i < at && i < src_.size(); ++i) {
      if ((static_cast<unsigned char>(src_[i]) & 0xC0u) != 0x80u) ++column;
    }
    message_ = fmt::format("line {}, column {}: {}", line, column, what);
  }

  // Relies on each reader calling error before it returns false or nullptr; otherwise the caller
  // would get an empty message.
  lib::Unexpected fail() { return lib::Unexpected(lib::AppError::parse_error(message_)); }

  // Skips white space and comments; false on an unterminated block comment or a stray "/".
  bool skip_trivia() {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (is_blank(c)) {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
        // A carriage return ends a line comment too (old Mac line ends).
        std::size_t nl = src_.find_first_of("\r\n", pos_ + 2);
        // Stops on the line break, not behind it; the next round skips it as a blank.
        pos_ = nl == std::string_view::npos ? src_.size() : nl;
      } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
        std::size_t end = src_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) {
          error(pos_, "unterminated block comment");
          return false;
        }
        pos_ = end + 2;
      } else if (c == '/') {
        error(pos_, "unexpected `/` (a comment starts with // or /*)");
        return false;
      } else {
        return true;
      }
    }
    return true;
  }

  // A view of the source from `from` up to pos_. Take it before pos_ steps over the next token, or
  // that token would be stored as trivia.
  std::string_view trivia(std::size_t from) const { return src_.substr(from, pos_ - from); }

  // Expects pos_ on the first character of the value, with trivia already skipped. On success pos_
  // stands right behind the value.
  std::unique_ptr<Node> value() {
    if (pos_ >= src_.size()) {
      error(pos_, "unexpected end of text, expected a value");
      return nullptr;
    }
    char c = src_[pos_];
    switch (c) {
      case '{':
      case '[':
        return container(c == '{');
      case '"': {
        auto n = Access::make(Kind::string);
        std::size_t start = pos_;
        if (!string_token()) return nullptr;
        Access::text(*n).assign(src_.substr(start, pos_ - start));
        return n;
      }
      case 't':
        return literal("true", Kind::boolean);
      case 'f':
        return literal("false", Kind::boolean);
      case 'n':
        return literal("null", Kind::null);
      default:
        if (c == '-' || is_digit(c)) return number();
        error(pos_, fmt::format("expected a value, found {}", describe_char(src_, pos_)));
        return nullptr;
    }
  }

  std::unique_ptr<Node> literal(std::string_view word, Kind kind) {
    // substr shortens itself near the end of the text, so a cut-off word compares unequal. What
    // follows the word is left to the caller: for truex the value is read and the x is then
    // refused.
    if (src_.substr(pos_, word.size()) != word) {
      error(pos_, fmt::format("expected a value, found {}", describe_char(src_, pos_)));
      return nullptr;
    }
    auto n = Access::make(kind);
    Access::text(*n).assign(word);
    pos_ += word.size();
    return n;
  }

  std::unique_ptr<Node> number() {
    std::size_t start = pos_, i = pos_;
    // Stretches the quoted text over whatever still looks like part of a number, so 1.e5 is
    // reported whole although reading stopped at the e.
    auto bad = [&] {
      std::size_t end = i;
      while (end < src_.size() && (is_digit(src_[end]) || src_[end] == '.' || src_[end] == 'e' ||
                                   src_[end] == 'E' || src_[end] == '+' || src_[end] == '-'))
        ++end;
      error(start, fmt::format("invalid number `{}`", src_.substr(start, std::max(end, start + 1) - start)));
      return nullptr;
    };
    if (src_[i] == '-') ++i;
    if (i >= src_.size() || !is_digit(src_[i])) return bad();
    if (src_[i] == '0') {
      ++i;
      // A leading zero must stand alone: 0 and 0.5 pass, 01 does not.
      if (i < src_.size() && is_digit(src_[i])) return bad();
    } else {
      while (i < src_.size() && is_digit(src_[i])) ++i;
    }
    if (i < src_.size() && src_[i] == '.') {
      ++i;
      if (i >= src_.size() || !is_digit(src_[i])) return bad();
      while (i < src_.size() && is_digit(src_[i])) ++i;
    }
    if (i < src_.size() && (src_[i] == 'e' || src_[i] == 'E')) {
      ++i;
      if (i < src_.size() && (src_[i] == '+' || src_[i] == '-')) ++i;
      if (i >= src_.size() || !is_digit(src_[i])) return bad();
      while (i < src_.size() && is_digit(src_[i])) ++i;
    }
    auto n = Access::make(Kind::number);
    Access::text(*n).assign(src_.substr(start, i - start));
    pos_ = i;
    return n;
  }

  // Reads one string token at pos_ and checks its escapes, surrogates and UTF-8.
  bool string_token() {
    // pos_ stays on the opening quote until the closing one is found; all scanning is done with i.
    std::size_t start = pos_;
    std::size_t i = pos_ + 1;
    while (true) {
      // Plain run up to the next byte that needs a look.
      while (i < src_.size()) {
        // Compared as unsigned, because with a signed char the bytes from 0x80 up would be
        // negative and count as control characters.
        unsigned char u = static_cast<unsigned char>(src_[i]);
        if (u == '"' || u == '\\' || u < 0x20 || u >= 0x80) break;
        ++i;
      }
      if (i >= src_.size()) {
        error(start, "unterminated string");
        return false;
      }
      unsigned char u = static_cast<unsigned char>(src_[i]);
      if (u == '"') {
        pos_ = i + 1;
        return true;
      }
      if (u < 0x20) {
        error(i, u == '\n' ? std::string("unterminated string (a line break must be written \\n)")
                           : fmt::format("control character {} in a string", describe_char(src_, i)));
        return false;
      }
      if (u >= 0x80) {
        std::size_t n = utf8_length(src_, i);
        if (n == 0) {
          error(i, fmt::format("invalid UTF-8 ({}) in a string", describe_char(src_, i)));
          return false;
        }
        i += n;
        continue;
      }
      // Backslash.
      if (i + 1 >= src_.size()) {
        error(start, "unterminated string");
        return false;
      }
      char e = src_[i + 1];
      if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
        i += 2;
        continue;
      }
      if (e != 'u') {
        error(i, fmt::format("invalid escape `\\{}` in a string", static_cast<unsigned char>(e) >= 0x21 &&
                                                                          static_cast<unsigned char>(e) < 0x7F
                                                                      ? std::string(1, e)
                                                                      : describe_char(src_, i + 1)));
        return false;
      }
      int cp = hex4(i);
      if (cp < 0) return false;
      // A low surrogate met here has no high one before it, as a valid pair is consumed in one
      // step below.
      if (cp >= 0xDC00 && cp <= 0xDFFF) {
        error(i, fmt::format("lone surrogate `\\u{:04x}` in a string", cp));
        return false;
      }
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        int low = -1;
        if (i + 7 < src_.size() && src_[i + 6] == '\\' && src_[i + 7] == 'u') {
          low = hex4(i + 6);
          if (low < 0) return false;
        }
        if (low < 0xDC00 || low > 0xDFFF) {
          error(i, fmt::format("lone surrogate `\\u{:04x}` in a string", cp));
          return false;
        }
        // Two escapes of six characters each.
        i += 12;
        continue;
      }
      i += 6;
    }
  }

  // The value of the \uXXXX escape at src_[at], or -1 (with the error set).
  int hex4(std::size_t at) {
    int v = 0;
    for (std::size_t k = 2; k < 6; ++k) {
      int h = at + k < src_.size() ? hex_value(src_[at + k]) : -1;
      if (h < 0) {
        error(at, "invalid unicode escape (\\u needs four hexadecimal digits)");
        return -1;
      }
      v = v * 16 + h;
    }
    return v;
  }

  std::unique_ptr<Node> container(bool object) {
    std::size_t open = pos_;
    // Bounds the recursion through value: 128 open containers pass, the next one is refused before
    // its node is made.
    if (++depth_ > kMaxDepth) {
      error(open, fmt::format("nesting deeper than {} levels", kMaxDepth));
      return nullptr;
    }
    const char close = object ? '}' : ']';
    auto node = Access::make(object ? Kind::object : Kind::array);
    auto& items = Access::items(*node);
    ++pos_;
    while (true) {
      std::size_t lead_start = pos_;
      if (!skip_trivia()) return nullptr;
      if (pos_ >= src_.size()) {
        error(open, fmt::format("unterminated {} (no closing `{}`)", object ? "object" : "array", close));
        return nullptr;
      }
      // Tested before the comma rule, so a closing bracket is accepted after a trailing comma as
      // well as after a plain value. In [,] the comma is not a bracket and fails in value.
      if (src_[pos_] == close) {
        Access::tail(*node).assign(trivia(lead_start));
        ++pos_;
        break;
      }
      // Something other than the closing bracket follows a member without a comma, as in [1 2].
      if (!items.empty() && !items.back().comma) {
        error(pos_, fmt::format("expected `,` or `{}`, found {}", close, describe_char(src_, pos_)));
        return nullptr;
      }
      Access::Item item;
      item.lead.assign(trivia(lead_start));
      if (object) {
        if (src_[pos_] != '"') {
          error(pos_, fmt::format("expected a property name in double quotes, found {}", describe_char(src_, pos_)));
          return nullptr;
        }
        std::size_t key_start = pos_;
        if (!string_token()) return nullptr;
        item.key.assign(src_.substr(key_start, pos_ - key_start));
        std::size_t after_key = pos_;
        if (!skip_trivia()) return nullptr;
        if (pos_ >= src_.size() || src_[pos_] != ':') {
          error(pos_, pos_ >= src_.size() ? std::string("unexpected end of text, expected `:`")
                                          : fmt::format("expected `:` after the property name, found {}",
                                                        describe_char(src_, pos_)));
          return nullptr;
        }
        item.after_key.assign(trivia(after_key));
        // Steps over the colon first, so that it lands in neither piece of trivia.
        std::size_t after_colon = ++pos_;
        if (!skip_trivia()) return nullptr;
        item.after_colon.assign(trivia(after_colon));
      }
      item.value = value();
      if (!item.value) return nullptr;
      // The pointer stays good when node is returned, since moving a unique_ptr does not move the
      // Node it owns.
      Access::set_parent(*item.value, node.get());
      std::size_t post_start = pos_;
      if (!skip_trivia()) return nullptr;
      if (pos_ < src_.size() && src_[pos_] == ',') {
        item.post.assign(trivia(post_start));
        item.comma = true;
        ++pos_;
      } else {
        // Going back makes the next round read this trivia again from its start and store it as
        // the tail. Without this, comments before the bracket would be lost.
        pos_ = post_start;  // the trivia before the closing bracket is the tail
      }
      items.push_back(std::move(item));
    }
    // Left out on the error paths, because an error ends the whole parse.
    --depth_;
    return node;
  }

  // A view of the caller's text, which must live until run returns; the tree holds its own copies.
  std::string_view src_;
  std::size_t pos_ = 0;
  unsigned depth_ = 0;
  // Empty means that no error has been met.
  std::string message_;
};

}  // namespace

namespace detail {

// For " // a\r\n  // b\n    " the results are head_end 5, nl_end 7, above_end 14 and indent_end
// 18. With a single line feed nl_end and above_end are equal, so there are no lines above.
TriviaSplit split_trivia(std::string_view t) {
  std::size_t first = std::string_view::npos, last = std::string_view::npos;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[i];
    if (c == '\n') {
      if (first == std::string_view::npos) first = i;
      last = i;
    } else if (c == '/' && i + 1 < n) {
      if (t[i + 1] == '/') {
        // Up to the line break that ends the comment, which the next round reads.
        i += 2;
        while (i < n && t[i] != '\n' && t[i] != '\r') ++i;
        // Makes up for the loop's own step, which would otherwise jump over the line feed that
        // ends the comment.
        --i;
      } else if (t[i + 1] == '*') {
        const std::size_t end = t.find("*/", i + 2);
        if (end == std::string_view::npos) break;
        // Lands on the closing slash, so line feeds inside a block comment are never taken as
        // cuts.
        i = end + 1;
      }
    }
  }
  TriviaSplit s;
  std::size_t line_start = 0;
  if (first != std::string_view::npos) {
    // Keeps a CRLF pair together as the line break, instead of leaving the carriage return in the
    // head.
    s.head_end = first > 0 && t[first - 1] == '\r' ? first - 1 : first;
    s.nl_end = first + 1;
    line_start = last + 1;
    s.above_end = line_start;
  }
  std::size_t i = line_start;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  s.indent_end = i;
  return s;
}

// The token must have passed string_token: the quotes are cut off by position, and escapes are
// read without bounds checks.
std::string decode_string_token(std::string_view token) {
  std::string_view body = token.substr(1, token.size() - 2);
  if (body.find('\\') == std::string_view::npos) return std::string(body);
  std::string out;
  // Enough for the result, since an escape is longer than the UTF-8 it stands for.
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    char e = body[++i];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto hex = [&](std::size_t at) {
          std::uint32_t v = 0;
          for (std::size_t k = 0; k < 4; ++k) v = v * 16 + static_cast<std::uint32_t>(hex_value(body[at + k]));
          return v;
        };
        // i is on the u here. Adding 4 puts it on the last digit, and the loop's own step moves it
        // on.
        std::uint32_t cp = hex(i + 1);
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          std::uint32_t low = hex(i + 3);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        lib::append_utf8(out, static_cast<char32_t>(cp));
        break;
      }
      default: out += e; break;  // " \ /
    }
  }
  return out;
}

}  // namespace detail

lib::Result<Document> parse(std::string_view text) { return Parser(text).run(); }

// Goes through the full tree, so it cannot accept a text that parse refuses.
lib::Result<std::optional<Json>> parse_value(std::string_view text) {
  auto doc = parse(text);
  if (!doc) return lib::Unexpected(doc.error());
  // An empty optional means no value at all; the text null has a root and gives an optional that
  // holds a value.
  if (!doc->root()) return std::optional<Json>();
  return std::optional<Json>(doc->root()->to_json());
}

}  // namespace zarnwick::platform::jsonc
