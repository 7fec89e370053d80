#include "platform/json/json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fmt/format.h>

#include "lib/cpu.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::platform::json {

// ---- numbers ---------------------------------------------------------------------------
namespace {

// Lays out shortest digits as ryu does: `digits` are the significant digits, `exp10` the
// power of ten of the first one; plain notation while the value has at most `max_int_digits`
// integer digits or four leading fraction zeros, otherwise d.ddde-N.
std::string ryu_layout(bool negative, std::string_view digits, int exp10, int max_int_digits) {
  std::string out;
  if (negative) out.push_back('-');
  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // 10^(kk-1) <= v < 10^kk
  const int k = kk - length;
  if (k >= 0 && kk <= max_int_digits) {
    out.append(digits);
    out.append(static_cast<std::size_t>(k), '0');
    out.append(".0");
  } else if (kk > 0 && kk <= max_int_digits) {
    out.append(digits.substr(0, static_cast<std::size_t>(kk)));
    out.push_back('.');
    out.append(digits.substr(static_cast<std::size_t>(kk)));
  } else if (kk > -5 && kk <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(digits);
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits.substr(1));
    }
    out.push_back('e');
    out.append(std::to_string(kk - 1));
  }
  return out;
}

// Splits to_chars' shortest scientific form ("-1.234e+05") into sign, digits and exponent.
template <class F>
std::string shortest(F v, int max_int_digits) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  auto exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
  return ryu_layout(negative, digits, exp10, max_int_digits);
}

}  // namespace

std::string format_f64(double v) {
  if (!std::isfinite(v)) return "null";
  return shortest(v, 16);
}

std::string format_f32(float v) {
  if (!std::isfinite(v)) return "null";
  return shortest(v, 13);
}

Json f32(float v) {
  if (!std::isfinite(v)) return Json(static_cast<double>(v));
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  double d = 0;
  std::from_chars(buf, res.ptr, d);
  return Json(d);
}

// ---- bytes of strings ------------------------------------------------------------------
namespace {

// Bytes a string holds as they are: printable ASCII except the quote and the backslash.
constexpr std::array<bool, 256> kPlainStringByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

// Whether any of eight bytes is not plain: a quote, a backslash, below 0x20 or above 0x7f.
bool any_special_byte(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  const auto below = [&](std::uint64_t v, std::uint64_t n) { return (v - kOnes * n) & ~v & kHigh; };
  return ((below(w ^ (kOnes * '"'), 1) | below(w ^ (kOnes * '\\'), 1) | below(w, 0x20) | w) & kHigh) != 0;
}

}  // namespace

// ---- writer ----------------------------------------------------------------------------
namespace {

#if defined(__x86_64__)
// Thirty-two bytes at a time: true with `end` at the first byte that is not plain, else false
// with `end` at the start of the last block shorter than that.
__attribute__((target("avx2"))) bool plain_run_avx2(std::string_view raw, std::size_t& end) {
  const __m256i quote = _mm256_set1_epi8('"'), backslash = _mm256_set1_epi8('\\'), space = _mm256_set1_epi8(0x20);
  for (; end + 32 <= raw.size(); end += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw.data() + end));
    // As signed bytes, those below 0x20 and those above 0x7f are both less than 0x20.
    const __m256i special = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, backslash)),
                                            _mm256_cmpgt_epi8(space, v));
    if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(special)); mask != 0) {
      end += static_cast<std::size_t>(__builtin_ctz(mask));
      return true;
    }
  }
  return false;
}
#endif

// Where the first byte that is not plain is, 32 or eight bytes at a time: stored documents
// hold megabytes of hex text in their strings.
std::size_t plain_run(std::string_view raw, std::size_t from) {
  std::size_t end = from;
#if defined(__x86_64__)
  if (end + 32 <= raw.size() && lib::use_avx2() && plain_run_avx2(raw, end)) return end;
#endif
#if defined(__SSE2__)
  {
    // As signed bytes, those below 0x20 and those above 0x7f are both less than 0x20.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
    const auto special = [&](const char* at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                          _mm_cmplt_epi8(v, space));
    };
    for (; end + 32 <= raw.size(); end += 32) {
      const __m128i first = special(raw.data() + end), second = special(raw.data() + end + 16);
      if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0) break;
    }
    for (; end + 16 <= raw.size(); end += 16) {
      const int mask = _mm_movemask_epi8(special(raw.data() + end));
      if (mask != 0) return end + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (std::uint64_t w; end + 8 <= raw.size(); end += 8) {
    std::memcpy(&w, raw.data() + end, 8);
    if (any_special_byte(w)) break;
  }
  while (end < raw.size() && kPlainStringByte[static_cast<unsigned char>(raw[end])]) ++end;
  return end;
}

