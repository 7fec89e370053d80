/*
 * Answers a page request from a constant table of Brotli-compressed files. serve_asset turns the
 * request path into up to four candidate keys and asks lookup_asset for each until one
 * decompresses. The key that answered, not the request, then decides the content type and whether
 * a security policy is attached. Nothing is cached, so a repeated request decompresses again, and
 * the functions share no state beyond the table passed in.
 */
#include "platform/webview/assets.hpp"

#include <algorithm>
#include <array>

#include <brotli/decode.h>

namespace zarnwick::platform::webview {

// Binary search, so entries must stay sorted by path in byte order or present keys are missed. The
// result points into the table's own entries.
const AssetEntry* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  // lower_bound gives the first entry not less than the path, which may be a neighbour, hence the
  // equality test.
  if (it == entries.end() || it->path != path) return nullptr;
  return &*it;
}

std::span<const std::string_view> AssetTable::script_hashes_of(std::string_view path) const {
  for (const auto& h : html_script_hashes)
    if (h.path == path) return h.hashes;
  return {};
}

std::optional<std::string> lookup_asset(const AssetTable& table, std::string_view path) {
  const AssetEntry* entry = table.find(path);
  if (!entry) return std::nullopt;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 64 * 1024> buffer{};
  const std::uint8_t* next_in = entry->data;
  std::size_t avail_in = entry->size;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each round refills the buffer from its start while next_in and avail_in carry on, so a
  // 150,000-byte asset takes at least three rounds. A truncated stream ends the loop by asking for
  // more input, which counts as failure below.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer.data();
    std::size_t avail_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - avail_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Bytes left after the end of the stream also reject the entry.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

std::string csp_text(const CspPolicy& policy, std::span<const std::string_view> extra_script_sources) {
  std::string text;
  for (const auto& directive : policy) {
    if (!text.empty()) text += ' ';
    text += directive.name;
    for (const auto& source : directive.sources) {
      text += ' ';
      text += source;
    }
    // Extra sources join only a directive with exactly this name. With 'self' in the policy and
    // one extra hash the result is "script-src 'self' 'sha256-…';".
    if (directive.name == "script-src") {
      for (auto source : extra_script_sources) {
        text += ' ';
        text += source;
      }
    }
    text += ';';
  }
  return text;
}

namespace {

bool ends_with_ci(std::string_view text, std::string_view suffix) {
  // Keeps the iterator arithmetic below from reaching before the start of text.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                      return lower(a) == lower(b);
                    });
}

bool is_html(std::string_view path) { return ends_with_ci(path, ".html") || ends_with_ci(path, ".htm"); }

}  // namespace

std::string content_type_for(std::string_view path, std::string_view bytes) {
  struct Kind {
    std::string_view suffix, type;
  };
  // Suffixes include their dot, so at most one matches and order is free: "/a.woff2" does not end
  // with ".woff".
  static constexpr std::array<Kind, 18> kinds{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".md", "text/markdown"},
  }};
  for (const auto& k : kinds)
    if (ends_with_ci(path, k.suffix)) return std::string(k.type);
  // No known extension: tell by the bytes.
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("wOF2")) return "font/woff2";
  // Must precede the text test, which would label such markup text/plain.
  if (bytes.starts_with("<!doctype html") || bytes.starts_with("<!DOCTYPE html") || bytes.starts_with("<html"))
    return "text/html";
  // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative where char is signed, so
  // they count as text. An empty body is text/plain.
  bool text = std::none_of(bytes.begin(), bytes.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\n' && c != '\r' && c != '\t';
  });
  return text ? "text/plain" : "application/octet-stream";
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a slash. Output is not decoded again, so "%2541" becomes
        // "%41".
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       const CspPolicy& policy, const MissLogger& on_miss) {
  // Trimming comes before decoding, so just one literal final slash is dropped and an encoded one
  // stays.
  std::string_view trimmed = request_path;
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty()) path = "index.html";
  if (!path.starts_with('/')) path.insert(path.begin(), '/');

  // "/about/" tries "/about", "/about.html", "/about/index.html", then the start page. An entry
  // that fails to decompress counts as a miss too.
  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "/index.html"};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (auto body = lookup_asset(table, candidates[i])) {
      ServedAsset served{candidates[i], std::move(*body), {}, std::nullopt};
      served.content_type = content_type_for(served.path, served.body);
      if (is_html(served.path)) {
        std::vector<std::string_view> sources(table.global_script_hashes.begin(), table.global_script_hashes.end());
        auto own = table.script_hashes_of(served.path);
        sources.insert(sources.end(), own.begin(), own.end());
        served.csp = csp_text(policy, sources);
      }
      return served;
    }
    // The last candidate has no successor, so its miss is not reported.
    if (on_miss && i + 1 < candidates.size()) on_miss(candidates[i], candidates[i + 1]);
  }
  return std::nullopt;
}

}  // namespace zarnwick::platform::webview
