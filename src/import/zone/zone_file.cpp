// A pasted starship.toml or fastfetch config into the prompt or system-information zone of a
// terminal's draft. The readers are the ones the real configuration files go through; what
// they keep native is simplified here, and items that run commands or reach the network never
// come in.
#include <algorithm>

#include "adapters/fastfetch/import.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/registry/registry.hpp"
#include "adapters/starship/import.hpp"
#include "design/model/prompt.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/layout.hpp"
#include "import/zone/draft_steps.hpp"
#include "import/zone/zone.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::import::zone {
namespace model = design::model;
namespace sysinfo = design::sysinfo;
using design::document::DesignModel;
using lib::lang_text;

namespace {

// The messages are functions and not constants, so the language is chosen when a refusal happens
// and not when the program starts.
std::string too_large() { return lang_text("Die Datei ist zu groß (über 512 KiB).", "The file is too large (over 512 KiB)."); }
std::string not_text() { return lang_text("Das ist keine Textdatei.", "This is not a text file."); }
std::string not_toml() {
  return lang_text("Die Datei ist keine gültige starship.toml (TOML-Fehler).",
                   "The file is not a valid starship.toml (TOML error).");
}
std::string no_prompt_block() {
  return lang_text("In der Datei steht kein Prompt-Baustein, den Zarnwick kennt.",
                   "The file contains no prompt block that Zarnwick knows.");
}
std::string invalid_prompt() { return lang_text("Der Prompt aus der Datei ist ungültig.", "The prompt from the file is invalid."); }
std::string not_json() {
  return lang_text("Die Datei ist keine gültige fastfetch.jsonc (JSON-Fehler).",
                   "The file is not a valid fastfetch.jsonc (JSON error).");
}
std::string no_sysinfo_line() {
  return lang_text("In der Datei steht keine Systeminfo-Zeile, die Zarnwick kennt.",
                   "The file contains no system info line that Zarnwick knows.");
}
std::string invalid_sysinfo() {
  return lang_text("Die Systeminfo aus der Datei ist ungültig.", "The system info from the file is invalid.");
}

using Step = std::expected<void, std::string>;

// Items without colours get the catalogue's: the module colour as text on a plain prompt, as
// segment background (with the catalogue's text colour) on filled segments.
void give_default_colours(model::StarshipLayout& layout) {
  // Must match the rule by which adopting a prompt removes defaults again: without separators the
  // module colour is the text, with them it is the segment's background.
  const bool plain = layout.separator == model::PromptSeparator::None;
  for (auto& line : layout.lines)
    for (auto& item : line) {
      // The prompt character gets no colours from here; whatever the file gave it, or nothing,
      // stays.
      if (item.module == "character") continue;
      const model::PromptModuleSpec* row = model::prompt_catalog_find_module(item.module);
      if (!row) continue;
      if (plain) {
        if (!item.fg) item.fg = row->default_bg;
      } else if (!item.bg) {
        // The text colour is filled in only together with the background. An item that brings its
        // own background but no text colour is left so, because the catalogue's text colour is
        // meant for the catalogue's background.
        item.bg = row->default_bg;
        if (!item.fg) item.fg = row->default_fg;
      }
    }
}

// Everything is read, simplified and validated in the imported layout first. The draft's prompt is
// touched only after the last check, while the result may already hold names when a refusal is
// returned.
Step import_prompt_zone(std::string_view content, DesignModel& draft, ZoneImportResult& result) {
  // A prompt made from the modules the file names: starship's `$all` gives none of them.
  auto imported = adapters::starship::import_starship_toml(content, adapters::starship::AllModules::Left);
  if (!imported) return std::unexpected(not_toml());
  // What the reader could not map is reported to the user as left out and does not stop the
  // import.
  for (const auto& finding : imported->report.unmapped) push_unique_string(result.left_out, finding.detail);
  model::StarshipLayout& layout = imported->layout;
  for (auto& line : layout.lines)
    for (auto& item : line) {
      // Native styling is switched off, not refused: the module stays in the prompt and is listed
      // both as simplified and as taken.
      if (item.keep_native) {
        item.keep_native = false;
        push_unique_string(result.simplified, item.module);
      }
      push_unique_string(result.taken, item.module);
    }
  // Modules are counted, not lines, so a layout with only empty lines is refused as well.
  if (result.taken.empty()) return std::unexpected(no_prompt_block());
  // Filled in before the validation, so that the check sees the layout exactly as it will be
  // stored.
  give_default_colours(layout);
  layout.format_policy = model::MergePolicy::Replace;
  if (design::validation::has_errors(design::validation::validate_prompt_layout(layout)))
    return std::unexpected(invalid_prompt());

  model::PromptModel& prompt = draft.global.prompt;
  // This list names each module once, in order of first appearance. A module that the file uses
  // twice still has both items in the layout.
  prompt.modules = result.taken;
  prompt.preset.reset();
  prompt.layout = std::move(layout);
  prompt.prompt_type = model::PromptType::Starship;
  prompt.add_newline = imported->add_newline;
  return {};
}

// Only these kinds of finding concern an entry the user would miss in the list. The reader's other
// findings are dropped without a word in the reply.
bool is_listed_fetch_finding(std::string_view kind) {
  return kind == "invalid_entry" || kind == "unknown_module" || kind == "forbidden_module" ||
         kind == "too_many_entries";
}

// Runs like the prompt import: the layout is reduced, stripped and validated on its own, and the
// draft changes only at the end. A refusal therefore leaves the draft's system information as it
// was.
Step import_sysinfo_zone(std::string_view content, DesignModel& draft, ZoneImportResult& result) {
  auto imported = adapters::fastfetch::import_fetch_config(content);
  if (!imported) return std::unexpected(not_json());
  for (const auto& finding : imported->report.unmapped)
    if (is_listed_fetch_finding(finding.kind)) push_unique_string(result.left_out, finding.detail);
  sysinfo::FetchLayout& layout = imported->layout;
  // The filter runs before the loop, so commands, network modules and unknown names reach neither
  // the taken nor the simplified list.
  retain_known_fetch_items(layout.items, result.left_out);
  for (auto& item : layout.items) {
    item.origin.reset();
    item.fingerprint.reset();
    if (item.keep_native) {
      item.keep_native = false;
      push_unique_string(result.simplified, item.module);
    }
    // A break is only a gap between lines. It stays in the layout but is not counted, so a file
    // made of nothing but breaks is refused below.
    if (item.module != "break") push_unique_string(result.taken, item.module);
  }
  if (result.taken.empty()) return std::unexpected(no_sysinfo_line());

  // The file's list stands for the whole system information, so it replaces the modules instead of
  // being merged with them.
  layout.modules_policy = model::MergePolicy::Replace;
  // Importing system information never changes the logo: all of its settings stay the draft's,
  // the spin, bottom padding and aspect ratio included.
  if (const auto& own = draft.global.fastfetch.layout) copy_fetch_logo_settings(layout, *own);
  else layout.logo = sysinfo::FetchLogoKeep{};
  // Checked only after the draft's logo settings are in, so the validation covers the combination
  // that gets stored.
  if (design::validation::has_errors(design::validation::validate_fetch_layout(layout))) return std::unexpected(invalid_sysinfo());

  draft.global.fastfetch.modules = result.taken;
  draft.global.fastfetch.layout = std::move(layout);
  // The markers belong to the system information that was just replaced and would otherwise
  // describe a layout that is gone.
  remove_zone_draft_keys(draft.extra, "sysinfo");
  return {};
}

}  // namespace