void write_string(std::string& out, std::string_view raw) {
  // Most strings are plain ASCII: copied whole, without the checks below.
  if (plain_run(raw, 0) == raw.size()) {
    // Room for both quotes at once: a long string would otherwise be copied again for the last.
    out.reserve(out.size() + raw.size() + 2);
    out.push_back('"');
    out.append(raw);
    out.push_back('"');
    return;
  }
  std::string converted;
  if (!lib::is_valid_utf8(raw)) {
    converted = lib::lossy_utf8(raw);
    raw = converted;
  }
  out.push_back('"');
  // Runs of characters that need no escape are copied whole: most strings are one such run.
  std::size_t run = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(raw.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: out.append(fmt::format("\\u{:04x}", c));
    }
  }
  out.append(raw.substr(run));
  out.push_back('"');
}

void newline(std::string& out, int indent, int level) {
  if (indent < 0) return;
  out.push_back('\n');
  out.append(static_cast<std::size_t>(indent * level), ' ');
}

void write_value(std::string& out, const Json& v, int indent, int level) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: out.append("null"); break;
    case Json::value_t::boolean: out.append(v.get<bool>() ? "true" : "false"); break;
    case Json::value_t::number_integer: out.append(std::to_string(v.get<std::int64_t>())); break;
    case Json::value_t::number_unsigned: out.append(std::to_string(v.get<std::uint64_t>())); break;
    case Json::value_t::number_float: out.append(format_f64(v.get<double>())); break;
    case Json::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
    case Json::value_t::binary: {
      if (const auto raw = raw_text_of(v)) {
        out.append(*raw);
        break;
      }
      Json bytes = Json::array();
      for (auto b : v.get_binary()) bytes.push_back(static_cast<unsigned>(b));
      write_value(out, bytes, indent, level);
      break;
    }
    case Json::value_t::array: {
      if (v.empty()) {
        out.append("[]");
        break;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& item : v) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, level + 1);
        write_value(out, item, indent, level + 1);
      }
      newline(out, indent, level);
      out.push_back(']');
      break;
    }
    case Json::value_t::object: {
      if (v.empty()) {
        out.append("{}");
        break;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : v.get_ref<const Json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, level + 1);
        write_string(out, key);
        out.append(indent < 0 ? ":" : ": ");
        write_value(out, item, indent, level + 1);
      }
      newline(out, indent, level);
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

namespace {
// The byte array's subtype that marks pre-written text; nothing this program reads carries one.
constexpr std::uint64_t kRawTextSubtype = 0x7a77;
}  // namespace

Json raw_text(std::string_view text) {
  // From the bytes as bytes: one block copy, not a conversion of each character.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return Json::binary(std::vector<std::uint8_t>(bytes, bytes + text.size()), kRawTextSubtype);
}

