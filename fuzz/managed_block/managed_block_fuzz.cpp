// Block scanning, upsert and removal on arbitrary text: no crash, and on text without markers
// removal gives back exactly what upsert was given.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/managed/managed_block.hpp"

using namespace zarnwick::adapters::managed;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks the comment prefix, a 0x01 byte splits text from body.
  std::string_view prefix = (size > 0 && (data[0] & 1)) ? "--" : "#";
  if (size > 0) input.remove_prefix(1);
  std::size_t cut = input.find('\x01');
  std::string_view text = input.substr(0, cut);
  std::string_view body = cut == std::string_view::npos ? "body" : input.substr(cut + 1);

  (void)managed_markers_unbalanced(text, prefix);
  (void)split_at_managed_block(text, prefix);
  std::string removed = remove_managed_block(text, prefix);
  if (has_managed_block(removed, prefix)) std::abort();

  auto up = upsert_managed_block(text, prefix, body);
  if (!up) return 0;
  if (!has_managed_block(*up, prefix)) std::abort();
  auto again = upsert_managed_block(*up, prefix, body);
  if (!again || *again != *up) std::abort();
  // What was written reads back whole.
  const auto split = split_at_managed_block(*up, prefix);
  if (!split) std::abort();
  const std::string nl = split->uses_crlf ? "\r\n" : "\n";
  // The rendered block is its begin marker, two header lines, the body and the end marker.
  const std::string rendered = render_managed_block(*up, prefix, body);
  std::size_t body_start = 0;
  for (int k = 0; k < 3; ++k) body_start = rendered.find(nl, body_start) + nl.size();
  const std::size_t end_line = rendered.rfind(nl, rendered.size() - nl.size() - 1);
  const std::size_t body_end = end_line == std::string::npos || end_line + nl.size() < body_start ? body_start
                                                                                                  : end_line + nl.size();
  if (split->body != rendered.substr(body_start, body_end - body_start)) std::abort();
  bool has_marker_text = text.find("MANAGED BLOCK") != std::string_view::npos ||
                         text.find("DO NOT EDIT THIS BLOCK") != std::string_view::npos ||
                         text.find("External changes outside this block") != std::string_view::npos ||
                         body.find("MANAGED BLOCK") != std::string_view::npos;
  if (!has_marker_text && remove_managed_block(*up, prefix) != text) std::abort();
  return 0;
}
