/*
 * Turns design ids into files of the designs folder and moves designs between those files and the
 * typed model. Saving checks the id and the design first, makes the whole text in memory and hands
 * it to an atomic write, so a refused design leaves the disk untouched. Listing takes ids from the
 * entry names alone, and list_design_ids then opens each file to get its display name. No state is
 * kept between calls and nothing is locked here.
 */
#include "design/store/store.hpp"

#include <dirent.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "design/validation/design.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"

namespace zarnwick::design::store {
namespace {

namespace fs = std::filesystem;

// The id of a directory entry name "<id>.json": the extension is the text after the last dot,
// a name that begins with its only dot has none; both parts must be UTF-8.
std::optional<std::string> design_id_of_entry(std::string_view name) {
  // "night.json" splits into "night" and "json"; "night" has no dot and ".json" has its only dot
  // at 0, so both give nothing. With several dots the last one counts, and the whole stem before
  // it must still pass the id check.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view stem = name.substr(0, dot), ext = name.substr(dot + 1);
  if (ext != "json" || !lib::is_valid_utf8(stem) || !validation::is_valid_design_id(stem)) return std::nullopt;
  return std::string(stem);
}

lib::Result<std::vector<std::string>> list_design_files_in(const fs::path& folder) {
  struct stat st {};
  // A failing stat ends as an empty list, so a folder that was never created is no error. A folder
  // that exists but cannot be opened is one.
  if (::stat(folder.c_str(), &st) != 0) return std::vector<std::string>{};
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    // Kept at once, because building the message may itself change errno.
    const int err = errno;
    return std::unexpected(lib::AppError::internal(
        fmt::format(fmt::runtime(lib::lang_text("Der Design-Ordner {} konnte nicht gelesen werden: {}",
                                                "Failed to read designs directory {}: {}")),
                    folder.string(), std::strerror(err))));
  }
  std::vector<std::string> ids;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart.
    // Without this reset an old value would make a normal end look like an error.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      // Saved before closedir, which can overwrite errno. The folder is closed here for both the
      // normal end and the failure.
      const int err = errno;
      ::closedir(dir);
      if (err == 0) break;
      return std::unexpected(lib::AppError::internal(fmt::format(
          fmt::runtime(lib::lang_text("Fehler beim Lesen eines Ordnereintrags: {}", "Directory entry error: {}")),
          std::strerror(err))));
    }
    // Only the name is looked at, not the entry's type. The id is an own string, since the next
    // readdir may reuse the entry's memory.
    if (auto id = design_id_of_entry(entry->d_name)) ids.push_back(std::move(*id));
  }
  // readdir promises no order; sorting makes the listing the same on every run.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Gives the same text as design_file_text but reports a failure as an internal error with a
// message in the user's language, not as a serialisation error.
lib::Result<std::string> design_text_for_save(const document::DesignModel& design) {
  std::string text;
  if (auto written = document::write_design_json(design, text); !written)
    return std::unexpected(lib::AppError::internal(
        fmt::format(fmt::runtime(lib::lang_text("Das Design konnte nicht gespeichert werden: {}",
                                                "Failed to serialize design: {}")),
                    written.error().text())));
  return text;
}

}  // namespace

lib::Result<std::filesystem::path> designs_dir() {
  auto data = lib::app_data_dir();
  if (!data) return std::unexpected(data.error());
  return *data / "designs";
}

lib::Result<std::filesystem::path> design_file_path(std::string_view id) {
  auto dir = designs_dir();
  if (!dir) return std::unexpected(dir.error());
  return *dir / (std::string(id) + ".json");
}

bool is_reserved_design_id(std::string_view id) {
  return (id.size() > 2 && id.starts_with("tl-")) || id == "autosave";
}

lib::Result<std::string> design_file_text(const document::DesignModel& design) {
  std::string text;
  if (auto written = document::write_design_json(design, text); !written)
    return std::unexpected(lib::AppError::serialisation(written.error().text()));
  return text;
}

lib::Result<void> write_design_file(const std::filesystem::path& path, const document::DesignModel& design) {
  auto text = design_file_text(design);
  if (!text) return std::unexpected(text.error());
  return lib::atomic_write(path, *text);
}

lib::Result<platform::json::Json> parse_stored_json_value(std::string_view text) { return platform::json::parse(text); }

std::expected<document::DesignModel, std::string> design_from_json_value(const platform::json::Json& value) {
  return document::read_design_model(value);
}

lib::Result<std::vector<std::string>> list_design_files() {
  auto dir = designs_dir();
  if (!dir) return std::unexpected(dir.error());
  return list_design_files_in(*dir);
}

