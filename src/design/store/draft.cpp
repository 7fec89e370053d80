/*
 * Reads and writes the draft files and keeps the last draft it saved as current or parsed in
 * memory. A save makes the text once, writes the current file, then the parked copy, and only then
 * replaces the held draft. A load reads the file every time but skips parsing when its bytes equal
 * the held text; otherwise text that is not JSON or no design is renamed aside and counts as no
 * draft. The held draft has its own mutex, taken for single accesses only, so a load, change and
 * save still needs the draft lock around it.
 */
#include "design/store/draft.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <mutex>

#include <fmt/format.h>

#include "design/store/store.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/rfc3339.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "logging/logging.hpp"
#include "system/text/text.hpp"

namespace zarnwick::design::store {
namespace fs = std::filesystem;
using document::DesignModel;
using lib::AppError;

namespace {

// The pointer leads into `draft.extra`, so it is valid only while the draft lives unchanged.
// Callers take the string from it without a type check, because a marker of another type already
// gives nullptr here.
const platform::json::Json* target_marker(const DesignModel& draft) {
  auto it = draft.extra.find(std::string(kTargetTerminalKey));
  if (it == draft.extra.end() || !it->second.is_string()) return nullptr;
  return &it->second;
}

// Moves the entry to a free name; EEXIST means that name is taken.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  // The kernel checks the target and renames in one step; a plain rename would replace an earlier
  // damaged draft of that name.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a new link cannot replace anything either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // Until this succeeds the file has both names. If it fails, the error is returned and the new
  // name stays as well.
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

// A damaged draft is kept beside itself for the user instead of being deleted.
lib::Result<fs::path> set_aside(const fs::path& path) {
  // The stamp counts whole seconds, so two damaged drafts in the same second get the same base
  // name. The loop then tries the base itself, base-2, and so on up to base-100.
  const std::string base = path.string() + ".corrupt-" + lib::format_rfc3339_seconds(lib::now_utc());
  for (int n = 1; n <= 100; ++n) {
    const fs::path aside = n == 1 ? fs::path(base) : fs::path(fmt::format("{}-{}", base, n));
    const int err = rename_no_replace(path, aside);
    if (err == EEXIST) continue;
    if (err != 0) return std::unexpected(AppError::from_errno(err));
    if (auto flushed = lib::fsync_folder(path.parent_path()); !flushed) return std::unexpected(flushed.error());
    return aside;
  }
  return std::unexpected(AppError::from_errno(EEXIST));
}

// Only a successful rename turns damage into "no draft". If it fails the file is still in place,
// and reporting nothing would let the next save replace it.
lib::Result<std::optional<DesignModel>> discard_corrupt(const fs::path& path, std::string_view message) {
  auto aside = set_aside(path);
  if (!aside) return std::unexpected(aside.error());
  ZW_LOG_WARN(kLogTarget, "Autosave draft at {} is corrupted and was set aside as {}: {}", path.string(),
              aside->string(), message);
  return std::nullopt;
}

// The draft this process last stored or read, so that an edit neither parses back nor writes
// out again what it stored itself. Only a file whose bytes equal `text` is taken to hold
// `design`; `parts` are those of `text` when this process wrote it.
struct HeldDraft {
  std::mutex mutex;
  std::optional<DesignModel> design;
  std::string text;
  document::DesignTextParts parts;
};

HeldDraft& held_draft() {
  static HeldDraft held;
  return held;
}

// The stored text of a draft, made again only where it differs from the held draft.
lib::Result<std::string> draft_text(const DesignModel& draft, document::DesignTextParts& parts) {
  HeldDraft& held = held_draft();
  const std::lock_guard lock(held.mutex);
  // `previous` is built from the held design and parts, so the mutex stays locked until the writer
  // has finished with it.
  std::optional<document::PreviousDesignText> previous;
  if (held.design) previous.emplace(document::PreviousDesignText{*held.design, held.parts});
  auto text = document::write_design_text(draft, previous ? &*previous : nullptr, &parts);
  if (!text) return std::unexpected(AppError::serialisation(text.error().text()));
  return text;
}

// Replaces all three fields under one lock, so a reader never pairs the text of one draft with the
// design of another.
void hold_draft(const DesignModel& draft, std::string text, document::DesignTextParts parts) {
  HeldDraft& held = held_draft();
  const std::lock_guard lock(held.mutex);
  held.design = draft;
  held.text = std::move(text);
  held.parts = std::move(parts);
}

// Returns a copy made while the mutex is held. One differing byte, such as an edit made by hand,
// gives nothing and sends the loader through the full parse.
std::optional<DesignModel> held_draft_with_text(std::string_view text) {
  HeldDraft& held = held_draft();
  const std::lock_guard lock(held.mutex);
  if (!held.design || held.text != text) return std::nullopt;
  return held.design;
}

// Where the parked copy of a draft goes: the terminal its target marker names, when that is a
// usable id; nothing otherwise.
lib::Result<std::optional<fs::path>> parked_copy_path(const DesignModel& draft) {
  const platform::json::Json* marker = target_marker(draft);
  if (marker == nullptr) return std::nullopt;
  std::string id(lib::trim_unicode(marker->get_ref<const std::string&>()));
  if (id.empty()) return std::nullopt;
  // Lowers ASCII letters only and gives up at the first byte outside a-z, 0-9, '_' and '-'. "
  // Term-1 " becomes "term-1", while "my term" stops at the space and the draft simply gets no
  // parked copy.
  for (char& c : id) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return std::nullopt;
  }
  auto parked = terminal_draft_path(id);
  if (!parked) return std::unexpected(parked.error());
  return std::optional<fs::path>(std::move(*parked));
}

}  // namespace

