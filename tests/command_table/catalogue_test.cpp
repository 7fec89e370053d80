// Every command of the catalogue: its contract (kind, error form, argument keys and types in
// reading order) and how a call with missing, wrong-typed or null arguments is answered.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <set>
#include <sstream>

#include "commands/call.hpp"
#include "commands/arguments.hpp"
#include "commands/spec.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::commands::test {
namespace {

// One row of the table below. The fields hold plain strings rather than the dispatcher's enums, so
// the tests turn the enums into text with kind_name, form_name and type_name and compare words.
// All four views point at string literals, which live for the whole program.
struct Expected {
  std::string_view name, kind, form, args;  // args: "key:type ...", "?" marks optional
};

// The contract with the page, written out independently of the dispatcher's own table.
constexpr Expected kContract[] = {
    {"adopt_previous_ist_cmd", "inline", "object", "source:struct name:text?"},
    {"detect_wallpaper_cmd", "inline", "none", ""},
    {"font_install_hints_cmd", "inline", "none", ""},
    {"get_ist_overview_cmd", "inline", "object", ""},
    {"import_ascii_art_cmd", "inline", "object", "text:text"},
    {"plan_package_installation", "inline", "text", "packages:list"},
    {"plan_package_removal", "inline", "text", "name:text"},
    {"restore_snapshot_cmd", "inline", "object", "id:text"},
    {"set_backend_language", "inline", "none", "language:text"},
    {"check_glyph_support_cmd", "sync", "object", "family:text codepoints:u32list"},
    {"detect_fastfetch_logo_override_cmd", "sync", "object", ""},
    {"disable_fastfetch_logo_override_cmd", "sync", "object", "confirmed:bool"},
    {"export_diagnostics_to_file_cmd", "sync", "object", "format:text"},
    {"export_ist_backup_cmd", "sync", "object", ""},
    {"generate_logo_suggestions_cmd", "sync", "none", "text:text maxWidth:u32?"},
    {"get_cleanup_plan_cmd", "sync", "object", "mode:struct"},
    {"get_ist_state_info", "sync", "object", ""},
    {"get_package_manager_summary", "sync", "text", ""},
    {"get_previous_ist_candidates_cmd", "sync", "object", ""},
    {"get_software_catalog_cmd", "sync", "none", ""},
    {"get_update_settings_cmd", "sync", "object", ""},
    {"import_fastfetch_preset_cmd", "sync", "object", "name:text"},
    {"import_starship_preset_cmd", "sync", "object", "name:text"},
    {"import_system_config_cmd", "sync", "object", "nameOverride:text? terminalId:text?"},
    {"inspect_ist_backup_cmd", "sync", "object", "text:text"},
    {"list_fastfetch_logos_cmd", "sync", "object", ""},
    {"list_fastfetch_presets_cmd", "sync", "object", ""},
    {"list_snapshots_cmd", "sync", "object", ""},
    {"list_starship_presets_cmd", "sync", "object", ""},
    {"plan_update_install_cmd", "sync", "object", "version:text"},
    {"preview_restore_ist_state_cmd", "sync", "object", ""},
    {"preview_restore_snapshot_cmd", "sync", "object", "id:text"},
    {"quarantine_damaged_journal_cmd", "sync", "object", "path:text"},
    {"read_ist_backup_file_cmd", "sync", "object", "name:text"},
    {"resolve_interrupted_transaction_cmd", "sync", "object", "transactionId:text action:struct"},
    {"restore_from_ist_backup_cmd", "sync", "object", "text:text confirmed:bool adoptAsIst:bool"},
    {"restore_ist_state_cmd", "sync", "object", ""},
    {"save_update_settings_cmd", "sync", "object", "settings:struct"},
    {"scan_interrupted_transactions_cmd", "sync", "object", ""},
    {"set_new_ist_state_cmd", "sync", "object", "confirmed:bool"},
    {"suggest_distro_logo_cmd", "sync", "none", ""},
    {"v2_clear_draft_padding", "sync", "text", "terminalId:text"},
    {"v2_launch_draft_preview_terminal", "sync", "text", "terminalId:text"},
    {"v2_launch_test_terminal", "sync", "text", "terminalId:text"},
    {"v2_list_palette_presets", "sync", "none", ""},
    {"v2_list_timeline_snapshots", "sync", "text", ""},
    {"v2_load_timeline_snapshot", "sync", "text", "snapshotId:text"},
    {"v2_open_manual", "sync", "text", "lang:text? anchor:text?"},
    {"v2_read_terminal_colors", "sync", "text", "terminalId:text"},
    {"v2_rename_my_design", "sync", "text", "id:text newName:text"},
    {"v2_save_draft_colors", "sync", "text", "terminalId:text bgHex:text? fgHex:text?"},
    {"v2_save_draft_cursor_color", "sync", "text", "terminalId:text hex:text?"},
    {"v2_save_draft_cursor_effects", "sync", "text", "terminalId:text cursorBlink:bool? cursorTrail:bool?"},
    {"v2_save_draft_fastfetch_extras", "sync", "text", "extras:struct"},
    {"v2_save_draft_font_cursor", "sync", "text", "terminalId:text fontFamily:text? fontSize:f32? cursorStyle:text?"},
    {"v2_save_draft_font_spacing", "sync", "text", "terminalId:text lineHeightPercent:u16? letterSpacingPx:i8?"},
    {"v2_save_draft_prompt", "sync", "text", "segments:list"},
    {"v2_save_draft_prompt_colors", "sync", "text", "accentHex:text? segColors:map"},
    {"v2_save_draft_prompt_details", "sync", "text", "twoLine:bool? symbol:text? rules:struct? segmentSymbols:map? shortDir:bool? rightPrompt:text?"},
    {"v2_save_draft_prompt_options", "sync", "text", "addNewline:bool? transient:bool? separator:text?"},
    {"v2_save_draft_sysinfo_items", "sync", "text", "itemLabels:map? itemIcons:map?"},
    {"v2_save_draft_transparency", "sync", "text", "opacity:f32? blur:bool?"},
    {"v2_save_draft_window_details", "sync", "text", "terminalId:text ansi:list? padding:u16? hideDecorations:bool?"},
    {"v2_save_my_design", "sync", "text", "name:text bgHex:text fgHex:text fontFamily:text? fontSize:f32? cursorStyle:text? segments:list?"},
    {"v2_save_timeline_snapshot", "sync", "text", "name:text timeLabel:text bgHex:text fgHex:text fontFamily:text? fontSize:f32? cursorStyle:text? segments:list?"},
    {"v2_switch_terminal_draft", "sync", "text", "terminalId:text"},
    {"v2_update_my_design", "sync", "text", "id:text name:text bgHex:text fgHex:text fontFamily:text? fontSize:f32? cursorStyle:text? segments:list?"},
    {"check_for_updates_cmd", "async", "object", "channel:struct?"},
    {"derive_generated_palette_cmd", "async", "object", "imagePath:text mode:text"},
    {"execute_cleanup_cmd", "async", "object", "request:struct"},
    {"import_foreign_package_cmd", "async", "object", "packagePath:text nameOverride:text?"},
    {"inspect_foreign_package_cmd", "async", "object", "packagePath:text"},
    {"install_package_confirmed", "async", "text", "name:text"},
    {"install_update_cmd", "async", "object", "version:text"},
    {"pick_foreign_package_path_cmd", "async", "object", ""},
    {"pick_wallpaper_file_cmd", "async", "object", ""},
    {"remove_package_confirmed", "async", "text", "name:text"},
    {"v2_adopt_desktop_wallpaper", "async", "text", ""},
    {"v2_adopt_system_zone", "async", "text", "terminalId:text zone:text"},
    {"v2_apply_draft", "async", "text", "terminalId:text applyAll:bool? konsoleSetDefaultProfile:bool? overwriteDrifted:list?"},
    {"v2_check_logo_alignment", "async", "text", ""},
    {"v2_delete_my_design", "async", "text", "id:text"},
    {"v2_disable_area", "async", "text", "area:text confirmed:bool"},
    {"v2_export_current_draft_mirv", "async", "text", "name:text?"},
    {"v2_get_catalog", "async", "none", ""},
    {"v2_get_preview_identity", "async", "text", ""},
    {"v2_get_sync_state", "async", "text", "terminalId:text"},
    {"v2_get_system_status", "async", "text", ""},
    {"v2_get_terminal_capabilities", "async", "text", "terminalId:text"},
    {"v2_get_theme_pair", "async", "text", ""},
    {"v2_import_background_image_bytes", "async", "text", "filename:text dataBase64:text"},
    {"v2_import_mirv", "async", "text", "content:text"},
    {"v2_import_zone_file", "async", "text", "terminalId:text zone:text content:text"},
    {"v2_list_monospace_fonts", "async", "none", ""},
    {"v2_list_my_designs", "async", "text", ""},
    {"v2_load_my_design", "async", "text", "id:text terminalId:text"},
    {"v2_load_preset", "async", "text", "name:text terminalId:text bgHex:text fgHex:text fontFamily:text fontSize:f32 cursorStyle:text segments:list"},
    {"v2_pick_background_image_file", "async", "text", ""},
    {"v2_pick_logo_image_file", "async", "text", ""},
    {"v2_preview_animation", "async", "text", "terminalId:text"},
    {"v2_preview_builtin_logo", "async", "text", "name:text"},
    {"v2_preview_diff", "async", "text", "terminalId:text snapshotId:text"},
    {"v2_preview_disable_area", "async", "text", "area:text"},
    {"v2_preview_distro_logo", "async", "text", "small:bool? distro:text?"},
    {"v2_preview_draft_diff", "async", "text", "terminalId:text applyAll:bool? konsoleSetDefaultProfile:bool?"},
    {"v2_read_background_image_data_url", "async", "text", "path:text"},
    {"v2_read_logo_image_data_url", "async", "text", "path:text"},
    {"v2_restore_ist", "async", "text", "terminalId:text"},
    {"v2_save_draft_animation", "async", "text", "terminalId:text change:struct"},
    {"v2_save_draft_background_image", "async", "text", "terminalId:text path:text? fit:text? visibility:f32? position:text? linear:bool? tintGaps:bool? flip:text?"},
    {"v2_save_draft_fastfetch", "async", "text", "args:struct"},
    {"v2_save_screenshot_png", "async", "text", "pngBase64:text nameHint:text"},
    {"v2_save_theme_pair", "async", "text", "lightDesignId:text? darkDesignId:text? followSystem:bool"},
    {"v2_switch_theme_pair", "async", "text", "mode:text terminalId:text"},
    {"v2_symbol_font", "async", "none", ""},
};

// One argument cut out of a row's args text. The type keeps its trailing "?", so "u32?" compares
// directly with what type_name returns for OptU32.
struct ExpectedArg {
  std::string key, type;
  // Looks at the last character only, so type must not be empty: an item written as "key:" would
  // break this.
  bool optional() const { return type.back() == '?'; }
};

// Splits on whitespace, then each item at its first colon: "text:text maxWidth:u32?" becomes
// {text, text} and {maxWidth, u32?}. The order of the text is kept because the tests rely on it
// for positions and for which key is rejected first. An empty text gives an empty vector.
std::vector<ExpectedArg> expected_args(std::string_view text) {
  std::vector<ExpectedArg> out;
  std::istringstream in{std::string(text)};
  std::string item;
  // Extraction skips runs of blanks and fails at once on an empty string, so no empty item is ever
  // pushed.
  while (in >> item) {
    auto colon = item.find(':');
    out.push_back({item.substr(0, colon), item.substr(colon + 1)});
  }
  return out;
}

// Inline and Sync are tested by name and anything else reads as "async". A further kind would need
// its own branch here, or it would pass for async.
std::string_view kind_name(CommandKind k) {
  return k == CommandKind::Inline ? "inline" : k == CommandKind::Sync ? "sync" : "async";
}
// As with kind_name, the last word is the fallback: whatever is neither CommandError nor PlainText
// reads as "none".
std::string_view form_name(ErrorForm f) {
  return f == ErrorForm::CommandError ? "object" : f == ErrorForm::PlainText ? "text" : "none";
}
// Maps each type to the spelling used in the args texts, with "?" on the optional ones. A new
// ArgType needs a case here and, if contract rows use it, a sample in valid_value and a choice in
// wrong_value.
std::string_view type_name(ArgType t) {
  switch (t) {
    case ArgType::Text: return "text";
    case ArgType::OptText: return "text?";
    case ArgType::Bool: return "bool";
    case ArgType::OptBool: return "bool?";
    case ArgType::F32: return "f32";
    case ArgType::OptF32: return "f32?";
    case ArgType::OptU32: return "u32?";
    case ArgType::OptU16: return "u16?";
    case ArgType::OptI8: return "i8?";
    case ArgType::TextList: return "list";
    case ArgType::OptTextList: return "list?";
    case ArgType::TextMap: return "map";
    case ArgType::OptTextMap: return "map?";
    case ArgType::U32List: return "u32list";
    case ArgType::Structured: return "struct";
    case ArgType::OptStructured: return "struct?";
  }
  // Reached only by a value without a case above. A bare "?" equals no type written in the
  // contract, so the comparison fails instead of passing by accident.
  return "?";
}

// A readable value of each type (structured ones by key; a subsystem that gives its structured
// argument a full reader puts a valid sample here).
Json valid_value(const ExpectedArg& a) {
  // Drops the "?" so that a type and its optional form share one sample: "f32?" and "f32" both
  // give 1.5.
  const std::string t = a.optional() ? a.type.substr(0, a.type.size() - 1) : a.type;
  if (t == "text") return "x";
  if (t == "bool") return true;
  if (t == "f32") return 1.5;
  // One number serves three widths, so it has to fit the narrowest, i8, as 7 does.
  if (t == "u32" || t == "u16" || t == "i8") return 7;
  if (t == "list") return Json::array({"a"});
  if (t == "map") return Json{{"a", "b"}};
  if (t == "u32list") return Json::array({65});
  // From here on only "struct" arguments are left, so the key picks the sample. A text argument
  // that shares a key never gets this far: "mode" of derive_generated_palette_cmd is text and
  // already returned "x", while "mode" of get_cleanup_plan_cmd arrives here and gets
  // "keep_design".
  if (a.key == "source") return "backup";
  if (a.key == "mode") return "keep_design";
  if (a.key == "channel") return "stable";
  if (a.key == "action") return "rollback";
  if (a.key == "rules") return Json::array();
  if (a.key == "settings") return Json{{"channel", "stable"}};
  if (a.key == "args")
    return Json{{"showLogo", false}, {"logoStyle", "distro"}, {"showSysinfo", false}, {"sysinfoStyle", "standard"}};
  // Unconfirmed: the cleanup reads it whole and then refuses before any change.
  if (a.key == "request")
    return Json{{"mode", "keep_design"}, {"delete_designs", false}, {"delete_snapshots", false},
                {"delete_app_data", false}, {"packages_to_remove", Json::array()}, {"confirmed", false}};
  // Structured arguments without a sample of their own, such as "extras" and "change", are sent as
  // an empty object.
  return Json::object();
}

// A value of the wrong JSON type for each type, and how the reader names it.
std::pair<Json, std::string> wrong_value(const ExpectedArg& a) {
  // For a required type find returns npos and substr keeps the whole word; for "bool?" it stops at
  // the mark and leaves "bool".
  const std::string t = a.type.substr(0, a.type.find('?'));
  // Scalars get a string and everything else gets an integer, so the value never matches the
  // declared type. The second member is the start of the reader's message and must quote the same
  // value that is sent.
  if (t == "bool" || t == "f32" || t == "u32" || t == "u16" || t == "i8") return {"x", "invalid type: string \"x\""};
  return {5, "invalid type: integer `5`"};
}

// Fixture for the tests that really call commands. The two CatalogueContract tests do without it
// because they only read the table and run no handler.
class Catalogue : public CommandTest {
 protected:
  void SetUp() override {
    // An override replaces the base SetUp, so it has to be called explicitly. The environment is
    // set afterwards, still before the test body makes its first call.
    CommandTest::SetUp();
    // The update check answers offline and curl stops at once: no test reaches the forge.
    home_.set_env("MRV_UPDATE_SIMULATE_OFFLINE", "1");
    home_.set_env("FAKE_CURL_MODE", "fail");
  }
  // GoogleTest builds a new fixture for each test, so each test gets its own home. Within one test
  // all commands of the loop share it, and a later command can meet what an earlier one left
  // behind.
  zarnwick::test::TempHome home_;
};

// Checks both directions. The first loop goes from the contract to the dispatcher and finds
// missing or altered commands; the second goes from the dispatcher's catalogue back to the
// contract and finds commands that nobody wrote down.
TEST(CatalogueContract, EveryCommandHasItsKindFormAndArguments) {
  std::set<std::string_view> contract_names;
  for (const Expected& e : kContract) {
    SCOPED_TRACE(e.name);
    contract_names.insert(e.name);
    const CommandSpec* spec = find_command(e.name);
    // Fatal on purpose, since spec is dereferenced right below. It ends the whole test, so later
    // rows are not looked at until this one is mended.
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->name, e.name);
    EXPECT_EQ(kind_name(spec->kind), e.kind);
    EXPECT_EQ(form_name(spec->form), e.form);
    auto args = expected_args(e.args);
    // The counts must agree before the loop indexes both sides with the same i. Comparing by
    // position also makes two swapped arguments fail, even when their keys and types are right.
    ASSERT_EQ(spec->args.count, args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      EXPECT_EQ(spec->args.items[i].key, args[i].key);
      EXPECT_EQ(type_name(spec->args.items[i].type), args[i].type);
      // Checks is_optional against the "?" in the contract; the Counts test relies on the same
      // function.
      EXPECT_EQ(is_optional(spec->args.items[i].type), args[i].optional());
    }
  }
  // The set merges equal names, so a row entered twice would leave it below 115. Adding or
  // removing a command means changing this number, the next one and the totals in Counts.
  EXPECT_EQ(contract_names.size(), 115u);
  ASSERT_EQ(command_catalogue().size(), 115u);
  for (const CommandSpec& spec : command_catalogue()) {
    EXPECT_TRUE(contract_names.count(spec.name)) << spec.name;
    EXPECT_NE(spec.handler, nullptr) << spec.name << " has no handler";
  }
}

