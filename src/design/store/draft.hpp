#pragma once
// The draft files in the data folder: the current draft "autosave_draft.json", which every
// edit rewrites, and one parked draft per terminal, "drafts/<terminal>.json", which keeps a
// terminal's draft while the user works on another one.
//
// Nothing here locks: draft edits call these inside the draft lock (lock.hpp); the apply, the
// design library and the import use them directly. Every write is an atomic rename, so a
// reader sees the old or the new file, never a mix. Nothing is cached.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "design/document/document.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::design::store {

// The marker naming the terminal whose draft this is (top-level extra map, a JSON string).
inline constexpr std::string_view kTargetTerminalKey = "v2_target_terminal";
// At most this much of a draft file is read.
inline constexpr std::uint64_t kDraftFileCap = 256ull * 1024 * 1024;

// Data folder + "autosave_draft.json".
lib::Result<std::filesystem::path> autosave_draft_path();
// Data folder + "drafts/<id>.json" after check_slug_id.
lib::Result<std::filesystem::path> terminal_draft_path(std::string_view terminal_id);

// Writes the current draft, then, when the draft names a usable terminal, its parked copy.
// A failed parked write is only logged (the current draft is the authority); a named terminal
// id longer than 64 characters fails the save after the current draft was written.
lib::Result<void> save_draft(const document::DesignModel& draft);

// Reads one draft file (current or parked). Nothing when the file is missing or was damaged:
// a damaged file (not JSON, or JSON that is no design) is renamed beside itself to
// "<name>.corrupt-<UTC time>" (never over another file) and logged, so no hand edit is lost.
// A draft of a newer version is refused with unsupported_version and left where it is; a file
// that cannot be read fails with the reading error.
lib::Result<std::optional<document::DesignModel>> load_autosave_draft(const std::filesystem::path& path);
// load_autosave_draft of the current draft.
lib::Result<std::optional<document::DesignModel>> current_draft();
// load_autosave_draft of the terminal's parked draft.
lib::Result<std::optional<document::DesignModel>> load_terminal_draft(std::string_view terminal_id);
// Writes the terminal's parked draft.
lib::Result<void> store_terminal_draft(std::string_view terminal_id, const document::DesignModel& draft);

// The draft of an (already resolved) terminal: the current draft when it names that terminal
// or none, else the terminal's parked draft, else the current draft whatever it names, else
// the bilingual "No saved draft found" message. Errors from below as English display text.
std::expected<document::DesignModel, std::string> load_draft_for_target_terminal(std::string_view terminal_id);

// The trimmed, lower-cased (full Unicode) text of the draft's target terminal marker; nothing
// when the marker is absent or not a string.
std::optional<std::string> draft_target_terminal(const document::DesignModel& draft);

}  // namespace zarnwick::design::store