std::optional<std::string_view> raw_text_of(const Json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kRawTextSubtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void append_compact(std::string& out, const Json& value) { write_value(out, value, -1, 0); }

void append_string(std::string& out, std::string_view text) { write_string(out, text); }

std::string write_compact(const Json& value) {
  std::string out;
  write_value(out, value, -1, 0);
  return out;
}

std::string write_pretty(const Json& value) {
  std::string out;
  write_value(out, value, 2, 0);
  return out;
}

void append_pretty(std::string& out, const Json& value, unsigned level) {
  write_value(out, value, 2, static_cast<int>(level));
}

// ---- parser ----------------------------------------------------------------------------
namespace {

// The members of an object being read, gathered apart and moved into the value at its end.
// The value's own vector holds constant keys, so each time it grows it copies every member
// with all it holds, and its look-up scans it; past a few members a table of key hashes finds
// a repeated key instead. So an object of thousands of members (the design summaries) reads
// in linear time.
class Members {
 public:
  Json* find(const std::string& key) {
    if (read_.size() < kScanLimit) {
      for (auto& [k, v] : read_)
        if (k == key) return &v;
      return nullptr;
    }
    if (by_hash_.empty()) {
      by_hash_.reserve(read_.size() * 2);
      for (std::size_t n = 0; n < read_.size(); ++n) by_hash_.emplace(hash(read_[n].first), n);
    }
    for (auto [at, end] = by_hash_.equal_range(hash(key)); at != end; ++at)
      if (read_[at->second].first == key) return &read_[at->second].second;
    return nullptr;
  }

  void add(std::string key, Json value) {
    if (!by_hash_.empty()) by_hash_.emplace(hash(key), read_.size());
    read_.emplace_back(std::move(key), std::move(value));
  }

  // Moves the members into `object` in their order.
  void finish(Json& object) {
    object = object_with_room(read_.size());
    for (auto& [key, value] : read_) append_member(object, std::move(key), std::move(value));
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  static std::size_t hash(const std::string& key) { return std::hash<std::string_view>{}(key); }

  std::vector<std::pair<std::string, Json>> read_;
  std::unordered_multimap<std::size_t, std::size_t> by_hash_;
};

// The lexical part every reader of JSON text shares: white space, words, numbers, strings,
// nesting depth, and the first fault with its position.
class Scanner {
 public:
  Scanner(std::string_view text, unsigned max_depth) : s_(text), max_depth_(max_depth) {}

  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  bool failed() const { return !error_.empty(); }

  void skip_ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  bool fail(std::string text, std::size_t at) {
    if (error_.empty()) {
      error_ = std::move(text);
      error_at_ = at;
    }
    return false;
  }

  lib::Unexpected failure() const {
    // Line and column as serde_json counts them: bytes on the line up to and including the
    // offending one, or every byte of the last line at the end of the input.
    const std::size_t at = std::min(error_at_, s_.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t k = 0; k < at; ++k) {
      if (s_[k] == '\n') {
        ++line;
        line_start = k + 1;
      }
    }
    const std::size_t column = (at < s_.size() ? at + 1 : at) - line_start;
    return lib::Unexpected(
        lib::AppError::serialisation(fmt::format("{} at line {} column {}", error_, line, column)));
  }

  bool trailing() {
    skip_ws();
    return i_ < s_.size() ? fail("trailing characters", i_) : true;
  }

  bool word(std::string_view w) {
    for (char c : w) {
      if (at_end()) return fail("EOF while parsing a value", i_);
      if (peek() != c) return fail("expected ident", i_);
      ++i_;
    }
    return true;
  }

  bool digits() {
    const std::size_t start = i_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
    return i_ > start;
  }

  // A number's literal, checked against the grammar; `is_float` when it has a fraction or an
  // exponent.
  bool number_literal(std::string_view& literal, bool& is_float) {
    const std::size_t start = i_;
    is_float = false;
    if (peek() == '-') ++i_;
    if (at_end()) return fail("EOF while parsing a value", i_);
    if (peek() == '0') {
      ++i_;
      if (!at_end() && peek() >= '0' && peek() <= '9') return fail("invalid number", i_);
    } else if (!digits()) {
      return fail("invalid number", i_);
    }
    if (!at_end() && peek() == '.') {
      ++i_;
      is_float = true;
      if (at_end()) return fail("EOF while parsing a value", i_);
      if (!digits()) return fail("invalid number", i_);
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++i_;
      is_float = true;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
      if (at_end()) return fail("EOF while parsing a value", i_);
      if (!digits()) return fail("invalid number", i_);
    }
    literal = s_.substr(start, i_ - start);
    return true;
  }

  // The literal as a double; one too small for a double reads as zero, one too large is refused.
  bool to_double(std::string_view literal, double& out) {
    const char* first = literal.data();
    const char* last = first + literal.size();
    auto r = std::from_chars(first, last, out);
    if (r.ec == std::errc::result_out_of_range) {
      if (!number_literal_too_large(literal)) {
        out = literal.starts_with('-') ? -0.0 : 0.0;
        return true;
      }
      return fail("number out of range", i_ > 0 ? i_ - 1 : 0);
    }
    if (r.ec != std::errc() || !std::isfinite(out)) return fail("number out of range", i_ > 0 ? i_ - 1 : 0);
    return true;
  }

  int hex4(unsigned& cp) {
    cp = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return fail("EOF while parsing a string", i_), -1;
      const char c = peek();
      unsigned d;
      if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
      else return fail("invalid escape", i_), -1;
      cp = cp * 16 + d;
      ++i_;
    }
    return 0;
  }

  bool escape(std::string& out) {
    if (at_end()) return fail("EOF while parsing a string", i_);
    const char c = peek();
    ++i_;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': break;
      default: return fail("invalid escape", i_ - 1);
    }
    unsigned cp = 0;
    if (hex4(cp) < 0) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("invalid unicode code point", i_ - 1);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (s_.substr(i_, 2) != "\\u") {
        if (at_end()) return fail("EOF while parsing a string", i_);
        return fail("lone leading surrogate in hex escape", i_);
      }
      i_ += 2;
      unsigned low = 0;
      if (hex4(low) < 0) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("invalid unicode code point", i_ - 1);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    lib::append_utf8(out, static_cast<char32_t>(cp));
    return true;
  }

  // Where the run of non-ASCII bytes at `at` ends; 0, a fault, when it is not UTF-8.
  std::size_t utf8_run_end(std::size_t at) {
    std::size_t end = at;
    while (end < s_.size() && static_cast<unsigned char>(s_[end]) >= 0x80) ++end;
    if (!lib::is_valid_utf8(s_.substr(at, end - at))) return fail("invalid unicode code point", at), 0;
    return end;
  }

  // Appends the string that starts at the opening quote under the cursor.
  bool string(std::string& out) {
    ++i_;  // opening quote
    while (true) {
      if (at_end()) return fail("EOF while parsing a string", i_);
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c == '\\') {
        ++i_;
        if (!escape(out)) return false;
        continue;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", i_);
      if (c < 0x80) {
        // Plain ASCII goes over in one piece: stored documents hold megabytes of hex text.
        const std::size_t end = plain_run(s_, i_ + 1);
        out.append(s_.data() + i_, end - i_);
        i_ = end;
        continue;
      }
      const std::size_t end = utf8_run_end(i_);
      if (end == 0) return false;
      out.append(s_.substr(i_, end - i_));
      i_ = end;
    }
  }

  // The closing quote of the string under the cursor where it holds no escape or control
  // character and is valid UTF-8; npos otherwise (failed on invalid UTF-8).
  std::size_t end_as_it_stands() {
    std::size_t at = i_ + 1;
    while (true) {
      at = plain_run(s_, at);
      if (at >= s_.size()) return std::string_view::npos;
      const auto c = static_cast<unsigned char>(s_[at]);
      if (c == '"') return at;
      if (c < 0x80) return std::string_view::npos;  // a backslash or a control character
      at = utf8_run_end(at);
      if (at == 0) return std::string_view::npos;
    }
  }

  // A string without escapes and of valid UTF-8 is its own compact form: copied to `out` with
  // its quotes and the cursor moved past it. False with the cursor unmoved when it holds an
  // escape or a control character (to be decoded), and on invalid UTF-8, which fails.
  bool string_as_it_stands(std::string& out) {
    const std::size_t end = end_as_it_stands();
    if (end == std::string_view::npos) return false;
    out.append(s_.data() + i_, end + 1 - i_);
    i_ = end + 1;
    return true;
  }

  // The same string's content (without its quotes) as a view of the text.
  bool view_as_it_stands(std::string_view& out) {
    const std::size_t end = end_as_it_stands();
    if (end == std::string_view::npos) return false;
    out = s_.substr(i_ + 1, end - i_ - 1);
    i_ = end + 1;
    return true;
  }

  bool enter(std::size_t at) {
    if (++depth_ > max_depth_) return fail("recursion limit exceeded", at);
    return true;
  }
  void leave() { --depth_; }
  unsigned depth() const { return depth_; }

  enum class Step { Next, Done, Fault };
  // Done with the container's closing bracket read, else Next with the cursor at what follows.
  Step close_if_at(char close, const char* eof) {
    skip_ws();
    if (at_end()) return fail(eof, i_), Step::Fault;
    if (peek() != close) return Step::Next;
    ++i_;
    leave();
    return Step::Done;
  }

  // Opens the container under the cursor; Done when it is empty.
  Step open(char close, const char* eof) {
    if (!enter(i_)) return Step::Fault;
    ++i_;
    return close_if_at(close, eof);
  }

  // After a member or an item: Done at the container's end, Next past the separator.
  Step after_element(char close, const char* eof, const char* expected) {
    if (Step step = close_if_at(close, eof); step != Step::Next) return step;
    if (peek() != ',') return fail(expected, i_), Step::Fault;
    ++i_;
    skip_ws();
    if (!at_end() && peek() == close) return fail("trailing comma", i_), Step::Fault;
    return Step::Next;
  }

  // A member's key and its colon; the cursor then is at the value.
  bool key(std::string& out, std::size_t& key_end) {
    if (at_end()) return fail("EOF while parsing an object", i_);
    if (peek() != '"') return fail("key must be a string", i_);
    out.clear();
    if (!string(out)) return false;
    key_end = i_ - 1;
    skip_ws();
    if (at_end()) return fail("EOF while parsing an object", i_);
    if (peek() != ':') return fail("expected `:`", i_);
    ++i_;
    skip_ws();
    return true;
  }

 protected:
  std::string_view s_;
  unsigned max_depth_;
  std::size_t i_ = 0;
  unsigned depth_ = 0;
  std::string error_;
  std::size_t error_at_ = 0;
};

class Parser : Scanner {
 public:
  Parser(std::string_view text, ParseOptions options) : Scanner(text, options.max_depth), opt_(options) {}

  lib::Result<Json> run() {
    Json root;
    skip_ws();
    if (!value(root) || !trailing()) return failure();
    return root;
  }

 private:
  bool value(Json& out) {
    if (at_end()) return fail("EOF while parsing a value", i_);
    switch (peek()) {
      case 'n': return ident("null", out, Json(nullptr));
      case 't': return ident("true", out, Json(true));
      case 'f': return ident("false", out, Json(false));
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = Json(std::move(text));
        return true;
      }
      case '[': return array(out);
      case '{': return object(out);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number(out);
        return fail("expected value", i_);
    }
  }

  bool ident(std::string_view w, Json& out, Json v) {
    if (!word(w)) return false;
    out = std::move(v);
    return true;
  }

  bool number(Json& out) {
    std::string_view literal;
    bool is_float = false;
    if (!number_literal(literal, is_float)) return false;
    const char* first = literal.data();
    const char* last = first + literal.size();
    if (!is_float) {
      if (literal.starts_with('-')) {
        std::int64_t n = 0;
        auto r = std::from_chars(first, last, n);
        if (r.ec == std::errc() && r.ptr == last) {
          out = n == 0 ? Json(-0.0) : Json(n);  // "-0" reads as the float -0.0, as in serde_json
          return true;
        }
      } else {
        std::uint64_t n = 0;
        auto r = std::from_chars(first, last, n);
        if (r.ec == std::errc() && r.ptr == last) {
          out = Json(n);
          return true;
        }
      }
    }
    double d = 0;
    if (!to_double(literal, d)) return false;
    out = Json(d);
    return true;
  }

  bool array(Json& out) {
    out = Json::array();
    Step step = open(']', "EOF while parsing a list");
    while (step == Step::Next) {
      Json item;
      if (!value(item)) return false;
      out.push_back(std::move(item));
      step = after_element(']', "EOF while parsing a list", "expected `,` or `]`");
    }
    return step == Step::Done;
  }

  bool object(Json& out) {
    out = Json::object();
    Members members;
    Step step = open('}', "EOF while parsing an object");
    while (step == Step::Next) {
      std::string name;
      std::size_t key_end = 0;
      if (!key(name, key_end)) return false;
      Json item;
      if (!value(item)) return false;
      if (Json* found = members.find(name)) {
        if (opt_.reject_duplicate_keys || (opt_.reject_duplicate_root_keys && depth() == 1)) {
          return fail(duplicate_field(name), key_end);
        }
        *found = std::move(item);  // last wins, at the first one's place
      } else {
        members.add(std::move(name), std::move(item));
      }
      step = after_element('}', "EOF while parsing an object", "expected `,` or `}`");
    }
    if (step == Step::Done) members.finish(out);
    return step == Step::Done;
  }

  ParseOptions opt_;
};

}  // namespace