lib::Result<fs::path> autosave_draft_path() {
  auto data = lib::app_data_dir();
  if (!data) return std::unexpected(data.error());
  return *data / "autosave_draft.json";
}

lib::Result<fs::path> terminal_draft_path(std::string_view terminal_id) {
  // The id becomes a file name, so it is checked before any path is built from it.
  if (auto ok = lib::check_slug_id(terminal_id); !ok) return std::unexpected(ok.error());
  auto data = lib::app_data_dir();
  if (!data) return std::unexpected(data.error());
  return *data / "drafts" / (std::string(terminal_id) + ".json");
}

lib::Result<void> save_draft(const DesignModel& draft) {
  auto path = autosave_draft_path();
  if (!path) return std::unexpected(path.error());
  // Serialised once: both copies get the same bytes.
  document::DesignTextParts parts;
  auto text = draft_text(draft, parts);
  if (!text) return std::unexpected(text.error());
  // The current draft goes first; if this fails, neither the parked copy nor the held draft is
  // touched.
  if (auto written = lib::atomic_write(*path, *text); !written) return written;
  if (auto parked = parked_copy_path(draft); !parked) {
    // Leaves before hold_draft although the current file is already new. The held text then no
    // longer stands for that file, and the next load parses it unless the bytes are equal.
    return std::unexpected(parked.error());
  } else if (*parked) {
    if (auto written = lib::atomic_write(**parked, *text); !written)
      ZW_LOG_WARN(kLogTarget, "Per-terminal autosave draft for '{}' failed: {}", (*parked)->stem().string(),
                  lib::describe_app_error(written.error()));
  }
  hold_draft(draft, std::move(*text), std::move(parts));
  return {};
}

