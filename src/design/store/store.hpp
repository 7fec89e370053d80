#pragma once
// The design store's file operations shared with the rest of the program: the designs folder,
// the stored-design file helpers and the durable removal. The draft files live in draft.hpp,
// the draft lock in lock.hpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A design file is read up to this size.
inline constexpr std::uint64_t kDesignFileCap = 8ull * 1024 * 1024;

// The ids of the designs folder in ascending byte order: entries named "<valid id>.json" of any
// kind (a folder too), reserved ids included. A missing folder lists as empty.
lib::Result<std::vector<std::string>> list_design_files();

struct DesignListEntry {
  std::string id;  // the file stem
  std::string name;
  bool operator==(const DesignListEntry&) const = default;
};
struct DesignIdListing {
  std::vector<DesignListEntry> designs;  // in id order
  std::size_t skipped = 0;               // listed files that could not be read
};
// Lists `folder` as list_design_files lists the designs folder, and reads every listed file; a file that cannot be read is logged at warning
// level and counted, never fails the listing.
lib::Result<DesignIdListing> list_design_ids(const std::filesystem::path& folder);

// One design file (at most kDesignFileCap bytes) through parse_stored_design.
lib::Result<document::DesignModel> read_design_file(const std::filesystem::path& path);

// Checks the design's id and the design itself (warnings pass), then writes designs/<id>.json.
// Nothing is written when a check fails.
lib::Result<void> store_design(const document::DesignModel& design);

// write_design_json's text through atomic_write, unvalidated; a text that cannot be produced is
// an internal error.
lib::Result<void> save_design(const document::DesignModel& design, const std::filesystem::path& path);
// The same text through atomic_write_new: an existing file is never replaced (Io AlreadyExists).
lib::Result<void> save_new_design(const document::DesignModel& design, const std::filesystem::path& path);

// Trimmed of Unicode white space; nothing when absent or blank.
std::optional<std::string> normalize_design_reference(const std::optional<std::string>& text);

// An absent id passes; a present one only when it is a valid, unreserved id among `known_ids`.
// The refusal names the kind word ("light", "dunkle", ...) and the id.
std::expected<void, std::string> require_known_my_design(const std::optional<std::string>& id,
                                                         const std::vector<std::string>& known_ids,
                                                         std::string_view kind_word);

// Removes one directory entry durably (the parent folder is flushed). A missing path is
// success; a folder is refused; a symbolic link is removed itself, never its target.
lib::Result<void> remove_file_if_exists(const std::filesystem::path& path);

}  // namespace zarnwick::design::store
