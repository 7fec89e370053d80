#pragma once
// The marked region the system owns inside a user's text file, and the text operations on it.
// Nothing here touches a file; everything outside the block is kept byte for byte.
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::adapters::managed {

inline constexpr std::string_view kBeginMarker = " >>> ZARNWICK MANAGED BLOCK >>>";
inline constexpr std::string_view kEndMarker = " <<< ZARNWICK MANAGED BLOCK <<<";
inline constexpr std::string_view kLegacyBeginMarker = " >>> MIREVANE MANAGED BLOCK >>>";
inline constexpr std::string_view kLegacyEndMarker = " <<< MIREVANE MANAGED BLOCK <<<";
inline constexpr std::string_view kHeaderDoNotEdit = " DO NOT EDIT THIS BLOCK MANUALLY.";
inline constexpr std::string_view kHeaderDoNotEditNoStop = " DO NOT EDIT THIS BLOCK MANUALLY";
inline constexpr std::string_view kHeaderManagedBy =
    " Managed by Zarnwick. External changes outside this block are preserved.";
inline constexpr std::string_view kLegacyHeaderManagedBy =
    " Managed by Mirevane. External changes outside this block are preserved.";

struct ManagedBlockSplit {
  std::string before;
  std::string body;
  std::string after;
  bool uses_crlf = false;
  bool operator==(const ManagedBlockSplit&) const = default;
};

bool is_begin_marker_line(std::string_view line, std::string_view prefix);
bool is_end_marker_line(std::string_view line, std::string_view prefix);
bool is_header_line(std::string_view line, std::string_view prefix);

// True when begin and end markers are unpaired, repeated or out of order.
bool managed_markers_unbalanced(std::string_view text, std::string_view prefix);

// Before / body / after of the one block, rejoined in the text's line-ending style;
// nullopt when there is no block or the markers are unbalanced.
std::optional<ManagedBlockSplit> split_at_managed_block(std::string_view text, std::string_view prefix);

// The block's own text with its line ending ("\r\n" when `text` holds one, else "\n").
std::string render_managed_block(std::string_view text, std::string_view prefix, std::string_view body);

// Replaces the block (or appends one after a blank line). Unbalanced markers are refused with
// validation_failed naming the first marker line.
lib::Result<std::string> upsert_managed_block(std::string_view text, std::string_view prefix, std::string_view body);

bool has_managed_block(std::string_view text, std::string_view prefix);

// Takes the block out again, together with the separator that appending it added, so that
// removing right after an append gives back the original bytes. Never fails: damaged markers
// are cleaned up line by line.
std::string remove_managed_block(std::string_view text, std::string_view prefix);

}  // namespace zarnwick::adapters::managed