bool number_literal_too_large(std::string_view t) {
  // The exponent is clamped while it is read: far past any double's range, yet small enough
  // that adding the digit counts cannot overflow.
  const std::size_t e = t.find_first_of("eE");
  const std::string_view mantissa = t.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = t.substr(e + 1);
    const bool negative = ex.starts_with('-');
    if (ex.starts_with('-') || ex.starts_with('+')) ex.remove_prefix(1);
    for (const char c : ex) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  // Power of ten just above the first significant digit: the digits before the point, less
  // the leading zeros (counted into the fraction too).
  const std::size_t dot = mantissa.find('.');
  long long int_digits = 0, first_nonzero = -1, index = 0;
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    const char c = mantissa[i];
    if (c < '0' || c > '9') continue;
    if (dot == std::string_view::npos || i < dot) ++int_digits;
    if (c != '0' && first_nonzero < 0) first_nonzero = index;
    ++index;
  }
  return first_nonzero >= 0 && int_digits - first_nonzero + exponent > 0;
}

lib::Result<Json> parse(std::string_view text, ParseOptions options) {
  try {
    return Parser(text, options).run();
  } catch (const std::exception& e) {  // allocation failure only
    return lib::Unexpected(lib::AppError::serialisation(e.what()));
  }
}

// ---- reader ----------------------------------------------------------------------------
struct Reader::State : Scanner {
  using Scanner::Scanner;
  std::size_t& at() { return i_; }
  // A value of another kind than the caller reads.
  bool unexpected(const char* expected) { return fail(fmt::format("invalid type, expected {}", expected), i_); }
};

