#pragma once
// The user's live fastfetch configuration projected like a draft: the live side of the
// system-information zone and the seed layout of the fetch commands.
#include <cstdint>
#include <optional>
#include <string>

#include "adapters/fastfetch/frames_read.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::live {

struct LiveFetchView {
  // Set when the configuration could not be read or imported; then nothing else is set.
  std::optional<std::string> error;
  // The imported layout; unset without a configuration (and on an error).
  std::optional<FetchLayout> layout;
  // The logo and system-information fields in summary form, everything else unset.
  DesignSummary values;
  // The group frames found in the configuration text.
  adapters::fastfetch::FramedLayout framed;
  // The number of entries of a modules array holding more than the import keeps: a save that
  // rewrites the array drops the rest.
  std::optional<std::uint32_t> entries_over_limit;
  bool operator==(const LiveFetchView&) const = default;
};

// Nothing: no layout and every value unset. A text that cannot be imported: the error's
// English display text.
LiveFetchView summarize_fetch_config(const std::optional<std::string>& text);
// The same for the user's config.jsonc, read again on every call; a missing file is no error,
// one that cannot be read is.
LiveFetchView read_live_fetch_view();
// Only the layout of read_live_fetch_view (nothing also on an error), without the projections:
// the fetch commands seed a draft with it on every call.
std::optional<FetchLayout> read_live_fetch_layout();
// The layout of the user's own text beneath what our last apply wrote, while the file is still
// as that apply left it (else the file's): where a new design starts from, so it does not take
// an earlier design's rows and settings for the user's.
std::optional<FetchLayout> read_user_fetch_layout();

}  // namespace zarnwick::workbench::live