commands::Json to_json(const ZoneImportResult& result) {
  commands::Json out = commands::Json::object();
  out["taken"] = result.taken;
  out["simplified"] = result.simplified;
  out["left_out"] = result.left_out;
  return out;
}

// Equal means the same bytes: \"OS\" and \"os\" would both be listed. The search is linear, which
// suits the short lists of a reply.
void push_unique_string(std::vector<std::string>& list, std::string_view text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
}

// The predicate does two jobs, deciding and recording. An item that fails is removed and named in
// left_out, once even if it occurs several times.
void retain_known_fetch_items(std::vector<sysinfo::FetchItem>& items, std::vector<std::string>& left_out) {
  std::erase_if(items, [&](const sysinfo::FetchItem& item) {
    // A break is accepted by name before the catalogue is asked. Any other module needs both a
    // catalogue entry and a pass from the command and network test.
    const bool known = item.module == "break" || (sysinfo::fetch_catalog_find_module(item.module) &&
                                                  !adapters::fastfetch::is_command_or_network_module(item.module));
    if (!known) push_unique_string(left_out, item.module);
    return !known;
  });
}

// Checks that need no draft come first: terminal, zone, size and text. The lock is thus not taken
// for input that is refused anyway. Load, import and save follow under the lock, and the reply is
// returned only after a successful save.
std::expected<ZoneImportResult, std::string> import_zone_file(std::string_view terminal_id, std::string_view zone,
                                                              std::string_view content) {
  auto terminal = adapters::registry::resolve_terminal_id(terminal_id);
  if (!terminal) return std::unexpected(std::move(terminal.error()));
  const bool prompt = zone == "prompt";
  if (!prompt && zone != "sysinfo") return std::unexpected(unknown_zone_message(zone));
  // The size is counted in bytes, not characters, and the limit itself passes: 524288 bytes are
  // accepted, 524289 are not.
  if (content.size() > kZoneFileCap) return std::unexpected(too_large());
  // A NUL byte is taken as the sign of a binary file and is caught here, before a parser sees the
  // content.
  if (content.find('\0') != std::string_view::npos) return std::unexpected(not_text());

  // Taken before the draft is loaded and held past the save, so that no other holder of the lock
  // can change the draft in between.
  design::store::DraftLockGuard guard = design::store::acquire_draft_lock();
  auto draft = design::store::load_draft_for_target_terminal(*terminal);
  if (!draft) return std::unexpected(std::move(draft.error()));
  ZoneImportResult result;
  // On a refusal the half-filled result and the loaded draft are both dropped, and only the
  // message goes back.
  if (auto done = prompt ? import_prompt_zone(content, *draft, result) : import_sysinfo_zone(content, *draft, result);
      !done)
    return std::unexpected(std::move(done.error()));
  if (auto saved = store_zone_draft(*draft, *terminal); !saved)
    return std::unexpected(lib::describe_app_error(saved.error()));
  design::store::release_draft_lock(std::move(guard));
  return result;
}

commands::Outcome v2_import_zone_file(const commands::Args& args) {
  auto result = import_zone_file(args.text("terminalId"), args.text("zone"), args.text("content"));
  if (!result) return commands::fail_message(std::move(result.error()));
  return commands::ok(to_json(*result));
}

}  // namespace zarnwick::import::zone
