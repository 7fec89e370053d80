#pragma once
// What every terminal adapter shares: the check of a terminal request that each adapter's
// validation starts from, and the small helpers of the removal operations.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "lib/files.hpp"

namespace zarnwick::adapters {

// Every finding of the shared request check, in a fixed order; never fails.
Issues validate_terminal_request(const TerminalApplyRequest& request);

// Nothing when the path text (trimmed) is acceptable, else the refusal in the interface language.
std::optional<std::string> check_background_image_path(std::string_view path);

// The permission bits (mode & 07777) following links; 0644 when the file cannot be examined.
std::uint32_t file_mode_or_default(const std::filesystem::path& path);
// SHA-256 of the bytes, 64 lower-case hexadecimal digits.
std::string bytes_sha256_hex(std::string_view bytes);
// A path whose state is a regular file holding `content` with `mode`.
lib::SavedPath saved_regular_file(const std::filesystem::path& path, std::string_view content, std::uint32_t mode);
// The text when the bytes are present and valid UTF-8.
std::optional<std::string> bytes_to_text_or_none(const std::optional<std::string>& bytes);
// The recorded content of a saved regular file as text, when its hex decodes to UTF-8.
std::optional<std::string> recorded_text(const lib::SavedRegular& state);
// The text without every line whose trimmed text equals the trimmed `line`; the kept lines are
// joined with the text's line ending (uniform even when nothing is removed), with a final one
// when the text ended with "\n"; the empty text when nothing is kept.
std::string remove_lines_equal_to(std::string_view text, std::string_view line);

// The messages of the error findings joined by ", " (behind an adapter's own refusal prefix,
// e.g. "Kitty configuration validation failed: {}").
std::string error_messages_joined(const Issues& issues);

// Creates the managed file's missing folders and writes it with atomic_write (io errors).
lib::Result<void> write_managed_file(const std::filesystem::path& managed_file, std::string_view content);

// Removal step for a hook in the user's main file: the file without every line whose trimmed
// text equals one of `hook_lines` (every other byte kept), with its current mode; nothing when no
// such line exists or the file cannot be read.
std::optional<lib::SavedPath> plan_hook_removal(const std::filesystem::path& main_file,
                                                const std::vector<std::string>& hook_lines);
// Removal step for managed files: the state missing for each path that exists (not following
// links), in the given order.
std::vector<lib::SavedPath> plan_managed_file_removal(const std::vector<std::filesystem::path>& managed_files);

// True when a program's version text ("0.26.5", "v1.13.1") is known and older than
// major.minor; an unknown or unreadable version counts as current.
bool version_older_than(const std::optional<std::string>& version, unsigned major, unsigned minor);
// True only when the version is known, readable and at least major.minor.
bool version_at_least(const std::optional<std::string>& version, unsigned major, unsigned minor);

}  // namespace zarnwick::adapters