lib::Result<std::optional<DesignModel>> load_autosave_draft(const fs::path& path) {
  auto text = lib::read_file_capped(path, kDraftFileCap);
  if (!text) {
    // Only a missing file means "no draft"; other reading errors go to the caller, who could
    // otherwise take an unreadable draft for an absent one.
    if (text.error().is_io(lib::IoKind::NotFound)) return std::nullopt;
    return std::unexpected(text.error());
  }
  if (auto held = held_draft_with_text(*text)) return held;
  auto value = parse_stored_json_value(*text);
  if (!value) return discard_corrupt(path, value.error().text());
  // Must come before the typed reader: a draft refused for its version stays in place, whereas a
  // reader error could have it set aside as damaged.
  if (auto version = document::check_design_schema_version(*value); !version)
    return std::unexpected(version.error());
  auto design = design_from_json_value(*value);
  if (design) {
    // The parts stay empty because this text came from the file and not from the writer.
    // hold_draft copies the design, so it has to run before the move in the return.
    hold_draft(*design, std::move(*text), {});
    return std::optional<DesignModel>(std::move(*design));
  }
  // Depends on the reader's wording: an unknown enum value is taken for a newer feature and the
  // file stays where it is. If that phrase changed, such drafts would be set aside as corrupt.
  if (design.error().find("unknown variant") != std::string::npos)
    return std::unexpected(AppError::unsupported_version(fmt::format(
        fmt::runtime(lib::lang_text("Der automatisch gespeicherte Entwurf in {} nutzt eine Funktion aus einer "
                                    "neueren Zarnwick-Version: {}",
                                    "Autosave draft at {} uses a feature from a newer Zarnwick version: {}")),
        path.string(), design.error())));
  return discard_corrupt(path, design.error());
}

lib::Result<std::optional<DesignModel>> current_draft() {
  auto path = autosave_draft_path();
  if (!path) return std::unexpected(path.error());
  return load_autosave_draft(*path);
}

// Shares the loader, so a parked draft that had to be parsed becomes the held draft in place of
// the current one.
lib::Result<std::optional<DesignModel>> load_terminal_draft(std::string_view terminal_id) {
  auto path = terminal_draft_path(terminal_id);
  if (!path) return std::unexpected(path.error());
  return load_autosave_draft(*path);
}

// Does not call hold_draft, so the held draft stays as it was; it only serves draft_text as the
// earlier version to build on.
lib::Result<void> store_terminal_draft(std::string_view terminal_id, const DesignModel& draft) {
  auto path = terminal_draft_path(terminal_id);
  if (!path) return std::unexpected(path.error());
  document::DesignTextParts parts;
  auto text = draft_text(draft, parts);
  if (!text) return std::unexpected(text.error());
  return lib::atomic_write(*path, *text);
}

// A blank marker yields an empty string, not nothing, so load_draft_for_target_terminal does not
// treat that draft as unmarked.
std::optional<std::string> draft_target_terminal(const DesignModel& draft) {
  const platform::json::Json* marker = target_marker(draft);
  if (marker == nullptr) return std::nullopt;
  return system::text::unicode_lower(lib::trim_unicode(marker->get_ref<const std::string&>()));
}

// `terminal_id` is compared as given with the lower-cased marker, so "Term" would not match a
// draft marked "term".
std::expected<DesignModel, std::string> load_draft_for_target_terminal(std::string_view terminal_id) {
  auto current = current_draft();
  if (!current) return std::unexpected(lib::describe_app_error(current.error()));
  if (*current) {
    const auto target = draft_target_terminal(**current);
    if (!target || *target == terminal_id) return std::move(**current);
  }
  auto parked = load_terminal_draft(terminal_id);
  if (!parked) return std::unexpected(lib::describe_app_error(parked.error()));
  if (*parked) return std::move(**parked);
  // Read anew, so a draft saved since the first read is found. Its marker no longer matters: asked
  // for "b" with no parked "b", the caller gets the current draft even if it names "a".
  current = current_draft();
  if (!current) return std::unexpected(lib::describe_app_error(current.error()));
  if (*current) return std::move(**current);
  return std::unexpected(lib::lang_text(
      "Kein gespeicherter Entwurf gefunden. Bitte wähle zuerst ein Design aus der Galerie oder übernimm den "
      "aktuellen Systemstand in den Entwurf.",
      "No saved draft found. Please pick a design from the gallery first or take the current system state into "
      "the draft."));
}

}  // namespace zarnwick::design::store
