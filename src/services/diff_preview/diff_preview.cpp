/*
 * Works out what applying a design would change on disk and hands it to the page as JSON. The
 * design comes from a terminal's draft or from a saved state; it is planned like an apply, and the
 * planned texts are compared with the current files. Collecting runs in two passes: first the main
 * file, the extra files and the slots for starship, fastfetch and the shell, then the resolved
 * edits for paths not shown yet. Lists of shown paths link the passes, so their order matters. A
 * file that exists but cannot be read ends the preview with an error text.
 */
#include "services/diff_preview/diff_preview.hpp"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/managed/managed_block.hpp"
#include "apply/command/apply_draft.hpp"
#include "apply/scope.hpp"
#include "adapters/managed/edits.hpp"
#include "backup/capture.hpp"
#include "backup/original_state.hpp"
#include "backup/users_files.hpp"
#include "logging/sanitize.hpp"
#include "persistence/saved_state.hpp"
#include "design/store/draft.hpp"
#include "diagnostics/drift/drift.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/scan.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/preview/projection.hpp"
#include "terminal_view/draft_switch.hpp"
#include "workbench/view/view.hpp"

namespace zarnwick::services::diff_preview {
namespace {

namespace fs = std::filesystem;
namespace managed = adapters::managed;
using adapters::capabilities::ascii_equal_folded;
using design::document::DesignModel;
using workbench::preview::project_design_into_draft;
using platform::json::Json;

// Does not follow links, so a link whose target is gone still counts as present. Every lstat
// failure, not only a missing path, reads as not present.
bool lstat_exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The current text of a planned file: empty (and not existing) when it is missing.
std::expected<std::pair<std::string, bool>, std::string> read_current_text(const fs::path& path) {
  auto text = lib::read_text_file(path);
  if (text) return std::pair{std::move(*text), true};
  // Only a missing file counts as empty. Other failures, such as denied access, become an error,
  // because an empty old text would present the whole file as new.
  if (text.error().is_io(lib::IoKind::NotFound)) return std::pair{std::string(), false};
  return std::unexpected(fmt::format("{}: {}", path.string(), text.error().text()));
}

// Remembers a shown path; false when it was shown already.
bool insert_seen_path(std::vector<fs::path>& seen, const fs::path& path) {
  // Compares paths as they are spelled: "/a/b" and "/a/./b" count as two unless the caller
  // normalizes them first, as the second pass of build_diff_preview does.
  if (std::ranges::find(seen, path) != seen.end()) return false;
  seen.push_back(path);
  return true;
}

// These components have slots of their own in the preview (starship, fastfetch, shell), so the
// loop over the extra files has to leave them out. Letter case does not matter.
bool tool_component(std::string_view name) {
  for (std::string_view tool : {"starship", "fastfetch", "fish", "zsh", "bash"})
    if (ascii_equal_folded(name, tool)) return true;
  return false;
}

using OptionalEntry = std::expected<std::optional<FileDiffEntry>, std::string>;

OptionalEntry entry_of(const WholeFileWrite& write) {
  auto entry = build_file_diff_entry(write.first, write.second);
  if (!entry) return std::unexpected(std::move(entry.error()));
  return std::optional<FileDiffEntry>(std::move(*entry));
}

// The entry of the first whole-file write of the first component of that name that has one.
OptionalEntry tool_entry(const std::vector<managed::PlannedComponent>& plan, std::string_view name) {
  for (const auto& c : plan) {
    if (!ascii_equal_folded(c.component, name)) continue;
    if (auto write = first_whole_file_write(c)) return entry_of(*write);
  }
  return std::optional<FileDiffEntry>();
}

// Limit for reading the current content of a resolved path: 8 * 1024 * 1024 = 8388608 bytes.
constexpr std::uint64_t kReadCap = 8ull * 1024 * 1024;

// A NUL byte is valid UTF-8, so it needs a test of its own to keep binary content out of the line
// diff. Empty content counts as text, which lets a new text file appear as added lines.
bool is_text(std::string_view bytes) { return lib::is_valid_utf8(bytes) && bytes.find('\0') == std::string_view::npos; }

// A file the page cannot show line by line (a program, a link): one line that says what changes.
FileDiffEntry summary_entry(const fs::path& path, bool exists, std::string line) {
  FileDiffEntry entry;
  entry.target_path = path.string();
  entry.config_exists = exists;
  // Set without any comparison: calling this function is itself the statement that the path
  // changes. The line counts keep their defaults, as there are no lines to count.
  entry.has_changes = true;
  entry.lines.push_back(std::move(line));
  return entry;
}

// The entry of a path as the transaction engine will leave it; nothing when it stays as it is.
std::expected<std::optional<FileDiffEntry>, std::string> resolved_entry(const lib::SavedPath& desired) {
  auto current = lib::read_file_capped(desired.path, kReadCap);
  const bool exists = lstat_exists(desired.path);
  // The read and the lstat can disagree: a link whose target is gone fails the read with NotFound
  // and still exists. That case goes on with empty old bytes, while another read error on an
  // existing path is reported.
  if (!current && exists && !current.error().is_io(lib::IoKind::NotFound))
    return std::unexpected(fmt::format("{}: {}", desired.path.string(), current.error().text()));
  const std::string old_bytes = current ? std::move(*current) : std::string();
  if (std::holds_alternative<lib::SavedMissing>(desired.state)) {
    // A path that should be missing and already is gives no entry. Otherwise a text file is shown
    // as a diff against the empty text, and a binary one as a single line.
    if (!exists) return std::optional<FileDiffEntry>();
    if (is_text(old_bytes)) return std::optional(backup::diff_file_texts(desired.path.string(), true, old_bytes, ""));
    return std::optional(summary_entry(desired.path, true, lib::lang_text("[wird entfernt]", "[will be removed]")));
  }
  if (const auto* link = std::get_if<lib::SavedSymlink>(&desired.state)) {
    // The link target is kept as hex and may hold bytes that are not UTF-8, so the lossy form
    // serves for display only.
    auto target = persistence::decode_saved_hex(link->target_hex);
    if (!target) return std::unexpected(lib::describe_app_error(target.error()));
    return std::optional(summary_entry(desired.path, exists, fmt::format("→ {}", lib::lossy_utf8(*target))));
  }
  const auto& regular = std::get<lib::SavedRegular>(desired.state);
  auto content = persistence::decode_saved_hex(regular.content_hex);
  if (!content) return std::unexpected(lib::describe_app_error(content.error()));
  // The test of current matters for a link whose target is gone: its old bytes are empty, and
  // without the test an empty planned file would look unchanged and be left out.
  if (exists && current && *content == old_bytes) return std::optional<FileDiffEntry>();
  // Both sides must be text for a line diff; one binary side is enough for the summary line. Its
  // number is the size of the new content, not the difference to the old one.
  if (is_text(old_bytes) && is_text(*content))
    return std::optional(backup::diff_file_texts(desired.path.string(), exists, old_bytes, *content));
  return std::optional(summary_entry(
      desired.path, exists,
      fmt::format(fmt::runtime(lib::lang_text("[Programmdatei, {} Bytes]", "[program file, {} bytes]")), content->size())));
}

// The first apply also writes the backup file of the original state into the user's home.
std::optional<FileDiffEntry> original_state_backup_entry() {
  auto context = backup::default_capture_context();
  // A context that cannot be built does not end the preview; it only leaves this entry out, just
  // as an original state that is already present does.
  if (!context || backup::ist_state_present(context->ist_dir)) return std::nullopt;
  // Its name carries the time of the apply: "*" stands for it.
  const fs::path file = context->backup_dir / fmt::format("{}*.json", backup::kBackupFilePrefix);
  return summary_entry(file, false,
                       lib::lang_text("[Sicherung deines Ursprungszustands, beim ersten Anwenden neu angelegt]",
                                      "[backup of your original state, created with the first apply]"));
}

// Null keeps the key in the reply, so the page can tell a missing entry from an entry without
// changes.
Json optional_entry(const std::optional<FileDiffEntry>& entry) {
  return entry ? file_diff_entry_to_json(*entry) : Json(nullptr);
}

}  // namespace

Json file_diff_entry_to_json(const FileDiffEntry& entry) {
  return Json{{"target_path", entry.target_path}, {"config_exists", entry.config_exists},
              {"has_changes", entry.has_changes}, {"added", entry.added},
              {"removed", entry.removed},         {"lines", Json(entry.lines)},
              {"truncated", entry.truncated},     {"more_lines", Json(entry.more_lines)}};
}

// The keys from target_path to more_lines describe the terminal's main file in the same form as a
// nested entry. The exception is has_changes, which also covers extra_files; the starship,
// fastfetch and shell entries carry their own.
Json diff_preview_to_json(const DiffPreview& p) {
  Json extra = Json::array();
  for (const auto& e : p.extra_files) extra.push_back(file_diff_entry_to_json(e));
  Json j = Json::object();
  j["snapshot_id"] = p.snapshot_id;
  j["terminal_id"] = p.terminal_id;
  j["target_path"] = p.target_path ? Json(*p.target_path) : Json(nullptr);
  j["config_exists"] = p.config_exists;
  j["has_changes"] = p.has_changes;
  j["added"] = p.added;
  j["removed"] = p.removed;
  j["lines"] = Json(p.lines);
  j["truncated"] = p.truncated;
  j["more_lines"] = Json(p.more_lines);
  j["starship"] = optional_entry(p.starship);
  j["fastfetch"] = optional_entry(p.fastfetch);
  j["shell"] = optional_entry(p.shell);
  j["extra_files"] = std::move(extra);
  j["original_state_backup"] = optional_entry(p.original_state_backup);
  j["drifted_files"] = Json(p.drifted_files);
  j["users_files_replaced"] = Json(p.users_files_replaced);
  j["protected_modules"] = Json(p.protected_modules);
  j["skipped_areas"] = Json(p.skipped_areas);
  return j;
}

// Gives the full planned text of a file together with the path it lands in. Other kinds of edit,
// such as a managed block or a removal, give nothing, and the callers handle those themselves.
std::optional<WholeFileWrite> whole_file_write(const managed::PlannedFile& file) {
  if (const auto* write = std::get_if<managed::Write>(&file.desired))
    return WholeFileWrite{file.target, lib::lossy_utf8(write->content)};
  // The path here is the managed file, not file.target. The change to the target itself, its
  // include line, comes in later through the resolved edits.
  if (const auto* include = std::get_if<managed::IncludeManaged>(&file.desired))
    return WholeFileWrite{include->managed_file, lib::lossy_utf8(include->content)};
  return std::nullopt;
}

// Files are tried in plan order, so that order decides which file stands for the whole component.
std::optional<WholeFileWrite> first_whole_file_write(const managed::PlannedComponent& component) {
  for (const auto& f : component.files)
    if (auto write = whole_file_write(f)) return write;
  return std::nullopt;
}

// Keeps plan order and repeated paths; build_diff_preview drops the repeats itself.
std::vector<WholeFileWrite> whole_file_writes(const managed::PlannedComponent& component) {
  std::vector<WholeFileWrite> out;
  for (const auto& f : component.files)
    if (auto write = whole_file_write(f)) out.push_back(std::move(*write));
  return out;
}

// The desired text is the complete new content, not a part of it. build_diff_preview passes an
// empty text for a file that is to go, which compares its current content with nothing.
std::expected<FileDiffEntry, std::string> build_file_diff_entry(const fs::path& path, std::string_view desired) {
  auto current = read_current_text(path);
  if (!current) return std::unexpected(std::move(current.error()));
  return backup::diff_file_texts(path.string(), current->second, current->first, desired);
}

// A whole-file write takes precedence; only a component without one is searched for a managed
// block, and the first block found is used. A component of that name with neither lets the search
// go on to the next, and the result is empty when none is left.
std::expected<std::optional<FileDiffEntry>, std::string> shell_diff_entry(
    const std::vector<managed::PlannedComponent>& components, std::string_view shell) {
  for (const auto& c : components) {
    if (!ascii_equal_folded(c.component, shell)) continue;
    if (auto write = first_whole_file_write(c)) return entry_of(*write);
    for (const auto& f : c.files) {
      const auto* block = std::get_if<managed::ManagedBlock>(&f.desired);
      if (!block) continue;
      auto current = read_current_text(f.target);
      if (!current) return std::unexpected(std::move(current.error()));
      // The block is merged into the text just read, in memory only, so the diff compares the
      // complete file before and after. A missing file takes part as an empty text.
      auto with_block = managed::upsert_managed_block(current->first, block->comment_prefix, block->body);
      if (!with_block)
        return std::unexpected(fmt::format("{}: {}", f.target.string(), lib::describe_app_error(with_block.error())));
      return std::optional<FileDiffEntry>(
          backup::diff_file_texts(f.target.string(), current->second, current->first, *with_block));
    }
  }
  return std::optional<FileDiffEntry>();
}

std::expected<ToolConfigTexts, std::string> render_tool_config_texts(const DesignModel& design,
                                                                     const system::SystemInfo& snapshot,
                                                                     const adapters::AdapterRegistry& registry) {
  std::vector<std::string> tools;
  // A tool is rendered only when the design has something for it and it is detected on the system.
  // For fastfetch a logo is enough: with no layout but a logo mode other than Off, it is still
  // rendered.
  if (design.global.prompt.layout && adapters::registry::starship_detected(snapshot, registry.prompts))
    tools.emplace_back("starship");
  if ((design.global.fastfetch.layout || design.global.logo.mode != design::logo::LogoMode::Off) &&
      adapters::registry::fastfetch_detected(snapshot, registry.sysinfo))
    tools.emplace_back("fastfetch");
  ToolConfigTexts texts;
  // Both texts stay empty here. The caller reads an empty text as "no override file wanted" and
  // shows an existing one as going away.
  if (tools.empty()) return texts;
  auto plan = apply::render_managed_files(registry, design, snapshot, tools);
  if (!plan) return std::unexpected(lib::describe_app_error(plan.error()));
  for (const auto& c : *plan) {
    if (!ascii_equal_folded(c.component, "starship")) continue;
    if (auto write = first_whole_file_write(c)) {
      texts.starship = std::move(write->second);
      break;
    }
  }
  for (const auto& c : *plan) {
    // The inner break leaves only the file loop, so texts.fastfetch is tested again for each
    // component to keep the first hit. The configuration is recognised by its extension, .jsonc or
    // .json in any letter case, and must be valid UTF-8, because its bytes are taken over
    // unconverted. Other writes of the component are passed over.
    if (texts.fastfetch || !ascii_equal_folded(c.component, "fastfetch")) continue;
    for (const auto& f : c.files) {
      const auto* write = std::get_if<managed::Write>(&f.desired);
      const std::string ext = f.target.extension().string();
      if (write && (ascii_equal_folded(ext, ".jsonc") || ascii_equal_folded(ext, ".json")) &&
          lib::is_valid_utf8(write->content)) {
        texts.fastfetch = write->content;
        break;
      }
    }
  }
  return texts;
}

// Takes a fresh scan and registry and passes them to the overload below, which works with whatever
// snapshot and registry it is given.
std::expected<DiffPreview, std::string> build_diff_preview(std::string_view terminal_id, std::string snapshot_id,
                                                           const DesignModel& design, bool apply_all,
                                                           bool konsole_set_default_profile) {
  const auto snapshot = system::scan_system();
  const auto registry = adapters::build_adapter_registry();
  return build_diff_preview(registry, snapshot, terminal_id, std::move(snapshot_id), design, apply_all,
                            konsole_set_default_profile);
}

std::expected<DiffPreview, std::string> build_diff_preview(const adapters::AdapterRegistry& registry,
                                                           const system::SystemInfo& snapshot,
                                                           std::string_view terminal_id, std::string snapshot_id,
                                                           const DesignModel& design, bool apply_all,
                                                           bool konsole_set_default_profile) {
  const std::string terminal(lib::trim_unicode(terminal_id));
  // 1. The design as the apply plans it; the stored draft stays as it is.
  DesignModel prepared = design;
  apply::command::read_logo_color_keys(prepared);
  // The design may carry marks from earlier use. Erasing or overwriting them makes the arguments
  // decide: the Konsole key is present only when the flag is true, and the terminal and apply-all
  // marks are always replaced.
  prepared.extra.erase("v2_konsole_set_default_profile");
  if (konsole_set_default_profile) prepared.extra["v2_konsole_set_default_profile"] = Json(true);
  prepared.extra[std::string(design::store::kTargetTerminalKey)] = Json(terminal);
  prepared.extra["v2_apply_all"] = Json(apply_all);

  auto plan = apply::plan_draft_apply(registry, snapshot, terminal, prepared, apply_all);
  if (!plan) return std::unexpected(std::move(plan.error()));
  // A reference into plan, so plan must stay alive and must not be moved from while components is
  // in use.
  const auto& components = plan->components;

  DiffPreview preview;
  preview.snapshot_id = std::move(snapshot_id);
  preview.terminal_id = terminal;
  // The live prompt is read only when the apply covers everything and starship is in its scope.
  // Otherwise protected_modules stays empty and a prompt that cannot be read does no harm to the
  // preview.
  if (apply_all && std::ranges::find(plan->scope, "starship") != plan->scope.end()) {
    auto live = workbench::live::read_live_starship_prompt();
    if (!live) return std::unexpected(std::move(live.error()));
    preview.protected_modules = std::move(live->protected_modules);
  }

  std::optional<WholeFileWrite> main_write;
  for (const auto& c : components) {
    if (!ascii_equal_folded(c.component, terminal)) continue;
    if ((main_write = first_whole_file_write(c))) break;
  }
  // A missing write is an error here, unlike for the tools, because the top-level fields of the
  // reply describe exactly this file.
  if (!main_write)
    return std::unexpected(fmt::format(
        fmt::runtime(lib::lang_text("Kein Datei-Schreibschritt für {} geplant", "No file write step planned for {}")),
        terminal));
  auto main_entry = build_file_diff_entry(main_write->first, main_write->second);
  if (!main_entry) return std::unexpected(std::move(main_entry.error()));
  // The main path goes in first, so that no extra entry repeats it.
  std::vector<fs::path> seen = {main_write->first};

  for (const auto& c : components) {
    // Tools are handled by their own slots below. Files of terminal_override are not collected
    // here; the resolved edits, which are built from all components, still cover them.
    if (tool_component(c.component) || c.component == "terminal_override") continue;
    for (const auto& [path, text] : whole_file_writes(c)) {
      if (!insert_seen_path(seen, path)) continue;
      auto entry = build_file_diff_entry(path, text);
      if (!entry) return std::unexpected(std::move(entry.error()));
      preview.extra_files.push_back(std::move(*entry));
    }
    // Removals come after the writes of the same component, so a path that is both written and
    // removed is shown as the write. A removal with nothing at its path gives no entry.
    for (const auto& f : c.files) {
      if (!std::holds_alternative<managed::Remove>(f.desired) || !lstat_exists(f.target)) continue;
      if (!insert_seen_path(seen, f.target)) continue;
      auto entry = build_file_diff_entry(f.target, "");
      if (!entry) return std::unexpected(std::move(entry.error()));
      preview.extra_files.push_back(std::move(*entry));
    }
  }

  auto starship = tool_entry(components, "starship");
  if (!starship) return std::unexpected(std::move(starship.error()));
  preview.starship = std::move(*starship);
  auto fastfetch = tool_entry(components, "fastfetch");
  if (!fastfetch) return std::unexpected(std::move(fastfetch.error()));
  preview.fastfetch = std::move(*fastfetch);
  // Only the first shell in this order that has an entry gets the slot. If fish and bash are both
  // planned, the slot shows fish, and the bash file comes in as an extra file through the resolved
  // edits.
  for (std::string_view shell : {"fish", "zsh", "bash"}) {
    auto entry = shell_diff_entry(components, shell);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (*entry) {
      preview.shell = std::move(*entry);
      break;
    }
  }

  preview.has_changes = main_entry->has_changes ||
                        std::ranges::any_of(preview.extra_files, [](const FileDiffEntry& e) { return e.has_changes; });
  auto drifted = diagnostics::drift::find_drifted_files(components);
  if (!drifted) return std::unexpected(std::move(drifted.error()));
  preview.drifted_files = std::move(*drifted);
  for (const auto& p : backup::users_files_replaced(components, registry, snapshot))
    preview.users_files_replaced.push_back(logging::tilde_path(p));

  // A single terminal keeps its prompt and system information in its own override files.
  if (!apply_all) {
    // Rendered from prepared, not design, so that the logo colours and marks set above are taken
    // into account.
    auto texts = render_tool_config_texts(prepared, snapshot, registry);
    if (!texts) return std::unexpected(std::move(texts.error()));
    auto folder = workbench::view::terminal_config_folder(terminal);
    if (!folder) return std::unexpected(lib::describe_app_error(folder.error()));
    const auto override_entry = [&](std::optional<FileDiffEntry>& slot, const fs::path& path,
                                    const std::optional<std::string>& text) -> std::expected<void, std::string> {
      // With a text, the override file is compared with it. Without one, an existing override file
      // is shown as going away. With neither, the slot keeps what tool_entry found. The error set
      // at the start is overwritten in both branches that go on.
      std::expected<FileDiffEntry, std::string> entry = std::unexpected(std::string());
      if (text)
        entry = build_file_diff_entry(path, *text);
      else if (lstat_exists(path))
        entry = build_file_diff_entry(path, "");
      else
        return {};
      if (!entry) return std::unexpected(std::move(entry.error()));
      slot = std::move(*entry);
      return {};
    };
    if (auto r = override_entry(preview.starship, *folder / "starship.toml", texts->starship); !r)
      return std::unexpected(std::move(r.error()));
    if (auto r = override_entry(preview.fastfetch, *folder / "fastfetch.jsonc", texts->fastfetch); !r)
      return std::unexpected(std::move(r.error()));
  }

  // Everything else the apply changes, as the transaction engine will write it: the include line
  // in the terminal's own file, further shells, the fetch starter and its marker.
  // Edits that contradict each other are refused by the apply itself, with its own message.
  auto resolved = managed::resolve_managed_edits(components);
  // A contradiction leaves an empty list, so the preview still returns what the first pass has
  // collected.
  if (!resolved) resolved = std::vector<lib::SavedPath>{};
  // A new list instead of seen, because this one holds normalized paths, so two spellings of one
  // file count as one. It also takes in the slots, whose paths were not added to seen.
  std::vector<fs::path> shown = {managed::normalize_path_lexically(main_write->first)};
  const auto show = [&](const std::optional<FileDiffEntry>& e) {
    if (e) shown.push_back(managed::normalize_path_lexically(e->target_path));
  };
  for (const auto& e : preview.extra_files) show(e);
  show(preview.starship);
  show(preview.fastfetch);
  show(preview.shell);
  for (const auto& desired : *resolved) {
    // A path from the first pass keeps its entry from there; the resolved form only adds paths
    // that are new.
    if (!insert_seen_path(shown, managed::normalize_path_lexically(desired.path))) continue;
    auto entry = resolved_entry(desired);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // Nothing comes back for a path that stays as it is, so this pass adds no unchanged files. The
    // first pass, in contrast, lists each file it compares, changed or not.
    if (*entry) preview.extra_files.push_back(std::move(**entry));
  }
  preview.original_state_backup = original_state_backup_entry();
  // Worked out again because the resolved edits may have added extra files since the first time.
  // The backup entry does not count: a first apply that would only create the backup is reported
  // as without changes.
  preview.has_changes = main_entry->has_changes ||
                        std::ranges::any_of(preview.extra_files, [](const FileDiffEntry& e) { return e.has_changes; });
  preview.skipped_areas = plan->skipped_areas;

  preview.target_path = main_entry->target_path;
  preview.config_exists = main_entry->config_exists;
  preview.added = main_entry->added;
  preview.removed = main_entry->removed;
  // Lines are moved, not copied, so main_entry must not be used for its text after this point.
  preview.lines = std::move(main_entry->lines);
  preview.truncated = main_entry->truncated;
  preview.more_lines = std::move(main_entry->more_lines);
  return preview;
}

std::expected<DiffPreview, std::string> preview_draft_diff(std::string_view terminal_id, bool apply_all,
                                                           bool konsole_set_default_profile) {
  auto terminal = adapters::registry::resolve_terminal_id(terminal_id);
  if (!terminal) return std::unexpected(std::move(terminal.error()));
  auto draft = design::store::load_draft_for_target_terminal(*terminal);
  if (!draft) return std::unexpected(std::move(draft.error()));
  // A draft has no id of its own in the timeline, so the fixed word "draft" takes the place of the
  // snapshot id in the reply.
  return build_diff_preview(*terminal, "draft", *draft, apply_all, konsole_set_default_profile);
}

std::expected<DiffPreview, std::string> preview_snapshot_diff(std::string_view terminal_id,
                                                              std::string_view snapshot_id) {
  // Only ids that begin with "tl-" are accepted, so "draft" is refused before anything is loaded.
  if (snapshot_id.size() < 3 || !snapshot_id.starts_with("tl-"))
    return std::unexpected(fmt::format(
        fmt::runtime(lib::lang_text("„{}“ ist kein Stand aus dem Zeitstrahl", "'{}' is not a state from the timeline")),
        snapshot_id));
  auto loaded = terminal_view::load_saved_design(snapshot_id);
  if (!loaded) return std::unexpected(lib::describe_app_error(loaded.error()));
  // Two outcomes are kept apart: the outer error means that loading failed, the empty inner value
  // that there is no state with this id.
  if (!*loaded) return std::unexpected(fmt::format("Stand „{}“ nicht gefunden", snapshot_id));
  DesignModel design = std::move(**loaded);
  // Only a design with a prompt layout is projected. The result replaces the layout in this copy,
  // and the plan is then made from the projected one.
  if (design.global.prompt.layout) {
    auto layout = project_design_into_draft(design);
    if (!layout) return std::unexpected(std::move(layout.error()));
    design.global.prompt.layout = std::move(*layout);
  }
  // A saved state is previewed as an apply to everything (true) that leaves the Konsole default
  // profile alone (false).
  return build_diff_preview(terminal_id, std::string(snapshot_id), design, true, false);
}

// Differs from v2_preview_diff only in where the design comes from; both send a refusal as a plain
// message and a result through diff_preview_to_json.
commands::Outcome v2_preview_draft_diff(const commands::Args& args) {
  auto preview = preview_draft_diff(args.text("terminalId"), args.boolean("applyAll"),
                                    args.boolean("konsoleSetDefaultProfile"));
  if (!preview) return commands::fail_message(std::move(preview.error()));
  return commands::ok(diff_preview_to_json(*preview));
}

commands::Outcome v2_preview_diff(const commands::Args& args) {
  auto preview = preview_snapshot_diff(args.text("terminalId"), args.text("snapshotId"));
  if (!preview) return commands::fail_message(std::move(preview.error()));
  return commands::ok(diff_preview_to_json(*preview));
}

}  // namespace zarnwick::services::diff_preview