Reader::Reader(std::string_view text, unsigned max_depth) : s_(std::make_unique<State>(text, max_depth)) {}
Reader::~Reader() = default;

Reader::Next Reader::next() {
  if (s_->failed()) return Next::Bad;
  s_->skip_ws();
  if (s_->at_end()) return Next::End;
  switch (s_->peek()) {
    case 'n': return Next::Null;
    case 't':
    case 'f': return Next::Boolean;
    case '"': return Next::String;
    case '[': return Next::Array;
    case '{': return Next::Object;
    default: return s_->peek() == '-' || (s_->peek() >= '0' && s_->peek() <= '9') ? Next::Number : Next::Bad;
  }
}

bool Reader::read_object(void* member, bool (*call)(void*, std::string&)) {
  if (next() != Next::Object) return s_->unexpected("an object");
  using Step = Scanner::Step;
  Step step = s_->open('}', "EOF while parsing an object");
  std::string key;
  while (step == Step::Next) {
    std::size_t key_end = 0;
    if (!s_->key(key, key_end)) return false;
    const std::size_t value_at = s_->at();
    if (!call(member, key)) return s_->fail("invalid value", value_at);
    if (s_->failed()) return false;
    step = s_->after_element('}', "EOF while parsing an object", "expected `,` or `}`");
  }
  return step == Step::Done;
}

