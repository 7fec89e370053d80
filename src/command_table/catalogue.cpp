// The catalogue of page commands: the ONE table that says which commands are bound.
//
// A row: name, kind, error form, arguments in reading order, handler (see commands/handler.hpp),
// and for asynchronous commands the join-failure reply.
#include "commands/spec.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "adapters/fastfetch/logos.hpp"
#include "adapters/fastfetch/override_check/override_check.hpp"
#include "adapters/fastfetch/presets.hpp"
#include "adapters/registry/commands.hpp"
#include "adapters/starship/presets.hpp"
#include "apply/command/apply_draft.hpp"
#include "backup/cleanup.hpp"
#include "backup/cleanup_plan.hpp"
#include "backup/disable_area.hpp"
#include "backup/ist_adopt.hpp"
#include "backup/ist_backup.hpp"
#include "backup/ist_backup_check.hpp"
#include "backup/ist_inspect.hpp"
#include "backup/ist_overview.hpp"
#include "backup/logo_override.hpp"
#include "backup/recovery.hpp"
#include "backup/restore.hpp"
#include "backup/snapshots.hpp"
#include "library/mirv/commands.hpp"
#include "design/presets/commands.hpp"
#include "diagnostics/service/report.hpp"
#include "foundation/commands.hpp"
#include "images/background.hpp"
#include "images/image_file.hpp"
#include "images/palette.hpp"
#include "images/wallpaper.hpp"
#include "import/zone/zone.hpp"
#include "commands/language.hpp"
#include "workbench/draft/fetch_reply.hpp"
#include "services/machine/machine.hpp"
#include "library/sync/sync_reply.hpp"
#include "logo_gen/commands.hpp"
#include "packages/font_hints.hpp"
#include "packages/package_commands.hpp"
#include "packages/software_catalog.hpp"
#include "system/commands.hpp"
#include "services/animation/animation_commands.hpp"
#include "library/catalog/catalog.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/fetch_args.hpp"
#include "workbench/draft/fetch_extras.hpp"
#include "workbench/draft/font.hpp"
#include "workbench/draft/prompt.hpp"
#include "library/gallery/gallery.hpp"
#include "library/gallery/preset_load.hpp"
#include "services/manual/manual.hpp"
#include "services/screenshot/screenshot.hpp"
#include "services/diff_preview/diff_preview.hpp"
#include "workbench/prompt_details/prompt_details.hpp"
#include "services/launch/launch.hpp"
#include "services/logo_preview/alignment.hpp"
#include "services/logo_preview/previews.hpp"
#include "library/theme_pair/theme_pair.hpp"
#include "library/timeline/timeline.hpp"
#include "terminal_view/draft_switch.hpp"
#include "terminal_view/live_draft_view.hpp"
#include "workbench/window_details/window_details.hpp"
#include "update/commands.hpp"
#include "import/commands/import_commands.hpp"