// Totals that catch a change made alike in the table and the contract. The groups must each add up
// to the 115 commands: 9 + 58 + 48 by kind and 40 + 65 + 10 by error form. The difference 82 - 73
// leaves 9 commands whose arguments are all optional, v2_open_manual among them.
TEST(CatalogueContract, Counts) {
  std::map<std::string_view, int> kinds, forms;
  int with_args = 0, with_required = 0;
  for (const CommandSpec& spec : command_catalogue()) {
    ++kinds[kind_name(spec.kind)];
    ++forms[form_name(spec.form)];
    // The comparison adds 1 or 0, so a command counts once however many arguments it has.
    with_args += spec.args.count > 0;
    bool required = false;
    // One argument that is not optional is enough to set the flag, and later optional ones cannot
    // clear it.
    for (const ArgSpec& a : spec.args.view()) required |= !is_optional(a.type);
    with_required += required;
  }
  EXPECT_EQ(kinds, (std::map<std::string_view, int>{{"inline", 9}, {"sync", 58}, {"async", 48}}));
  EXPECT_EQ(forms, (std::map<std::string_view, int>{{"object", 40}, {"text", 65}, {"none", 10}}));
  EXPECT_EQ(with_args, 82);
  EXPECT_EQ(with_required, 73);
}

// The reply of a command that ran: its handler's, not an argument rejection.
void expect_ran(const Answer& a) {
  // Requires exactly one answer. A failure here leaves this helper only; the calling test goes on
  // with its next command.
  ASSERT_EQ(a.count, 1);
  if (a.value.is_string()) {
    EXPECT_THAT(a.value.get<std::string>(), ::testing::Not(::testing::StartsWith("invalid args")));
  }
}