bool Reader::read_array(void* item, bool (*call)(void*)) {
  if (next() != Next::Array) return s_->unexpected("a sequence");
  using Step = Scanner::Step;
  Step step = s_->open(']', "EOF while parsing a list");
  while (step == Step::Next) {
    const std::size_t value_at = s_->at();
    if (!call(item)) return s_->fail("invalid value", value_at);
    if (s_->failed()) return false;
    step = s_->after_element(']', "EOF while parsing a list", "expected `,` or `]`");
  }
  return step == Step::Done;
}

bool Reader::null() { return next() == Next::Null ? s_->word("null") : s_->unexpected("null"); }

bool Reader::boolean(bool& out) {
  if (next() != Next::Boolean) return s_->unexpected("a boolean");
  out = s_->peek() == 't';
  return s_->word(out ? "true" : "false");
}

bool Reader::integer(std::int64_t& out) {
  if (next() != Next::Number) return s_->unexpected("an integer");
  const std::size_t start = s_->at();
  std::string_view literal;
  bool is_float = false;
  if (!s_->number_literal(literal, is_float)) return false;
  // "-0" is the float -0.0, as `parse` reads it.
  auto r = std::from_chars(literal.data(), literal.data() + literal.size(), out);
  if (is_float || literal == "-0" || r.ec != std::errc() || r.ptr != literal.data() + literal.size())
    return s_->fail("invalid type, expected an integer", start);
  return true;
}