namespace zarnwick::command_table {
namespace {
// The table is written in the command machinery's row types.
using namespace commands;
namespace json = platform::json;
using Check = std::expected<void, std::string>;

// ---- readers of the structured arguments -------------------------------------------------
Check read_source_kind(const Json& v) {
  // The eight readers above the row builders share this shape: run the real parser, pass its error
  // text on unchanged, and drop the value it parsed. An empty Check means the argument is
  // acceptable. The parsed value goes no further than this function, so a reader decides only
  // whether the argument passes and never changes it.
  if (auto source = backup::read_previous_ist_source(v); !source) return std::unexpected(source.error());
  return {};
}
// Serves the `mode` argument of get_cleanup_plan_cmd. The accepted spellings live in the parser
// alone, so a new mode needs no change here.
Check read_cleanup_mode(const Json& v) {
  if (auto mode = backup::deserialize_cleanup_mode(v); !mode) return std::unexpected(mode.error());
  return {};
}
// Serves the `action` argument of resolve_interrupted_transaction_cmd. The `transactionId` beside
// it is a plain text argument and is not seen here, so this check cannot tell whether the action
// suits that transaction.
Check read_resolution_action(const Json& v) {
  if (auto action = backup::read_resolve_action(v); !action) return std::unexpected(action.error());
  return {};
}
// The parser has the same name as this function, so the `backup::` in front of it matters: without
// it the call would find this function itself, still compile, and recurse without end.
// read_animation_change and read_prompt_rules depend on their qualifiers in the same way.
Check read_cleanup_request(const Json& v) {
  if (auto request = backup::read_cleanup_request(v); !request) return std::unexpected(request.error());
  return {};
}
// Judges the whole `args` object of v2_save_draft_fastfetch, which is that row's single argument.
// Its fields therefore do not appear in the table, and a change to them is made in the parser.
Check read_fetch_settings(const Json& v) {
  if (auto zone = workbench::draft::deserialize_save_fastfetch_args(v); !zone) return std::unexpected(zone.error());
  return {};
}
// Judges the single `extras` object of v2_save_draft_fastfetch_extras, again with the fields known
// to the parser only.
Check read_fetch_extras(const Json& v) {
  if (auto extras = workbench::draft::deserialize_fetch_extras(v); !extras) return std::unexpected(extras.error());
  return {};
}
// Serves the `change` argument of v2_save_draft_animation. The terminal it applies to is a
// separate text argument, so the result here does not depend on the terminal.
Check read_animation_change(const Json& v) {
  if (auto change = services::animation::read_animation_change(v); !change) return std::unexpected(change.error());
  return {};
}
// The only one of these readers that a row uses through opt_structured (`rules` of
// v2_save_draft_prompt_details). It has no case of its own for an absent value: whatever JSON it
// is handed goes straight to the parser.
Check read_prompt_rules(const Json& v) {
  if (auto rules = workbench::prompt_details::read_prompt_rules(v); !rules) return std::unexpected(rules.error());
  return {};
}

// ---- row builders ------------------------------------------------------------------------
constexpr ArgSpec text(std::string_view k) { return {k, ArgType::Text}; }
// Each of these builders ties a key to one ArgType and leaves the check field at its default; only
// the two structured builders at the end fill it. The key is a view, not a copy, which works
// because the rows pass string literals that live as long as the program. Since kRows is
// constexpr, a view into shorter-lived storage would not compile.
constexpr ArgSpec opt_text(std::string_view k) { return {k, ArgType::OptText}; }
constexpr ArgSpec boolean(std::string_view k) { return {k, ArgType::Bool}; }
constexpr ArgSpec opt_bool(std::string_view k) { return {k, ArgType::OptBool}; }
// Used by one row, v2_load_preset, where the font size is not optional. The rows that save a font
// size use opt_f32 instead, so take care which of the two a new row needs.
constexpr ArgSpec f32(std::string_view k) { return {k, ArgType::F32}; }
constexpr ArgSpec opt_f32(std::string_view k) { return {k, ArgType::OptF32}; }
constexpr ArgSpec opt_u32(std::string_view k) { return {k, ArgType::OptU32}; }
constexpr ArgSpec opt_u16(std::string_view k) { return {k, ArgType::OptU16}; }
// Used for letterSpacingPx alone. The type is a signed one, unlike the U16 of lineHeightPercent in
// the same row, since spacing can also be negative.
constexpr ArgSpec opt_i8(std::string_view k) { return {k, ArgType::OptI8}; }
constexpr ArgSpec text_list(std::string_view k) { return {k, ArgType::TextList}; }
constexpr ArgSpec opt_text_list(std::string_view k) { return {k, ArgType::OptTextList}; }
constexpr ArgSpec text_map(std::string_view k) { return {k, ArgType::TextMap}; }
constexpr ArgSpec opt_text_map(std::string_view k) { return {k, ArgType::OptTextMap}; }
constexpr ArgSpec u32_list(std::string_view k) { return {k, ArgType::U32List}; }
// The check travels with the argument, so the code that walks the rows can validate any structured
// argument without knowing its type. The function may be one of the readers above or one from
// another module, as with update::check_update_settings_arg.
constexpr ArgSpec structured(std::string_view k, StructuredCheck c) { return {k, ArgType::Structured, c}; }
// Takes the same kind of check as structured; only the ArgType differs. The check itself is not
// told that the argument is optional.
constexpr ArgSpec opt_structured(std::string_view k, StructuredCheck c) { return {k, ArgType::OptStructured, c}; }

// Packs a row's arguments in the order they are written, which is the order the table promises its
// readers. A command without arguments still writes args(), which gives a count of 0.
template <class... A>
constexpr ArgList args(A... a) {
  // Stops a row with too many arguments at compile time. The widest rows, such as v2_load_preset
  // and v2_save_timeline_snapshot, have eight, so kMaxArgs cannot go below 8.
  static_assert(sizeof...(A) <= kMaxArgs);
  // The count is stored beside the arguments because the list has a fixed capacity and does not
  // itself show how many slots a row filled. For args(text("id"), text("newName")) it is 2. The
  // narrowing to eight bits loses nothing while kMaxArgs stays at 255 or less.
  return ArgList{{a...}, static_cast<std::uint8_t>(sizeof...(A))};
}

// The nine rows of this kind stand first in the table, ahead of the synchronous and asynchronous
// groups. The grouping is for readers; the kind written in the row is what counts, so moving a row
// to another group does not change its kind.
constexpr auto Inline = CommandKind::Inline;
constexpr auto Sync = CommandKind::Sync;
// Only rows of this kind fill the fields after the handler: the join-failure reply and, for some,
// a pair of message prefixes, English first and German second. An Async row that stops at its
// handler takes the defaults of CommandSpec for them.
constexpr auto Async = CommandKind::Async;
// No command whose name starts with v2_ uses this form; those rows use Plain or None. Keep to that
// when adding one, unless its handler really reports errors in the other form.
constexpr auto Cmd = ErrorForm::CommandError;
// Besides the v2_ commands, this form is used by package commands such as
// plan_package_installation and remove_package_confirmed, so the name of a command does not settle
// its error form.
constexpr auto Plain = ErrorForm::PlainText;
// The three Async rows with this form are also the three that name a join reply other than Reject:
// v2_get_catalog, v2_list_monospace_fonts and v2_symbol_font. A new Async row without an error
// form needs the same thought about what its caller gets when the task fails.
constexpr auto None = ErrorForm::None;

// clang-format off
constexpr CommandSpec kRows[] = {
    {"adopt_previous_ist_cmd", Inline, Cmd, args(structured("source", read_source_kind), opt_text("name")), backup::adopt_previous_ist_cmd},
    {"detect_wallpaper_cmd", Inline, None, args(), images::detect_wallpaper_cmd},
    {"font_install_hints_cmd", Inline, None, args(), packages::font_install_hints_cmd},
    {"get_ist_overview_cmd", Inline, Cmd, args(), backup::get_ist_overview_cmd},
    {"import_ascii_art_cmd", Inline, Cmd, args(text("text")), foundation::import_ascii_art_cmd},
    {"plan_package_installation", Inline, Plain, args(text_list("packages")), packages::plan_package_installation_cmd},
    {"plan_package_removal", Inline, Plain, args(text("name")), packages::plan_package_removal_cmd},
    {"restore_snapshot_cmd", Inline, Cmd, args(text("id")), backup::restore_snapshot_cmd},
    {"set_backend_language", Inline, None, args(text("language")), set_backend_language},
    // ---- synchronous
    {"check_glyph_support_cmd", Sync, Cmd, args(text("family"), u32_list("codepoints")), system::check_glyph_support_cmd},
    {"detect_fastfetch_logo_override_cmd", Sync, Cmd, args(), adapters::fastfetch::detect_fastfetch_logo_override_cmd},
    {"disable_fastfetch_logo_override_cmd", Sync, Cmd, args(boolean("confirmed")), backup::disable_fastfetch_logo_override_cmd},
    {"export_diagnostics_to_file_cmd", Sync, Cmd, args(text("format")), diagnostics::service::export_diagnostics_to_file_cmd},
    {"export_ist_backup_cmd", Sync, Cmd, args(), backup::export_ist_backup_cmd},
    {"generate_logo_suggestions_cmd", Sync, None, args(text("text"), opt_u32("maxWidth")), logo_gen::generate_logo_suggestions_cmd},
    {"get_cleanup_plan_cmd", Sync, Cmd, args(structured("mode", read_cleanup_mode)), backup::get_cleanup_plan_cmd},
    {"get_ist_state_info", Sync, Cmd, args(), backup::get_ist_state_info},
    {"get_package_manager_summary", Sync, Plain, args(), packages::get_package_manager_summary_cmd},
    {"get_previous_ist_candidates_cmd", Sync, Cmd, args(), backup::get_previous_ist_candidates_cmd},
    {"get_software_catalog_cmd", Sync, None, args(), packages::get_software_catalog_cmd},
    {"get_update_settings_cmd", Sync, Cmd, args(), update::get_update_settings_cmd},
    {"import_fastfetch_preset_cmd", Sync, Cmd, args(text("name")), adapters::fastfetch::import_fastfetch_preset_cmd},
    {"import_starship_preset_cmd", Sync, Cmd, args(text("name")), adapters::starship::import_starship_preset_cmd},
    {"import_system_config_cmd", Sync, Cmd, args(opt_text("nameOverride"), opt_text("terminalId")), import::import_system_config_cmd},
    {"inspect_ist_backup_cmd", Sync, Cmd, args(text("text")), backup::inspect_ist_backup_cmd},
    {"list_fastfetch_logos_cmd", Sync, Cmd, args(), adapters::fastfetch::list_fastfetch_logos_cmd},
    {"list_fastfetch_presets_cmd", Sync, Cmd, args(), adapters::fastfetch::list_fastfetch_presets_cmd},
    {"list_snapshots_cmd", Sync, Cmd, args(), backup::list_snapshots_cmd},
    {"list_starship_presets_cmd", Sync, Cmd, args(), adapters::starship::list_starship_presets_cmd},
    {"plan_update_install_cmd", Sync, Cmd, args(text("version")), update::plan_update_install_cmd},
    {"preview_restore_ist_state_cmd", Sync, Cmd, args(), backup::preview_restore_ist_state_cmd},
    {"preview_restore_snapshot_cmd", Sync, Cmd, args(text("id")), backup::preview_restore_snapshot_cmd},
    {"quarantine_damaged_journal_cmd", Sync, Cmd, args(text("path")), backup::quarantine_damaged_journal_cmd},
    {"read_ist_backup_file_cmd", Sync, Cmd, args(text("name")), backup::read_ist_backup_file_cmd},
    {"resolve_interrupted_transaction_cmd", Sync, Cmd, args(text("transactionId"), structured("action", read_resolution_action)), backup::resolve_interrupted_transaction_cmd},
    {"restore_from_ist_backup_cmd", Sync, Cmd, args(text("text"), boolean("confirmed"), boolean("adoptAsIst")), backup::restore_from_ist_backup_cmd},
    {"restore_ist_state_cmd", Sync, Cmd, args(), backup::restore_ist_state_cmd},
    {"save_update_settings_cmd", Sync, Cmd, args(structured("settings", update::check_update_settings_arg)), update::save_update_settings_cmd},
    {"scan_interrupted_transactions_cmd", Sync, Cmd, args(), backup::scan_interrupted_transactions_cmd},
    {"set_new_ist_state_cmd", Sync, Cmd, args(boolean("confirmed")), backup::set_new_ist_state_cmd},
    {"suggest_distro_logo_cmd", Sync, None, args(), adapters::fastfetch::suggest_distro_logo_cmd},
    {"v2_clear_draft_padding", Sync, Plain, args(text("terminalId")), terminal_view::v2_clear_draft_padding},
    {"v2_launch_draft_preview_terminal", Sync, Plain, args(text("terminalId")),
     services::launch::v2_launch_draft_preview_terminal},
    {"v2_launch_test_terminal", Sync, Plain, args(text("terminalId")), services::launch::v2_launch_test_terminal},
    {"v2_list_palette_presets", Sync, None, args(), design::presets::v2_list_palette_presets},
    {"v2_list_timeline_snapshots", Sync, Plain, args(), library::timeline::v2_list_timeline_snapshots},
    {"v2_load_timeline_snapshot", Sync, Plain, args(text("snapshotId")), library::timeline::v2_load_timeline_snapshot},
    {"v2_open_manual", Sync, Plain, args(opt_text("lang"), opt_text("anchor")), services::manual::v2_open_manual},
    {"v2_read_terminal_colors", Sync, Plain, args(text("terminalId")), terminal_view::v2_read_terminal_colors},
    {"v2_rename_my_design", Sync, Plain, args(text("id"), text("newName")), library::gallery::v2_rename_my_design},
    {"v2_save_draft_colors", Sync, Plain, args(text("terminalId"), opt_text("bgHex"), opt_text("fgHex")), workbench::draft::v2_save_draft_colors},
    {"v2_save_draft_cursor_color", Sync, Plain, args(text("terminalId"), opt_text("hex")), workbench::draft::v2_save_draft_cursor_color},
    {"v2_save_draft_cursor_effects", Sync, Plain, args(text("terminalId"), opt_bool("cursorBlink"), opt_bool("cursorTrail")), workbench::draft::v2_save_draft_cursor_effects},
    {"v2_save_draft_fastfetch_extras", Sync, Plain, args(structured("extras", read_fetch_extras)), workbench::draft::v2_save_draft_fastfetch_extras},
    {"v2_save_draft_font_cursor", Sync, Plain, args(text("terminalId"), opt_text("fontFamily"), opt_f32("fontSize"), opt_text("cursorStyle")), workbench::draft::v2_save_draft_font_cursor},
    {"v2_save_draft_font_spacing", Sync, Plain, args(text("terminalId"), opt_u16("lineHeightPercent"), opt_i8("letterSpacingPx")), workbench::draft::v2_save_draft_font_spacing},
    {"v2_save_draft_prompt", Sync, Plain, args(text_list("segments")), workbench::draft::v2_save_draft_prompt},
    {"v2_save_draft_prompt_colors", Sync, Plain, args(opt_text("accentHex"), text_map("segColors")), workbench::draft::v2_save_draft_prompt_colors},
    {"v2_save_draft_prompt_details", Sync, Plain, args(opt_bool("twoLine"), opt_text("symbol"), opt_structured("rules", read_prompt_rules), opt_text_map("segmentSymbols"), opt_bool("shortDir"), opt_text("rightPrompt")), workbench::prompt_details::v2_save_draft_prompt_details},
    {"v2_save_draft_prompt_options", Sync, Plain, args(opt_bool("addNewline"), opt_bool("transient"), opt_text("separator")), workbench::draft::v2_save_draft_prompt_options},
    {"v2_save_draft_sysinfo_items", Sync, Plain, args(opt_text_map("itemLabels"), opt_text_map("itemIcons")), workbench::draft::v2_save_draft_sysinfo_items},
    {"v2_save_draft_transparency", Sync, Plain, args(opt_f32("opacity"), opt_bool("blur")), workbench::window_details::v2_save_draft_transparency},
    {"v2_save_draft_window_details", Sync, Plain, args(text("terminalId"), opt_text_list("ansi"), opt_u16("padding"), opt_bool("hideDecorations")), workbench::window_details::v2_save_draft_window_details},
    {"v2_save_my_design", Sync, Plain, args(text("name"), text("bgHex"), text("fgHex"), opt_text("fontFamily"), opt_f32("fontSize"), opt_text("cursorStyle"), opt_text_list("segments")), library::gallery::v2_save_my_design},
    {"v2_save_timeline_snapshot", Sync, Plain, args(text("name"), text("timeLabel"), text("bgHex"), text("fgHex"), opt_text("fontFamily"), opt_f32("fontSize"), opt_text("cursorStyle"), opt_text_list("segments")), library::timeline::v2_save_timeline_snapshot},
    {"v2_switch_terminal_draft", Sync, Plain, args(text("terminalId")), terminal_view::v2_switch_terminal_draft},
    {"v2_update_my_design", Sync, Plain, args(text("id"), text("name"), text("bgHex"), text("fgHex"), opt_text("fontFamily"), opt_f32("fontSize"), opt_text("cursorStyle"), opt_text_list("segments")), library::gallery::v2_update_my_design},
    // ---- asynchronous
    {"check_for_updates_cmd", Async, Cmd, args(opt_structured("channel", update::check_update_channel_arg)), update::check_for_updates_cmd},
    {"derive_generated_palette_cmd", Async, Cmd, args(text("imagePath"), text("mode")), images::derive_generated_palette_cmd},
    {"execute_cleanup_cmd", Async, Cmd, args(structured("request", read_cleanup_request)), backup::execute_cleanup_cmd, JoinReply::Reject, {}, true},
    {"import_foreign_package_cmd", Async, Cmd, args(text("packagePath"), opt_text("nameOverride")),
     import::import_foreign_package_cmd},
    {"inspect_foreign_package_cmd", Async, Cmd, args(text("packagePath")), import::inspect_foreign_package_cmd},
    {"install_package_confirmed", Async, Plain, args(text("name")), packages::install_package_confirmed_cmd},
    {"install_update_cmd", Async, Cmd, args(text("version")), update::install_update_cmd, JoinReply::Reject, {"update task failed: ", "das Update ist fehlgeschlagen: "}},
    {"pick_foreign_package_path_cmd", Async, Cmd, args(), import::pick_foreign_package_path_cmd},
    {"pick_wallpaper_file_cmd", Async, Cmd, args(), images::pick_wallpaper_file_cmd},
    {"remove_package_confirmed", Async, Plain, args(text("name")), packages::remove_package_confirmed_cmd},
    {"v2_adopt_desktop_wallpaper", Async, Plain, args(), images::v2_adopt_desktop_wallpaper, JoinReply::Reject, {"Taking over failed: ", "Übernehmen fehlgeschlagen: "}},
    {"v2_adopt_system_zone", Async, Plain, args(text("terminalId"), text("zone")), import::zone::v2_adopt_system_zone, JoinReply::Reject, {"Übernehmen fehlgeschlagen: ", "Übernehmen fehlgeschlagen: "}},
    {"v2_apply_draft", Async, Plain, args(text("terminalId"), opt_bool("applyAll"), opt_bool("konsoleSetDefaultProfile"), opt_text_list("overwriteDrifted")), apply::command::v2_apply_draft},
    {"v2_check_logo_alignment", Async, Plain, args(), services::logo_preview::v2_check_logo_alignment, JoinReply::Reject, {"Alignment check failed: ", "Ausrichtungsprüfung fehlgeschlagen: "}},
    {"v2_delete_my_design", Async, Plain, args(text("id")), library::gallery::v2_delete_my_design},
    {"v2_disable_area", Async, Plain, args(text("area"), boolean("confirmed")), backup::v2_disable_area, JoinReply::Reject, {"Abschalten fehlgeschlagen: ", "Abschalten fehlgeschlagen: "}},
    {"v2_export_current_draft_mirv", Async, Plain, args(opt_text("name")), library::mirv::v2_export_current_draft_mirv},
    {"v2_get_catalog", Async, None, args(), library::catalog::v2_get_catalog, JoinReply::RunWorkInTask},
    {"v2_get_preview_identity", Async, Plain, args(), services::machine::v2_get_preview_identity, JoinReply::Reject, {"System values could not be read: ", "Systemwerte konnten nicht gelesen werden: "}},
    {"v2_get_sync_state", Async, Plain, args(text("terminalId")), library::sync::v2_get_sync_state, JoinReply::Reject, {"Abgleich fehlgeschlagen: ", "Abgleich fehlgeschlagen: "}},
    {"v2_get_system_status", Async, Plain, args(), services::machine::v2_get_system_status},
    {"v2_get_terminal_capabilities", Async, Plain, args(text("terminalId")), adapters::registry::v2_get_terminal_capabilities},
    {"v2_get_theme_pair", Async, Plain, args(), library::theme_pair::v2_get_theme_pair},
    {"v2_import_background_image_bytes", Async, Plain, args(text("filename"), text("dataBase64")), images::v2_import_background_image_bytes, JoinReply::Reject, {"Importing the image failed: ", "Bildimport fehlgeschlagen: "}},
    {"v2_import_mirv", Async, Plain, args(text("content")), library::gallery::v2_import_mirv},
    {"v2_import_zone_file", Async, Plain, args(text("terminalId"), text("zone"), text("content")), import::zone::v2_import_zone_file, JoinReply::Reject, {"Einlesen fehlgeschlagen: ", "Einlesen fehlgeschlagen: "}},
    {"v2_list_monospace_fonts", Async, None, args(), services::machine::v2_list_monospace_fonts, JoinReply::ResolveEmpty},
    {"v2_list_my_designs", Async, Plain, args(), library::gallery::v2_list_my_designs},
    {"v2_load_my_design", Async, Plain, args(text("id"), text("terminalId")), library::gallery::v2_load_my_design},
    {"v2_load_preset", Async, Plain, args(text("name"), text("terminalId"), text("bgHex"), text("fgHex"), text("fontFamily"), f32("fontSize"), text("cursorStyle"), text_list("segments")), library::gallery::v2_load_preset},
    {"v2_pick_background_image_file", Async, Plain, args(), images::v2_pick_background_image_file, JoinReply::Reject, {"Choosing the image failed: ", "Bildauswahl fehlgeschlagen: "}},
    {"v2_pick_logo_image_file", Async, Plain, args(), images::v2_pick_logo_image_file},
    {"v2_preview_animation", Async, Plain, args(text("terminalId")), services::animation::v2_preview_animation, JoinReply::Reject, {"Preview failed: ", "Vorschau fehlgeschlagen: "}},
    {"v2_preview_builtin_logo", Async, Plain, args(text("name")), services::logo_preview::v2_preview_builtin_logo, JoinReply::Reject, {"Built-in logo preview failed: ", "Builtin-Logo-Vorschau fehlgeschlagen: "}},
    {"v2_preview_diff", Async, Plain, args(text("terminalId"), text("snapshotId")), services::diff_preview::v2_preview_diff},
    {"v2_preview_disable_area", Async, Plain, args(text("area")), backup::v2_preview_disable_area, JoinReply::Reject, {"Vorschau fehlgeschlagen: ", "Vorschau fehlgeschlagen: "}},
    {"v2_preview_distro_logo", Async, Plain, args(opt_bool("small"), opt_text("distro")), services::logo_preview::v2_preview_distro_logo, JoinReply::Reject, {"Distro logo preview failed: ", "Distro-Logo-Vorschau fehlgeschlagen: "}},
    {"v2_preview_draft_diff", Async, Plain, args(text("terminalId"), opt_bool("applyAll"), opt_bool("konsoleSetDefaultProfile")), services::diff_preview::v2_preview_draft_diff},
    {"v2_read_background_image_data_url", Async, Plain, args(text("path")), images::v2_read_background_image_data_url, JoinReply::Reject, {"Reading the image failed: ", "Bild lesen fehlgeschlagen: "}},
    {"v2_read_logo_image_data_url", Async, Plain, args(text("path")), images::v2_read_logo_image_data_url, JoinReply::Reject, {"Reading the image failed: ", "Bild lesen fehlgeschlagen: "}},
    {"v2_restore_ist", Async, Plain, args(text("terminalId")), backup::v2_restore_ist},
    {"v2_save_draft_animation", Async, Plain, args(text("terminalId"), structured("change", read_animation_change)), services::animation::v2_save_draft_animation, JoinReply::Reject, {"Saving failed: ", "Speichern fehlgeschlagen: "}},
    {"v2_save_draft_background_image", Async, Plain, args(text("terminalId"), opt_text("path"), opt_text("fit"), opt_f32("visibility"), opt_text("position"), opt_bool("linear"), opt_bool("tintGaps"), opt_text("flip")), images::v2_save_draft_background_image, JoinReply::Reject, {"Saving failed: ", "Speichern fehlgeschlagen: "}},
    {"v2_save_draft_fastfetch", Async, Plain, args(structured("args", read_fetch_settings)), workbench::draft::v2_save_draft_fastfetch},
    {"v2_save_screenshot_png", Async, Plain, args(text("pngBase64"), text("nameHint")), services::screenshot::v2_save_screenshot_png},
    {"v2_save_theme_pair", Async, Plain, args(opt_text("lightDesignId"), opt_text("darkDesignId"), boolean("followSystem")), library::theme_pair::v2_save_theme_pair},
    {"v2_switch_theme_pair", Async, Plain, args(text("mode"), text("terminalId")), library::theme_pair::v2_switch_theme_pair},
    {"v2_symbol_font", Async, None, args(), services::machine::v2_symbol_font, JoinReply::ResolveNull},
};
// clang-format on

constexpr std::size_t kCount = std::size(kRows);
// Adding or removing a row means changing this number too, so a row lost in a merge stops the
// build. The count must stay at 255 or below, because the index keeps row numbers and range ends
// in eight bits: an end of 256 would be stored as 0.
static_assert(kCount == 115);

// Rows ordered by (length, bytes), and for each length the range of its rows: lookup compares
// only names of the right length. Built by the compiler.
constexpr bool shorter_or_before(std::string_view a, std::string_view b) {
  // Length decides first and bytes only break ties, so all names of one length end up side by
  // side. For example, v2_open_manual (14 characters) comes before get_ist_state_info (18),
  // although plain text order would put it after.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Holds row numbers and range ends instead of a sorted copy of the rows, so kRows can keep the
// grouping it is written in.
struct Index {
  // One row number per row, sorted by shorter_or_before: order[0] is the row with the first of the
  // shortest names, not row 0 of the table.
  std::array<std::uint8_t, kCount> order{};
  // The longest name a lookup accepts, with some room above the longest one in the table, which
  // has 35 characters. It also sets the size of `first`, so both grow together.
  static constexpr std::size_t kMaxLen = 40;
  // Two entries more than kMaxLen: one because lengths start at 0, one because the range of the
  // longest length needs an end. With 40 the valid indices are 0 to 41.
  std::array<std::uint8_t, kMaxLen + 2> first{};  // rows of length L: order[first[L] .. first[L+1])
};

constexpr Index build_index() {
  Index ix;
  // Starts with every row number once. Sorting only swaps them, so each row stays in the index
  // exactly once.
  for (std::size_t i = 0; i < kCount; ++i) ix.order[i] = static_cast<std::uint8_t>(i);
  // std::sort does not keep the order of equal elements, but that could only matter for two rows
  // with the same name, and names_unique_and_in_range refuses those.
  std::sort(ix.order.begin(), ix.order.end(),
            [](std::uint8_t a, std::uint8_t b) { return shorter_or_before(kRows[a].name, kRows[b].name); });
  // `pos` is carried from one length to the next and never goes back. This works only because the
  // order is sorted by length first, so the sort has to come before this loop.
  std::size_t pos = 0;
  // first[len] becomes the number of rows with a name shorter than `len`. No name is shorter than
  // 14, so first[0] to first[14] are 0; seven names have 14 characters, so first[15] is 7 and the
  // rows of length 14 are order[0] to order[6]. From 36 on each entry is 115, which makes those
  // ranges empty. The loop includes kMaxLen + 1 to write the end for length 40.
  for (std::size_t len = 0; len <= Index::kMaxLen + 1; ++len) {
    while (pos < kCount && kRows[ix.order[pos]].name.size() < len) ++pos;
    ix.first[len] = static_cast<std::uint8_t>(pos);
  }
  return ix;
}

// Being constexpr, the index is finished before the program starts: a lookup made during the
// start-up of another source file finds it complete, and no locking is needed because nothing
// writes to it.
constexpr Index kIndex = build_index();

// Walks the names in index order, not in table order; the test for duplicates relies on that.
constexpr bool names_unique_and_in_range() {
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto n = kRows[kIndex.order[i]].name;
    // These are the exact lengths of the shortest and longest names now, such as v2_open_manual
    // (14) and resolve_interrupted_transaction_cmd (35). A new name outside them fails the build
    // until the bounds are changed. Up to 40 characters that is enough; beyond that kMaxLen must
    // grow as well, or find_command would turn the name away.
    if (n.size() < 14 || n.size() > 35) return false;
    // Equal names are neighbours after the sort, so comparing each with the one before finds every
    // duplicate. Without this check, the lookup would return one of the two rows and the other
    // could never be reached. The first row has no predecessor, hence i > 0.
    if (i > 0 && n == kRows[kIndex.order[i - 1]].name) return false;
  }
  return true;
}
static_assert(names_unique_and_in_range());

}  // namespace
}  // namespace zarnwick::command_table

