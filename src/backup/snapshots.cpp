/*
 * Lists stored snapshots, previews one and restores one under a fresh safety snapshot. Each
 * command that takes an id parses it before touching a folder, then loads the snapshot by that id.
 * The restore does its loading, safety snapshot and transaction under one transaction lock, while
 * listing and preview take none. The two preview reply helpers give every restore preview the same
 * reply form.
 */
#include "backup/snapshots.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "persistence/transaction_lock.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

// Wraps the parser's error as invalid input in the user's language, so a malformed id is reported
// before any folder lookup or lock.
lib::Result<lib::Uuid> parse_snapshot_id(std::string_view text) {
  auto id = lib::parse_uuid(text);
  if (id) return id;
  return lib::Unexpected(lib::AppError::invalid_input(
      lib::english() ? fmt::format("invalid snapshot id: {}", id.error().text())
                     : fmt::format("ungültige Kennung der Sicherung: {}", id.error().text())));
}

// True for empty text as well. The unsigned char parameter matters: isspace is undefined for
// negative values, which the bytes of an umlaut would be where char is signed.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

lib::Result<SnapshotListing> list_snapshot_files(const fs::path& snapshots_folder) {
  SnapshotListing listing;
  std::error_code ec;
  if (!fs::is_directory(snapshots_folder, ec)) return listing;
  fs::directory_iterator it(snapshots_folder, ec);
  if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
  // A failed increment sets `ec` and turns the iterator into the end iterator, so the loop stops
  // without entering its body again. The check after the loop is what catches that case.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    // The suffix ".json" has 5 characters, so a name of exactly that length has no stem to parse.
    if (!name.ends_with(".json") || name.size() <= 5) continue;
    const std::string stem = name.substr(0, name.size() - 5);
    // Such names are passed over entirely and do not add to the damaged count.
    if (!lib::is_valid_utf8(name)) continue;
    auto id = lib::parse_uuid(stem);
    if (!id) {
      listing.damaged.push_back({path, lib::lang_text("der Dateiname der Sicherung ist keine gültige UUID",
                                                      "snapshot filename is not a valid UUID")});
      continue;
    }
    // One unreadable snapshot is recorded as damaged and the listing goes on; only an error of the
    // folder itself fails the whole call.
    auto snapshot = persistence::load_snapshot_file(*id, snapshots_folder);
    if (!snapshot) {
      listing.damaged.push_back({path, lib::describe_app_error(snapshot.error())});
      continue;
    }
    listing.snapshots.push_back({snapshot->id, snapshot->created_at, snapshot->label, snapshot->files.size()});
  }
  if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
  // Stable, so snapshots with equal times keep the order in which the folder listed them.
  std::stable_sort(listing.snapshots.begin(), listing.snapshots.end(),
                   [](const SnapshotSummary& a, const SnapshotSummary& b) { return a.created_at > b.created_at; });
  return listing;
}

std::string snapshot_time_label(lib::Timestamp time) {
  // Calendar arithmetic on the UTC time itself, so TZ never shifts the label.
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(day);
  // Seconds are cut off, not rounded: 14:07:59 shows as 14:07. Flooring to the day first keeps the
  // remainder from 0 up to 24 hours, even for times before 1970.
  const std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::minutes>(time - day));
  return fmt::format("{:02}.{:02}., {:02}:{:02}", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                     clock.hours().count(), clock.minutes().count());
}

// A label of spaces only counts as none, since quoting it would show an empty name; the creation
// time stands in for it, as in "vom 05.03., 14:07".
std::string restore_safety_label(const persistence::Snapshot& restored) {
  if (restored.label && !blank(*restored.label)) return fmt::format("Vor Wiederherstellung von '{}'", *restored.label);
  return fmt::format("Vor Wiederherstellung des Stands vom {}", snapshot_time_label(restored.created_at));
}

commands::Outcome restore_preview_reply(const RestorePreview& preview) {
  return commands::ok(serialize_restore_preview(preview));
}

commands::Outcome restore_preview_error_reply(lib::AppError error) { return commands::fail(std::move(error)); }

lib::Result<RestoreOutcome> restore_snapshot(std::string_view id_text) {
  auto id = parse_snapshot_id(id_text);
  if (!id) return lib::Unexpected(id.error());
  auto journal = lib::journal_dir();
  if (!journal) return lib::Unexpected(journal.error());
  // Held until the transaction has ended, so nothing changes between the safety snapshot and
  // the restore.
  auto lock = persistence::acquire_transaction_lock(*journal);
  if (!lock) return lib::Unexpected(lock.error());
  auto folder = lib::snapshots_dir();
  if (!folder) return lib::Unexpected(folder.error());
  // Loaded only under the lock, so no other transaction can come between reading the chosen
  // snapshot and applying it.
  auto chosen = persistence::load_snapshot_file(*id, *folder);
  if (!chosen) return lib::Unexpected(chosen.error());
  // The safety snapshot covers exactly the paths the chosen one holds, as those are the files the
  // transaction will write or remove.
  std::vector<fs::path> paths;
  paths.reserve(chosen->files.size());
  for (const auto& f : chosen->files) paths.push_back(f.path);
  auto safety = persistence::write_snapshot(paths, *folder, restore_safety_label(*chosen), std::nullopt);
  if (!safety) return lib::Unexpected(safety.error());
  auto journal_again = lib::journal_dir();
  if (!journal_again) return lib::Unexpected(journal_again.error());
  return run_snapshot_transaction(*chosen, *safety, *journal_again);
}

// An unlabelled snapshot gets a null label, so the member is present in every entry. Damaged files
// reach the reply only as a number; their paths and reasons stay in the listing.
commands::Outcome list_snapshots_cmd(const commands::Args&) {
  auto folder = lib::snapshots_dir();
  if (!folder) return commands::fail(folder.error());
  auto listing = list_snapshot_files(*folder);
  if (!listing) return commands::fail(listing.error());
  using platform::json::Json;
  Json snapshots = Json::array();
  for (const auto& s : listing->snapshots) {
    Json o = Json::object();
    o["id"] = lib::format_uuid(s.id);
    o["created_at"] = lib::format_rfc3339_z(s.created_at);
    o["label"] = s.label ? Json(*s.label) : Json(nullptr);
    o["file_count"] = s.file_count;
    snapshots.push_back(std::move(o));
  }
  Json reply = Json::object();
  reply["snapshots"] = std::move(snapshots);
  reply["damaged_count"] = listing->damaged.size();
  return commands::ok(std::move(reply));
}

// Fails through the shared preview error reply at each step. The id text is passed on as it was
// given, not reformatted from the parsed id.
commands::Outcome preview_restore_snapshot_cmd(const commands::Args& args) {
  const std::string id_text = args.text("id");
  auto id = parse_snapshot_id(id_text);
  if (!id) return restore_preview_error_reply(id.error());
  auto folder = lib::snapshots_dir();
  if (!folder) return restore_preview_error_reply(folder.error());
  auto snapshot = persistence::load_snapshot_file(*id, *folder);
  if (!snapshot) return restore_preview_error_reply(snapshot.error());
  auto preview = build_restore_preview(id_text, snapshot->label, snapshot->created_at, snapshot->files);
  if (!preview) return restore_preview_error_reply(preview.error());
  return restore_preview_reply(*preview);
}

commands::Outcome restore_snapshot_cmd(const commands::Args& args) {
  return commands::from_result(restore_snapshot(args.text("id")), restore_outcome_to_json);
}

}  // namespace zarnwick::backup