bool Reader::number(double& out) {
  if (next() != Next::Number) return s_->unexpected("a number");
  std::string_view literal;
  bool is_float = false;
  return s_->number_literal(literal, is_float) && s_->to_double(literal, out);
}

bool Reader::string(std::string& out) {
  if (next() != Next::String) return s_->unexpected("a string");
  out.clear();
  return s_->string(out);
}

bool Reader::text_view(std::string_view& out, std::string& decoded) {
  if (next() != Next::String) return s_->unexpected("a string");
  if (s_->view_as_it_stands(out)) return true;
  if (s_->failed()) return false;
  decoded.clear();
  if (!s_->string(decoded)) return false;
  out = decoded;
  return true;
}

bool Reader::string_as_written(std::string& out) {
  if (next() != Next::String) return s_->unexpected("a string");
  const std::size_t from = out.size();
  if (s_->string_as_it_stands(out)) return true;
  if (s_->failed()) return false;
  out.resize(from);
  thread_local std::string decoded;
  decoded.clear();
  if (!s_->string(decoded)) return false;
  append_string(out, decoded);
  return true;
}

bool Reader::skip() {
  switch (next()) {
    case Next::Null: return null();
    case Next::Boolean: {
      bool b = false;
      return boolean(b);
    }
    case Next::Number: {
      double d = 0;
      return number(d);
    }
    case Next::String: {
      std::string text;
      return string(text);
    }
    case Next::Array: return array([this] { return skip(); });
    case Next::Object: return object([this](std::string&) { return skip(); });
    case Next::End: return s_->fail("EOF while parsing a value", s_->at());
    case Next::Bad: return s_->failed() ? false : s_->fail("expected value", s_->at());
  }
  return false;
}

bool Reader::finish() { return !s_->failed() && s_->trailing(); }

bool Reader::failed() const { return s_->failed(); }

bool first_member(unsigned& seen, unsigned member) {
  if ((seen & member) != 0) return false;
  seen |= member;
  return true;
}

lib::AppError Reader::error() const { return s_->failure().error(); }

// ---- error texts -----------------------------------------------------------------------
namespace {

std::string one_of(std::span<const std::string_view> expected, std::string_view none) {
  if (expected.empty()) return std::string(none);
  if (expected.size() == 1) return fmt::format("expected `{}`", expected[0]);
  if (expected.size() == 2) return fmt::format("expected `{}` or `{}`", expected[0], expected[1]);
  std::string out = "expected one of ";
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (k > 0) out.append(", ");
    out.append(fmt::format("`{}`", expected[k]));
  }
  return out;
}

// Rust's Debug form of a string: quoted, with \" \\ \n \r \t \0 and \u{..} for controls.
std::string debug_string(std::string_view raw) {
  const std::string text = lib::lossy_utf8(raw);
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\0': out.append("\\0"); break;
      default:
        if (c < 0x20 || c == 0x7F) out.append(fmt::format("\\u{{{:x}}}", c));
        else out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }
std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", name); }

std::string unknown_field(std::string_view name, std::span<const std::string_view> expected) {
  return fmt::format("unknown field `{}`, {}", name, one_of(expected, "there are no fields"));
}
std::string unknown_field(std::string_view name, std::initializer_list<std::string_view> expected) {
  return unknown_field(name, std::span<const std::string_view>(expected.begin(), expected.size()));
}
std::string unknown_variant(std::string_view got, std::span<const std::string_view> expected) {
  return fmt::format("unknown variant `{}`, {}", got, one_of(expected, "there are no variants"));
}
std::string unknown_variant(std::string_view got, std::initializer_list<std::string_view> expected) {
  return unknown_variant(got, std::span<const std::string_view>(expected.begin(), expected.size()));
}