// Sends {} to each command. For v2_save_draft_prompt_colors the optional accentHex is passed over
// and the answer must name segColors: "invalid args `segColors` for command
// `v2_save_draft_prompt_colors`: command v2_save_draft_prompt_colors missing required key
// segColors".
TEST_F(Catalogue, EmptyArgumentsRejectTheFirstRequiredKeyOrRun) {
  for (const Expected& e : kContract) {
    SCOPED_TRACE(e.name);
    std::optional<ExpectedArg> first_required;
    for (const auto& a : expected_args(e.args))
      if (!a.optional()) {
        first_required = a;
        // Stops at the first hit because the reply names a single key, the earliest required one
        // in reading order.
        break;
      }
    auto answer = call(std::string(e.name), Json::object());
    if (first_required) {
      ASSERT_EQ(answer->count, 1);
      EXPECT_FALSE(answer->ok);
      // The whole text is compared, not just its start, so any change of wording fails here. The
      // numbered placeholders let key and name each appear twice.
      EXPECT_EQ(answer->value, Json(fmt::format("invalid args `{0}` for command `{1}`: command {1} missing required key {0}",
                                                first_required->key, e.name)));
    } else {
      // Covers commands without arguments as well as those with optional ones only; both must get
      // through to their handler.
      expect_ran(*answer);
    }
  }
}

