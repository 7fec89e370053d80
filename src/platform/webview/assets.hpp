#pragma once
// The embedded page assets: a constant table of Brotli-compressed files, generated when the
// program is built, and the rules by which a request path is answered from it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnwick::platform::webview {

struct AssetEntry {
  std::string_view path;  // "/index.html": leading "/", case-sensitive
  const unsigned char* data = nullptr;  // Brotli stream
  std::size_t size = 0;
};

// SHA-256 sources of one HTML asset's inline scripts, as CSP sources ('sha256-…').
struct HtmlScriptHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // sorted by path, byte order
  std::span<const std::string_view> global_script_hashes;
  std::span<const HtmlScriptHashes> html_script_hashes;

  const AssetEntry* find(std::string_view path) const;
  // Inline-script hashes of one HTML asset (empty when it has none).
  std::span<const std::string_view> script_hashes_of(std::string_view path) const;
};

// The decompressed bytes of the entry with exactly that key; nothing when absent or when the
// stream does not decompress (a build fault).
std::optional<std::string> lookup_asset(const AssetTable& table, std::string_view path);

// One directive of the content security policy: name and its sources in order.
struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};
using CspPolicy = std::vector<CspDirective>;

// "name src src;" per directive, joined by one space; extra script sources go at the end of
// script-src.
std::string csp_text(const CspPolicy& policy, std::span<const std::string_view> extra_script_sources = {});

// Content type from the extension, with a look at the bytes for files without a known one.
std::string content_type_for(std::string_view path, std::string_view bytes);

// How one request of the window is answered.
struct ServedAsset {
  std::string path;  // the key that answered
  std::string body;
  std::string content_type;
  std::optional<std::string> csp;  // HTML answers only
};

// Trailing "/" dropped, percent-decoded, empty means index.html; then the path, path + ".html",
// path + "/index.html" and "/index.html" are tried in this order. Nothing only when the table
// lacks "/index.html" too. `on_miss(missed, next)` is told of each miss.
using MissLogger = std::function<void(std::string_view missed, std::string_view next)>;
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       const CspPolicy& policy, const MissLogger& on_miss = {});

// Percent-decoding of a URL path; invalid escapes stay as they are.
std::string percent_decode(std::string_view text);

}  // namespace zarnwick::platform::webview
