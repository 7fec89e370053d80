#include "lib/utf8.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "lib/cpu.hpp"
#include "lib/work_memo.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zarnwick::lib {
namespace {

// Length of the valid sequence at i, or 0 with `bad` set to how many bytes form the maximal
// invalid subpart there (at least 1).
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    const unsigned char d = b(i + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) break;
  }
  if (k > need) return need + 1;
  bad = k;
  return 0;
}

#if defined(__x86_64__)
// Thirty-two bytes at a time: where the first byte beyond ASCII is, or the start of the last
// block shorter than that.
__attribute__((target("avx2"))) std::size_t ascii_run_end_avx2(std::string_view s, std::size_t i) {
  for (; i + 32 <= s.size(); i += 32) {
    const auto high = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.data() + i))));
    if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high));
  }
  return i;
}
#endif

// Where the run of ASCII bytes from `i` ends: whole files pass here, eight bytes at a time (32
// with AVX2).
std::size_t ascii_run_end(std::string_view s, std::size_t i) {
#if defined(__x86_64__)
  if (i + 32 <= s.size() && use_avx2()) i = ascii_run_end_avx2(s, i);
#endif
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  for (std::uint64_t word = 0; i + 8 <= s.size(); i += 8) {
    std::memcpy(&word, s.data() + i, 8);
    if (word & kHighBits) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto check = [&]() -> std::optional<std::string> {
    for (std::size_t i = 0; i < bytes.size();) {
      i = ascii_run_end(bytes, i);
      if (i == bytes.size()) break;
      std::size_t bad = 0;
      const std::size_t n = sequence_at(bytes, i, bad);
      if (n == 0) return std::string();
      i += n;
    }
    return std::string("1");
  };
  // A whole file is checked at several steps of an apply: once, then looked up. Short texts
  // are checked faster than they are looked up.
  constexpr std::size_t kRemembered = 4096;
  if (bytes.size() < kRemembered) return !check()->empty();
  return !WorkMemo::remembered(WorkMemo::Work::utf8_check, 0, bytes, check)->empty();
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // A run of ASCII goes over as it is.
    const std::size_t ascii = ascii_run_end(bytes, i);
    if (ascii > i) {
      out.append(bytes.substr(i, ascii - i));
      i = ascii;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t n = sequence_at(bytes, i, bad);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad;
    }
  }
  return out;
}

std::string path_to_lossy_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string encode_utf8(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::string describe_text_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7f) return fmt::format("\"{}\"", c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c));
  return fmt::format("byte 0x{:02x}", b);
}

}  // namespace zarnwick::lib
