#pragma once
// The design store's file operations shared with the rest of the program: the designs folder,
// the stored-design file helpers and the durable removal. The draft files live in draft.hpp,
// the draft lock in lock.hpp.
#include <filesystem>
#include <string_view>

#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::design::store {

// Log target of the store and of the draft files.
inline constexpr std::string_view kLogTarget = "zarnwick_lib::design::store";

// The data folder plus "designs", whether or not it exists yet; an error of the data-folder
// look-up is passed on unchanged.
lib::Result<std::filesystem::path> designs_dir();

// designs_dir() / "<id>.json". The id is not checked here; callers check it first.
lib::Result<std::filesystem::path> design_file_path(std::string_view id);

// Timeline snapshots ("tl-" followed by at least one byte) and "autosave"; byte-wise and
// case-sensitive.
bool is_reserved_design_id(std::string_view id);

// The stored form of a design (write_design_json) through atomic_write without a mode of its
// own: a new file gets 0600, a replaced one keeps its mode. A design that cannot be written
// is the JSON error (serialisation) carrying the writer's message.
lib::Result<void> write_design_file(const std::filesystem::path& path, const document::DesignModel& design);
// The bytes write_design_file writes, for a caller that writes them to several files.
lib::Result<std::string> design_file_text(const document::DesignModel& design);

// The whole text as one JSON value; anything but white space after it is refused.
lib::Result<platform::json::Json> parse_stored_json_value(std::string_view text);

// The typed design reader on a JSON object; anything else is refused with the reader's text.
// The error text is the reader's own, so callers can look for "unknown variant" in it.
std::expected<document::DesignModel, std::string> design_from_json_value(const platform::json::Json& value);

// Removes one directory entry durably (the parent folder is flushed). A missing path is
// success; a folder is refused; a symbolic link is removed itself, never its target.
lib::Result<void> remove_file_if_exists(const std::filesystem::path& path);

}  // namespace zarnwick::design::store
