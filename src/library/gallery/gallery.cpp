/*
 * Lists, saves, updates, renames, loads and deletes the user's own designs, each a JSON file named
 * after its id in the designs folder. Saving and updating check the arguments, lay them over the
 * current draft, validate the whole and write the file; renaming starts from the stored file
 * instead. Writes and deletions also keep a summary index in step, from which the listing takes
 * the text of unchanged files without opening them. The functions report failures as localized
 * text, and the v2_ handlers at the end turn arguments and results into command outcomes.
 */
#include "library/gallery/gallery.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "library/mirv/mirv.hpp"
#include "design/model/color.hpp"
#include "design/model/record_json.hpp"
#include "design/store/store.hpp"
#include "design/validation/design.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "logging/logging.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/field_checks.hpp"
#include "library/gallery/summary_index.hpp"
#include "workbench/live/prompt_blocks.hpp"
#include "terminal_view/draft_switch.hpp"

namespace zarnwick::library::gallery {
namespace {

namespace fs = std::filesystem;
using design::model::PaletteRole;
using commands::Json;

// The format string is chosen at run time, so the compiler does not check its placeholders. The
// German and the English text must both fit the same arguments; a placeholder without an argument
// makes fmt throw.
template <class... A>
std::string localized(std::string_view german, std::string_view english, A&&... args) {
  return fmt::format(fmt::runtime(lib::lang_text(german, english)), std::forward<A>(args)...);
}

std::string not_my_design(std::string_view id) {
  return localized("„{}“ ist kein Entwurf aus „Meine Entwürfe“", "'{}' is not a draft from 'My drafts'", id);
}

// The id rule for a design that already exists.
std::expected<void, std::string> check_existing_id(std::string_view id) {
  // Update and rename build a file name from the id, so this check has to come before the path is
  // put together. A reserved id and a malformed one get the same answer.
  if (design::store::is_reserved_design_id(id) || !design::validation::is_valid_design_id(id))
    return std::unexpected(not_my_design(id));
  return {};
}

// The arguments after checking. The font size is not among them: once checked, it is taken from
// the arguments themselves.
struct CheckedFields {
  design::model::ColorRgb bg;
  design::model::ColorRgb fg;
  workbench::draft::FontAndCursor font_and_cursor;
};

// Stops at the first fault, so the order here decides which one the user sees. Absent segments are
// not a fault: they mean that the prompt stays as it is in the draft.
std::expected<CheckedFields, std::string> check_fields(const DraftSaveArgs& a) {
  auto bg = workbench::draft::require_hex_color(a.bg_hex);
  if (!bg) return std::unexpected(bg.error());
  auto fg = workbench::draft::require_hex_color(a.fg_hex);
  if (!fg) return std::unexpected(fg.error());
  auto fc = workbench::draft::validate_font_and_cursor(a.font_family, a.font_size, a.cursor_style);
  if (!fc) return std::unexpected(fc.error());
  if (a.segments)
    if (auto blocks = workbench::draft::validate_prompt_blocks(*a.segments); !blocks) return std::unexpected(blocks.error());
  return CheckedFields{*bg, *fg, std::move(*fc)};
}

// The draft with the arguments laid over it, under `id` and `name`; refused when invalid.
std::expected<DesignModel, std::string> design_from_draft(DesignModel design, std::string_view id,
                                                          std::string name, const DraftSaveArgs& a,
                                                          const CheckedFields& fields) {
  design.id = std::string(id);
  design.name = std::move(name);
  // The draft's description does not pass into the saved design.
  design.description.reset();
  design.global.palette.roles[PaletteRole::Background] = fields.bg;
  design.global.palette.roles[PaletteRole::Foreground] = fields.fg;
  // An absent family, size or cursor shape leaves the draft's value: with a draft size of 12 and
  // no size given, 12 is saved. The two colours above are required and always replaced.
  if (fields.font_and_cursor.family) design.global.font.family = *fields.font_and_cursor.family;
  if (a.font_size) design.global.font.size = *a.font_size;
  if (fields.font_and_cursor.shape) design.global.cursor.shape = *fields.font_and_cursor.shape;
  if (a.segments) {
    // The blocks are laid over an existing prompt, so a base layout is needed first; without one
    // the save is refused before anything is written.
    auto base = workbench::live::draft_prompt_or_live(design);
    if (!base) return std::unexpected(base.error());
    auto layout = workbench::live::build_prompt_layout(*base, *a.segments);
    if (!layout) return std::unexpected(layout.error());
    // Reads the lines of the new layout, so it must run before the layout is moved into the
    // design.
    workbench::live::apply_prompt_edit_markers(layout->lines, design.extra);
    design.global.prompt.layout = std::move(*layout);
  }
  // Runs last, on the complete design, because values taken over from the draft can be invalid
  // even when every argument passed its own check.
  if (design::validation::has_errors(design::validation::validate_design(design)))
    return std::unexpected(lib::lang_text("Der Entwurf ist ungültig und wurde nicht gespeichert",
                                          "The draft is invalid and was not saved"));
  return design;
}

std::expected<fs::path, std::string> designs_folder() {
  auto dir = design::store::designs_dir();
  if (!dir) return std::unexpected(lib::describe_app_error(dir.error()));
  return std::move(*dir);
}

// The common end of saving, updating and renaming. The index is touched only after the file has
// been written, so a failed write leaves the old entry alone.
std::expected<MyDesignSummary, std::string> write_and_summarise(const DesignModel& design, const fs::path& path) {
  if (auto saved = design::store::save_design(design, path); !saved)
    return std::unexpected(lib::describe_app_error(saved.error()));
  MyDesignSummary summary = my_design_summary_from_design(design);
  // The listing finds the new summary at once; without a stamp it reads the file itself.
  if (auto stamp = lib::file_stamp(path))
    with_summary_index([&](SummaryIndex& index) {
      // The key is the file name without its extension, which is the design's id. The text must be
      // made exactly as the listing makes it, because the listing later copies it unchanged into
      // its reply.
      index.put(path.stem().string(), *stamp, platform::json::write_compact(my_design_summary_to_json(summary)));
    });
  return summary;
}

using design::model::optional_to_json;

// Filled by position, so the order must follow the fields of DraftSaveArgs. The opt_ readers keep
// an absent argument apart from a given one, which is what lets the draft's value stand.
DraftSaveArgs save_args(const commands::Args& args) {
  return DraftSaveArgs{args.text("name"),           args.text("bgHex"),        args.text("fgHex"),
                       args.opt_text("fontFamily"), args.opt_f32("fontSize"), args.opt_text("cursorStyle"),
                       args.opt_text_list("segments")};
}

commands::Outcome summary_outcome(std::expected<MyDesignSummary, std::string> r) {
  if (!r) return commands::fail_message(std::move(r.error()));
  return commands::ok(my_design_summary_to_json(*r));
}

}  // namespace

MyDesignSummary my_design_summary_from_design(const DesignModel& design) {
  workbench::live::DesignSummary s = workbench::live::summarize_design(design);
  MyDesignSummary out;
  out.id = design.id;
  out.name = design.name;
  // Only the first assignment is shown; a design without assignments has no terminal in its
  // summary.
  if (!design.terminal_assignments.empty()) out.terminal_id = design.terminal_assignments.front().terminal_id;
  out.bg_hex = std::move(s.bg);
  out.fg_hex = std::move(s.fg);
  out.font_family = std::move(s.font_family);
  out.segments = std::move(s.segments);
  out.accent_hex = std::move(s.accent);
  // Unlike the other optional values, missing segment colours become an empty map, so the page
  // receives an object in every case.
  out.seg_colors = s.seg_colors.value_or(workbench::live::TextMap{});
  out.show_logo = s.show_logo;
  out.logo_style = std::move(s.logo_style);
  out.logo_text = std::move(s.logo_text);
  out.logo_color = std::move(s.logo_color);
  out.show_sysinfo = s.show_sysinfo;
  out.sysinfo_style = std::move(s.sysinfo_style);
  out.sysinfo_modules = std::move(s.sysinfo_modules);
  out.sysinfo_color = std::move(s.sysinfo_color);
  out.opacity = s.opacity;
  out.blur = s.blur;
  out.cursor_blink = s.cursor_blink;
  out.cursor_trail = s.cursor_trail;
  return out;
}

// The text of this object is also what the summary index keeps and the listing repeats, so a
// change to its keys reaches beyond the direct replies.
Json my_design_summary_to_json(const MyDesignSummary& s) {
  Json o = Json::object();
  // Every key once, so each goes on at the end without a look-up.
  const auto put = [&o](const char* key, Json value) { platform::json::append_member(o, key, std::move(value)); };
  put("id", s.id);
  put("name", s.name);
  put("terminal_id", optional_to_json(s.terminal_id));
  put("bg_hex", optional_to_json(s.bg_hex));
  put("fg_hex", optional_to_json(s.fg_hex));
  put("font_family", optional_to_json(s.font_family));
  put("segments", optional_to_json(s.segments));
  put("accent_hex", optional_to_json(s.accent_hex));
  Json colors = Json::object();
  for (const auto& [key, value] : s.seg_colors) colors[key] = value;
  put("seg_colors", std::move(colors));
  put("show_logo", optional_to_json(s.show_logo));
  put("logo_style", optional_to_json(s.logo_style));
  put("logo_text", optional_to_json(s.logo_text));
  put("logo_color", optional_to_json(s.logo_color));
  put("show_sysinfo", optional_to_json(s.show_sysinfo));
  put("sysinfo_style", optional_to_json(s.sysinfo_style));
  put("sysinfo_modules", optional_to_json(s.sysinfo_modules));
  put("sysinfo_color", optional_to_json(s.sysinfo_color));
  // JSON has no infinity or NaN, so such an opacity is written as null, just like a missing one.
  put("opacity", s.opacity && std::isfinite(*s.opacity) ? platform::json::f32(*s.opacity) : Json(nullptr));
  put("blur", optional_to_json(s.blur));
  put("cursor_blink", optional_to_json(s.cursor_blink));
  put("cursor_trail", optional_to_json(s.cursor_trail));
  return o;
}

// Judges the trimmed name and returns it, so blanks around a name neither count towards the limit
// nor reach the file. Callers must store the returned text, not their own argument.
std::expected<std::string, std::string> check_design_name(std::string_view name) {
  const std::string_view trimmed = lib::trim_unicode(name);
  if (!design::validation::is_single_line_name(trimmed) ||
      design::validation::char_count(trimmed) > kMaxDesignNameChars)
    return std::unexpected(fmt::format(
        fmt::runtime(lib::lang_text("Ungültiger Name für den Entwurf: 1 bis {} Zeichen in einer Zeile",
                                    "Invalid name for the draft: 1 to {} characters on one line")),
        kMaxDesignNameChars));
  return std::string(trimmed);
}

// Returns a finished JSON array as text. Only a failure to list the files is an error; a design
// that cannot be loaded is left out, and without a folder or an index every file is read.
std::expected<std::string, std::string> list_my_designs() {
  auto ids = design::store::list_design_files();
  if (!ids) return std::unexpected(lib::describe_app_error(ids.error()));
  auto folder = design::store::designs_dir();
  // The reply is written as text from the kept summaries' own text: for thousands of designs a
  // tree of them costs more than the listing's own work.
  std::string out = "[";
  const auto add = [&out](std::string_view summary) {
    // The opening bracket alone has size 1, so the first summary gets no comma and each later one
    // does.
    if (out.size() > 1) out.push_back(',');
    out.append(summary);
  };
  // Runs with the index or, given null, without it. In the second case no stamps are taken, each
  // design is read from its file and nothing is kept for next time.
  auto list = [&](SummaryIndex* index) {
    std::size_t kept = 0;  // entries of the index found for a design
    // The kept texts, one separator for each design and the two brackets: 300 bytes of text for 3
    // designs reserve 305. New or longer summaries may still make the string grow.
    if (index) out.reserve(index->text_size() + ids->size() + 2);
    std::optional<lib::FolderStamps> stamps;
    if (index && folder) stamps.emplace(*folder);
    std::string file_name;
    for (const std::string& id : *ids) {
      if (design::store::is_reserved_design_id(id)) continue;
      // Stamped before the read: a file that changes meanwhile is read again next time.
      std::optional<lib::FileStamp> stamp;
      // Reuses one buffer for the file names, which saves an allocation for each design.
      if (stamps) stamp = stamps->of(file_name.assign(id).append(".json"));
      if (stamp)
        if (const std::string* summary = index->find(id, *stamp)) {
          // Counts hits only. With 5 entries in the index and 4 found, the count falls short and
          // the entries are pruned; a newly read design raises the index size without being
          // counted and so leads there too.
          ++kept;
          add(*summary);
          continue;
        }
      // There are three outcomes: an error is logged and skipped, an empty result means that the
      // file is gone, and otherwise the design is summarised. One damaged file therefore does not
      // spoil the whole list.
      auto design = terminal_view::load_saved_design(id);
      if (!design) {
        ZW_LOG_WARN(kLogTarget, "User design '{}' could not be loaded and was skipped: {}", id,
                    lib::describe_app_error(design.error()));
        continue;
      }
      if (!*design) continue;  // removed meanwhile
      std::string summary =
          platform::json::write_compact(my_design_summary_to_json(my_design_summary_from_design(**design)));
      add(summary);
      // Must follow the add above, since the text is moved into the index here. Without a stamp
      // nothing is kept, as a later listing could not tell whether the file had changed.
      if (stamp) index->put(id, *stamp, std::move(summary));
    }
    if (!index) return;
    // Each design once: when every entry was found, none is of a file gone since.
    if (kept < index->size()) index->keep_only(*ids);
    // Comes after the pruning, so entries dropped there are not saved again.
    index->save();
  };
  // Set by the callback itself, the only sign here that the index was available. Without it the
  // fallback below could run a second time over the same reply and list every design twice.
  bool listed = false;
  if (folder)
    with_summary_index([&](SummaryIndex& index) {
      list(&index);
      listed = true;
    });
  if (!listed) list(nullptr);
  out.push_back(']');
  return out;
}

// Saves the current draft as a new design. Nothing is written before every check has passed, and
// the arguments are checked before the disk is read. The clock is passed in because the id is made
// from the time.
std::expected<MyDesignSummary, std::string> save_my_design_body(const DraftSaveArgs& args, const Clock& clock) {
  auto fields = check_fields(args);
  if (!fields) return std::unexpected(fields.error());
  const auto since_epoch = clock().time_since_epoch();
  // A negative time would put a second hyphen into the id: 5 ms before the epoch would give
  // \"my--5\".
  if (since_epoch < std::chrono::system_clock::duration::zero())
    return std::unexpected(lib::lang_text("Die Systemuhr steht vor dem Beginn der Unix-Zeit",
                                          "The system clock is before the Unix epoch"));
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  auto folder = designs_folder();
  if (!folder) return std::unexpected(folder.error());
  auto draft = workbench::draft::load_draft_or_default();
  if (!draft) return std::unexpected(draft.error());
  auto listing = design::store::list_design_ids(*folder);
  if (!listing) return std::unexpected(lib::describe_app_error(listing.error()));
  auto name = check_design_name(args.name);
  if (!name) return std::unexpected(name.error());

  const std::string base = fmt::format("my-{}", millis);
  auto taken = [&](const std::string& candidate) {
    return std::ranges::any_of(listing->designs, [&](const auto& e) { return e.id == candidate; });
  };
  std::string id = base;
  // The number goes on the base, not on the last candidate, so suffixes do not pile up: if
  // my-1700000000000 is taken, my-1700000000000-2 is tried, then my-1700000000000-3.
  for (unsigned n = 2; taken(id); ++n) id = fmt::format("{}-{}", base, n);
  if (!design::validation::is_valid_design_id(id))
    return std::unexpected(localized("Ungültige Entwurfs-ID „{}“", "Invalid draft ID '{}'", id));

  auto design = design_from_draft(std::move(*draft), id, std::move(*name), args, *fields);
  if (!design) return std::unexpected(design.error());
  const fs::path path = *folder / (id + ".json");
  // A file the listing could not read is still someone's design: never overwrite it.
  std::error_code ec;
  // When the query itself fails, exists returns false, which alone would let the write go ahead;
  // testing ec as well makes an unclear answer count as an existing file.
  if (fs::exists(path, ec) || ec)
    return std::unexpected(localized("Entwurf „{}“ existiert bereits", "Draft '{}' already exists", id));
  return write_and_summarise(*design, path);
}

// Replaces a stored design with the current draft and the arguments. The old file is not read,
// only required to exist, so nothing of its content carries over except the id.
std::expected<MyDesignSummary, std::string> update_my_design_body(std::string_view id, const DraftSaveArgs& args) {
  if (auto ok = check_existing_id(id); !ok) return std::unexpected(ok.error());
  auto fields = check_fields(args);
  if (!fields) return std::unexpected(fields.error());
  auto folder = designs_folder();
  if (!folder) return std::unexpected(folder.error());
  auto draft = workbench::draft::load_draft_or_default();
  if (!draft) return std::unexpected(draft.error());
  const fs::path path = *folder / (std::string(id) + ".json");
  std::error_code ec;
  // Also false when the query fails or the path is a folder, so both are refused as a missing
  // design.
  if (!fs::is_regular_file(path, ec))
    return std::unexpected(localized("Entwurf „{}“ existiert nicht", "Draft '{}' does not exist", id));
  auto name = check_design_name(args.name);
  if (!name) return std::unexpected(name.error());
  auto design = design_from_draft(std::move(*draft), id, std::move(*name), args, *fields);
  if (!design) return std::unexpected(design.error());
  return write_and_summarise(*design, path);
}

// Works on the stored file and leaves the draft out of it, so only the name changes. The id and
// the file name stay the same, and references to the design by id keep working.
std::expected<MyDesignSummary, std::string> rename_my_design(std::string_view id, std::string_view new_name) {
  auto folder = designs_folder();
  if (!folder) return std::unexpected(folder.error());
  if (auto ok = check_existing_id(id); !ok) return std::unexpected(ok.error());
  auto name = check_design_name(new_name);
  if (!name) return std::unexpected(name.error());
  const fs::path path = *folder / (std::string(id) + ".json");
  auto design = design::store::read_design_file(path);
  if (!design) return std::unexpected(lib::describe_app_error(design.error()));
  design->name = std::move(*name);
  return write_and_summarise(*design, path);
}

std::expected<terminal_view::DesignLoadReply, std::string> load_my_design_into_draft(std::string_view id,
                                                                           std::string_view terminal_id) {
  return terminal_view::open_design_in_draft(id, terminal_id);
}

// The result tells whether a file was there; false is a success with nothing to delete, not an
// error.
std::expected<bool, std::string> delete_my_design(std::string_view id) {
  if (design::store::is_reserved_design_id(id)) return std::unexpected(not_my_design(id));
  if (!design::validation::is_valid_design_id(id))
    return std::unexpected(lib::describe_app_error(lib::AppError::invalid_input(
        localized("Die Design-Kennung „{}“ ist ungültig.", "Design ID '{}' is not a valid identifier.", id))));
  auto path = design::store::design_file_path(id);
  if (!path) return std::unexpected(lib::describe_app_error(path.error()));
  std::error_code ec;
  // Must be asked before the removal, which makes the answer false. A failed query also reads as
  // false; whether the deletion succeeded is decided by the removal below.
  const bool existed = fs::exists(*path, ec);
  if (auto removed = design::store::remove_file_if_exists(*path); !removed)
    return std::unexpected(lib::describe_app_error(removed.error()));
  // Reached only after a successful removal, so a file that could not be deleted keeps its entry.
  // It also runs when no file was there, which clears an entry left behind.
  with_summary_index([&](SummaryIndex& index) { index.remove(std::string(id)); });
  if (existed) ZW_LOG_INFO(design::store::kLogTarget, "Design '{}' deleted from {}", id, path->string());
  return existed;
}

commands::Outcome v2_list_my_designs(const commands::Args&) {
  auto list = list_my_designs();
  if (!list) return commands::fail_message(std::move(list.error()));
  // The list is JSON text already, so it is passed on as such and not wrapped as a string value.
  return commands::ok(platform::json::raw_text(*list));
}

commands::Outcome v2_save_my_design(const commands::Args& args) {
  // Supplies the real system clock, from which the id of the new design is made.
  return summary_outcome(save_my_design_body(save_args(args), [] { return std::chrono::system_clock::now(); }));
}

commands::Outcome v2_update_my_design(const commands::Args& args) {
  return summary_outcome(update_my_design_body(args.text("id"), save_args(args)));
}

commands::Outcome v2_rename_my_design(const commands::Args& args) {
  return summary_outcome(rename_my_design(args.text("id"), args.text("newName")));
}

commands::Outcome v2_load_my_design(const commands::Args& args) {
  auto reply = load_my_design_into_draft(args.text("id"), args.text("terminalId"));
  if (!reply) return commands::fail_message(std::move(reply.error()));
  return commands::ok(terminal_view::serialize_design_load_reply(*reply));
}

commands::Outcome v2_delete_my_design(const commands::Args& args) {
  auto deleted = delete_my_design(args.text("id"));
  if (!deleted) return commands::fail_message(std::move(deleted.error()));
  // The reply is a plain boolean, so the page can tell a deletion from a design that was already
  // gone.
  return commands::ok(Json(*deleted));
}

// Receives the content to import as text, not as a path, and answers with a summary of the same
// shape as after a save.
commands::Outcome v2_import_mirv(const commands::Args& args) {
  auto design = library::mirv::import_mirv_design(args.text("content"));
  if (!design) return commands::fail_message(lib::describe_app_error(design.error()));
  return commands::ok(my_design_summary_to_json(my_design_summary_from_design(*design)));
}

}  // namespace zarnwick::library::gallery