lib::Result<DesignIdListing> list_design_ids(const fs::path& folder) {
  auto ids = list_design_files_in(folder);
  if (!ids) return std::unexpected(ids.error());
  DesignIdListing listing;
  for (std::string& id : *ids) {
    // A file that fails to read or parse costs only its own entry. Only a failure to list the
    // folder ends the whole call.
    auto design = read_design_file(folder / (id + ".json"));
    if (!design) {
      ZW_LOG_WARN(kLogTarget, "Design '{}' could not be loaded for listing and was skipped: {}", id,
                  lib::describe_app_error(design.error()));
      ++listing.skipped;
      continue;
    }
    // Moves the id out of `ids`, so it must come after the path and the log message that use it.
    listing.designs.push_back({std::move(id), std::move(design->name)});
  }
  return listing;
}

lib::Result<document::DesignModel> read_design_file(const fs::path& path) {
  auto text = lib::read_file_capped(path, kDesignFileCap);
  // Wraps the reading error as an internal one that names the path; callers therefore cannot test
  // for a missing file by its error kind.
  if (!text)
    return std::unexpected(lib::AppError::internal(fmt::format(
        fmt::runtime(lib::lang_text("Das Design aus {} konnte nicht gelesen werden: {}", "Failed to read design from {}: {}")),
        path.string(), lib::describe_app_error(text.error()))));
  // Tells the parser what to call its input, so that its messages can name the file.
  const std::string label =
      fmt::format(fmt::runtime(lib::lang_text("Design aus {}", "design from {}")), path.string());
  return document::parse_stored_design(*text, label);
}

lib::Result<void> store_design(const document::DesignModel& design) {
  // Comes first because the id becomes the file name and is also quoted in the validation error
  // below.
  if (!validation::is_valid_design_id(design.id))
    return std::unexpected(lib::AppError::invalid_input(fmt::format(
        "Design ID '{}' is not a valid identifier. Only ASCII alphanumeric characters, '-', and '_' are allowed "
        "(max 128 chars).",
        design.id)));
  const validation::Issues issues = validation::validate_design(design);
  // Warnings alone do not stop the save, and they are not passed on to the caller.
  if (validation::has_errors(issues)) return std::unexpected(validation::design_validation_error(design.id, issues));
  auto path = design_file_path(design.id);
  if (!path) return std::unexpected(path.error());
  // Replaces an existing file of the same id; save_new_design is the variant that refuses to.
  if (auto saved = save_design(design, *path); !saved) return saved;
  ZW_LOG_INFO(kLogTarget, "Design '{}' saved to {}", design.id, path->string());
  return {};
}

lib::Result<void> save_design(const document::DesignModel& design, const fs::path& path) {
  auto text = design_text_for_save(design);
  if (!text) return std::unexpected(text.error());
  return lib::atomic_write(path, *text);
}

lib::Result<void> save_new_design(const document::DesignModel& design, const fs::path& path) {
  auto text = design_text_for_save(design);
  if (!text) return std::unexpected(text.error());
  return lib::atomic_write_new(path, *text);
}

// The result is a copy, as the trimmed view points into `text`. " night " gives "night", and "   "
// gives nothing.
std::optional<std::string> normalize_design_reference(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = lib::trim_unicode(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::expected<void, std::string> require_known_my_design(const std::optional<std::string>& id,
                                                         const std::vector<std::string>& known_ids,
                                                         std::string_view kind_word) {
  if (!id) return {};
  // The reserved check is needed even for a listed id: list_design_files also returns "autosave"
  // when an autosave.json lies in the folder, and such an id is refused here.
  if (!is_reserved_design_id(*id) && validation::is_valid_design_id(*id) &&
      std::find(known_ids.begin(), known_ids.end(), *id) != known_ids.end())
    return {};
  return std::unexpected(fmt::format(fmt::runtime(lib::lang_text("Das {} Design „{}“ existiert nicht in „Meine Entwürfe“",
                                                                  "The {} design '{}' does not exist in 'My drafts'")),
                                     kind_word, *id));
}

lib::Result<void> remove_file_if_exists(const std::filesystem::path& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a link to a folder passes the folder check below and a
  // link with no target still counts as present.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(lib::AppError::from_errno(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    return std::unexpected(
        lib::AppError::validation_failed(fmt::format("refusing to remove directory: {}", path.string())));
  }
  // ENOENT here means that the entry vanished after the lstat above. That is the wanted result, so
  // the call goes on to flush the folder.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(lib::AppError::from_errno(errno));
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) {
    return std::unexpected(lib::AppError::internal(fmt::format("remove target has no parent: {}", path.string())));
  }
  return lib::fsync_folder(parent);
}

}  // namespace zarnwick::design::store