// Only the first argument is sent, so the complaint about its type must come before any about
// missing later keys. Optional arguments are held to this too: v2_open_manual with lang set to 5
// must answer "invalid args `lang` for command `v2_open_manual`: invalid type: integer `5`",
// followed by any further text.
TEST_F(Catalogue, WrongTypeInTheFirstArgumentGivesTheReadersReason) {
  for (const Expected& e : kContract) {
    auto args = expected_args(e.args);
    if (args.empty()) continue;
    SCOPED_TRACE(e.name);
    auto [value, reason] = wrong_value(args[0]);
    auto answer = call(std::string(e.name), Json{{args[0].key, value}});
    ASSERT_EQ(answer->count, 1);
    EXPECT_FALSE(answer->ok);
    // Fatal because get<std::string>() on a value that is not a string throws.
    ASSERT_TRUE(answer->value.is_string());
    EXPECT_THAT(answer->value.get<std::string>(),
                ::testing::StartsWith(fmt::format("invalid args `{}` for command `{}`: {}", args[0].key, e.name, reason)));
  }
}

// Calls each command that has optional arguments twice, once without those keys and once with them
// set to null. Required arguments carry the same valid values in both calls, so a rejection can
// only come from how the optional ones are read.
TEST_F(Catalogue, NullForAnOptionalArgumentIsLikeAbsence) {
  for (const Expected& e : kContract) {
    SCOPED_TRACE(e.name);
    Json present = Json::object(), with_nulls = Json::object();
    bool has_optional = false;
    for (const auto& a : expected_args(e.args)) {
      if (a.optional()) {
        has_optional = true;
        // Assigning nullptr stores a JSON null under the key; the key itself is present, unlike in
        // the other object.
        with_nulls[a.key] = nullptr;
      } else {
        present[a.key] = valid_value(a);
        with_nulls[a.key] = valid_value(a);
      }
    }
    // Without optional arguments both objects would be equal and the second call would show
    // nothing new.
    if (!has_optional) continue;
    auto absent = call(std::string(e.name), present);
    auto nulls = call(std::string(e.name), with_nulls);
    expect_ran(*absent);
    expect_ran(*nulls);
  }
}

// Sends every argument at once, optional ones included, so this is where the samples for types
// such as "i8?" and for the optional "rules" and "channel" are read. An argument type or
// structured key added to the contract needs a fitting sample in valid_value to pass.
TEST_F(Catalogue, EveryArgumentReadableWhenValid) {
  for (const Expected& e : kContract) {
    SCOPED_TRACE(e.name);
    if (e.name == "set_backend_language") continue;  // has its own test
    Json all = Json::object();
    for (const auto& a : expected_args(e.args)) all[a.key] = valid_value(a);
    expect_ran(*call(std::string(e.name), all));
  }
}

}  // namespace
}  // namespace zarnwick::commands::test