// The machinery's two look-ups (spec.hpp) answer from this table.
namespace zarnwick::commands {
using command_table::Index;
using command_table::kCount;
using command_table::kIndex;
using command_table::kRows;

// The rows come in the order they are written, not in the index's order. The span points at the
// constant table itself, so it stays valid for the whole run and the caller has nothing to free.
std::span<const CommandSpec> command_catalogue() { return {kRows, kCount}; }

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown name.
// The match is exact, including upper and lower case.
const CommandSpec* find_command(std::string_view name) {
  // Must come before the two reads of `first`: a longer name would index past its end. For a name
  // of 40 characters, the second read is first[41], the last entry.
  if (name.size() > Index::kMaxLen) return nullptr;
  // From here on the search covers only rows whose names are as long as `name`. An empty name gets
  // the range 0 to 0 and, like any length no row has, skips the loop.
  std::size_t lo = kIndex.first[name.size()];
  std::size_t hi = kIndex.first[name.size() + 1];
  // Equal lengths: binary search with memcmp.
  while (lo < hi) {
    // `lo` is below `hi` here, so `mid` is at least `lo` and always below `hi`, and never points
    // past the range. Looking up v2_open_manual starts with 0 and 7: mid 3 is v2_load_preset, too
    // early, so lo becomes 4; mid 5 is v2_restore_ist, too late, so hi becomes 5; mid 4 is the
    // row.
    const std::size_t mid = lo + (hi - lo) / 2;
    const CommandSpec& row = kRows[kIndex.order[mid]];
    // Both names have the same length here, so name.size() bytes can be read from each, and `name`
    // needs no terminating zero. memcmp compares bytes as unsigned values, as string_view does in
    // shorter_or_before; with a different order here, the search could miss rows that exist.
    const int c = std::memcmp(row.name.data(), name.data(), name.size());
    if (c == 0) return &row;
    // `hi` is exclusive, so it moves to `mid` itself, while `lo` moves past it. Either way the row
    // just compared is dropped, so the range shrinks each time and the loop ends.
    if (c < 0) lo = mid + 1; else hi = mid;
  }
  return nullptr;
}

}  // namespace zarnwick::commands
