#pragma once
// The content of write number N: a header with N and a body whose length and bytes depend on
// N, so any mix of two generations or a short write is recognised.
#include <optional>
#include <string>

namespace zarnwick::test {

inline std::string generation_content(unsigned long long n) {
  std::string out = "generation " + std::to_string(n) + "\n";
  const std::size_t body = 1000 + (n * 7919) % 150000;
  for (std::size_t k = 0; k < body; ++k) out.push_back(static_cast<char>('a' + (n + k) % 26));
  return out;
}

// N when the text is exactly the content of generation N.
inline std::optional<unsigned long long> generation_of(const std::string& text) {
  if (!text.starts_with("generation ")) return std::nullopt;
  const auto nl = text.find('\n');
  if (nl == std::string::npos) return std::nullopt;
  try {
    const unsigned long long n = std::stoull(text.substr(11, nl - 11));
    if (generation_content(n) == text) return n;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace zarnwick::test