std::string describe_unexpected(const Json& got) {
  switch (got.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", got.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer: return fmt::format("integer `{}`", got.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", got.get<std::uint64_t>());
    case Json::value_t::number_float: {
      const double d = got.get<double>();
      if (std::isnan(d)) return "floating point `NaN`";
      if (std::isinf(d)) return d > 0 ? "floating point `inf`" : "floating point `-inf`";
      return fmt::format("floating point `{}`", format_f64(d));
    }
    case Json::value_t::string: return "string " + debug_string(got.get_ref<const std::string&>());
    case Json::value_t::binary: return "byte array";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
  }
  return "null";
}

std::string invalid_type(const Json& got, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_unexpected(got), expected);
}
std::string invalid_value(const Json& got, std::string_view expected) {
  return invalid_value_text(describe_unexpected(got), expected);
}
std::string invalid_value_text(std::string_view unexpected, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", unexpected, expected);
}
std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

// ---- typed getters ---------------------------------------------------------------------
namespace {

template <class T>
Read<T> read_integer(const Json& v, std::string_view name) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return std::unexpected(invalid_value(v, name));
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (n < 0 || static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return std::unexpected(invalid_value(v, name));
    } else {
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          n > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return std::unexpected(invalid_value(v, name));
    }
    return static_cast<T>(n);
  }
  return std::unexpected(invalid_type(v, name));
}

}  // namespace

Read<std::size_t> read_variant(const Json& v, std::span<const std::string_view> variants) {
  const std::string* name = nullptr;
  if (v.is_string()) {
    name = &v.get_ref<const std::string&>();
  } else if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(invalid_value(v, "map with a single key"));
    name = &v.begin().key();
  } else {
    return std::unexpected(invalid_type(v, "string or map"));
  }
  for (std::size_t i = 0; i < variants.size(); ++i)
    if (*name == variants[i]) return i;
  return std::unexpected(unknown_variant(*name, variants));
}
Read<std::size_t> read_variant(const Json& v, std::initializer_list<std::string_view> variants) {
  return read_variant(v, std::span<const std::string_view>(variants.begin(), variants.size()));
}
Read<bool> read_bool(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return std::unexpected(invalid_type(v, "a boolean"));
}
Read<std::string> read_string(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::unexpected(invalid_type(v, "a string"));
}
Read<std::uint8_t> read_u8(const Json& v) { return read_integer<std::uint8_t>(v, "u8"); }
Read<std::uint16_t> read_u16(const Json& v) { return read_integer<std::uint16_t>(v, "u16"); }
Read<std::uint32_t> read_u32(const Json& v) { return read_integer<std::uint32_t>(v, "u32"); }
Read<std::uint64_t> read_u64(const Json& v) { return read_integer<std::uint64_t>(v, "u64"); }
Read<std::int32_t> read_i32(const Json& v) { return read_integer<std::int32_t>(v, "i32"); }
Read<std::int64_t> read_i64(const Json& v) { return read_integer<std::int64_t>(v, "i64"); }

Read<double> read_f64(const Json& v) {
  if (v.is_number_float()) return v.get<double>();
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  return std::unexpected(invalid_type(v, "f64"));
}
Read<float> read_f32(const Json& v) {
  // Integers round straight to the nearest float, not through a double.
  if (v.is_number_float()) {
    // Out of float range the conversion rounds as IEEE does (to infinity from half an ulp past
    // the largest float) instead of being undefined.
    double d = v.get<double>();
    constexpr double kMax = std::numeric_limits<float>::max();
    constexpr double kOverflow = kMax + 0x1p103;
    if (d >= kOverflow) return std::numeric_limits<float>::infinity();
    if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
    if (d > kMax) return std::numeric_limits<float>::max();
    if (d < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(d);
  }
  if (v.is_number_unsigned()) return static_cast<float>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<float>(v.get<std::int64_t>());
  return std::unexpected(invalid_type(v, "f32"));
}

const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

Json object_with_room(std::size_t members) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(members);
  return object;
}

void append_member(Json& object, std::string key, Json value) {
  // Straight onto the vector: the object's own emplace scans it first.
  auto& members = object.get_ref<Json::object_t&>();
  members.Json::object_t::Container::emplace_back(std::move(key), std::move(value));
}

}  // namespace zarnwick::platform::json
