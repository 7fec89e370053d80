// The report's two written forms against golden files, the format rule and the command that
// stores the report in the download folder.
#include "diagnostics/service/report.hpp"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "commands/call.hpp"
#include "design/document/document.hpp"
#include "design/store/draft.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::diagnostics::service {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using zarnwick::test::LanguageScope;

// One report with every kind of row; the texts are what the checks would have written.
DiagnosticReport fixed_report() {
  // Every value here is a literal, so the rendered texts depend on nothing from the machine that
  // runs the test. The golden files hold exactly these values: a change to any row needs the
  // matching change in all three of them.
  DiagnosticReport r;
  r.timestamp = "2026-12-19T10:15:00.250+00:00";
  r.zarnwick_version = "1.5.1";
  r.overall_healthy = false;
  r.os = {"Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm)", "12", "Debian", "Gnome", "Wayland", "Mutter", "Apt",
          "x86_64"};
  // The second row stands for a program that was not found: its flag is false and its optional
  // fields are empty. The first has them all filled, so both kinds of row get rendered.
  r.terminals = {{"kitty", "Kitty", "terminal", true, "0.26.5", "/usr/bin/kitty", true, "IncludeDirective"},
                 {"gnome-terminal", "GNOME Terminal", "terminal", false, std::nullopt, std::nullopt, false, std::nullopt}};
  r.shells = {{"bash", "Bash", "shell", true, "5.2.15", "/usr/bin/bash", false, "ManagedBlock"},
              {"zsh", "Zsh", "shell", true, "5.9", "/usr/bin/zsh", true, "ManagedBlock"}};
  r.optional_programs = {{"starship", "Starship", "tool", true, "1.17.1", "~/.cargo/bin/starship", true, "StructuredMerge"},
                         {"eza", "eza", "tool", false, std::nullopt, std::nullopt, false, std::nullopt}};
  // Between them the rows cover a file without an error text, one with an error text and one whose
  // last two optional values are both missing.
  r.config_validity = {
      {"kitty", "~/.config/kitty/kitty.conf", true, true, true, true, 12, std::nullopt},
      {"alacritty", "~/.config/alacritty/alacritty.toml", true, true, true, false, 40,
       "Invalid TOML syntax error at line 3, column 11"},
      {"zsh", "~/.zshrc", false, false, true, true, std::nullopt, std::nullopt},
  };
  r.fonts = {true, 14, 2, {"JetBrainsMono Nerd Font", "Symbols Nerd Font"},
             {{"Git Branch", "U+E0A0", true}, {"Folder / Directory", "U+F07B", true},
              {"Terminal Prompt", "U+F120", false}, {"Linux / OS Icon", "U+F303", true},
              {"Codicon Symbol", "U+EA85", false}}};
  // One row for each of four statuses, so each status wording shows up in the golden texts.
  r.managed_layer = {
      {"kitty", "IncludeDirective", "~/.config/kitty/zarnwick.conf", ManagedLayerStatus::active,
       "Include directive 'include zarnwick.conf' is active"},
      {"konsole", "DedicatedFile", "~/.local/share/konsole/Zarnwick.profile", ManagedLayerStatus::not_configured,
       "No Zarnwick.profile found"},
      {"bash", "ManagedBlock", "~/.bashrc", ManagedLayerStatus::corrupted,
       "Unbalanced or corrupted Zarnwick markers in .bashrc"},
      {"foot", "IncludeDirective", "~/.config/foot/zarnwick.ini", ManagedLayerStatus::missing_target,
       "foot.ini references zarnwick.ini, but target file is missing"},
  };
  r.external_changes = {
      {"kitty", "~/.config/kitty/kitty.conf", ExternalChangeStatus::in_sync, "In sync with Snapshot 0f5c2a3e"},
      {"zsh", "~/.zshrc", ExternalChangeStatus::drift_detected,
       "File changed since snapshot (current: 3 lines, baseline: 1 lines in Snapshot 0f5c2a3e)"},
      {"fish", "~/.config/fish/config.fish", ExternalChangeStatus::no_baseline,
       "No baseline restore point or original state captured yet"},
  };
  // The leading totals match the list: three entries, one of them available and two not. They are
  // stored separately from it, so clearing the entries leaves the totals at 3, 1 and 2.
  r.capabilities = {3, 1, 2,
                    {{"font.custom", "Appearance", true, std::nullopt},
                     {"colors.material_you", "Appearance", false, "Requires installation of matugen"},
                     {"window.background_blur", "WindowEffects", false, "Not supported"}}};
  // The two warnings belong to rows above, the alacritty syntax error and the corrupted bash
  // block, and agree with `overall_healthy` being false.
  r.warnings = {"Syntax error in ~/.config/alacritty/alacritty.toml: Invalid TOML syntax error at line 3, column 11",
                "Managed layer for bash is damaged: Unbalanced or corrupted Zarnwick markers in .bashrc."};
  return r;
}

// Reads from the source tree rather than a build folder, so an edited golden file counts at the
// next run. Callers compare the whole text, which makes spacing and a final newline matter too.
std::string golden(const std::string& name) {
  return zarnwick::test::read_file(zarnwick::test::source_dir() / "tests/diagnostics/service/golden" / name);
}

TEST(DiagnosticReportForms, GoldenMarkdownAndJson) {
  const DiagnosticReport r = fixed_report();
  {
    // Each scope has its own block, so the English one has ended before the German one begins.
    LanguageScope english(true);
    EXPECT_EQ(diagnostic_report_markdown(r), golden("report.en.md"));
  }
  {
    LanguageScope german(false);
    EXPECT_EQ(diagnostic_report_markdown(r), golden("report.de.md"));
  }
  // The JSON form has a single golden file and is rendered outside both language scopes.
  EXPECT_EQ(diagnostic_report_json_text(r), golden("report.json"));
}

TEST(DiagnosticReportForms, HealthyReportEndsAfterTheCapabilities) {
  // Starting from the full report and emptying only a few fields leaves all other sections in
  // place, so a missing line can be traced to the field that was emptied.
  DiagnosticReport r = fixed_report();
  r.warnings.clear();
  r.overall_healthy = true;
  r.os.compositor.reset();
  r.fonts.nerd_font_families.clear();
  // Only the list is emptied. The totals remain, which is why the Markdown below still has to say
  // that 2 are not available.
  r.capabilities.entries.clear();
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    const std::string md = diagnostic_report_markdown(r);
    EXPECT_THAT(md, ::testing::HasSubstr(english ? "- **Overall status:** OK (healthy)\n\n"
                                                 : "- **Gesamtstatus:** OK (Gesund)\n\n"));
    // Checking the very end of the text proves that neither a capability list nor a notes section
    // follows the totals.
    EXPECT_THAT(md, ::testing::EndsWith(english ? "- **Not available:** 2\n\n" : "- **Nicht verfügbar:** 2\n\n"));
    EXPECT_THAT(md, ::testing::Not(::testing::HasSubstr("Compositor")));
    // The cut-off word matches both "family" and "families". The absence checks for both languages
    // run in each pass, so a heading in the wrong language fails as well.
    EXPECT_THAT(md, ::testing::Not(::testing::HasSubstr("Nerd Font famil")));
    EXPECT_THAT(md, ::testing::Not(::testing::HasSubstr("Nerd Font Familien")));
    EXPECT_THAT(md, ::testing::Not(::testing::HasSubstr("## Notes")));
    EXPECT_THAT(md, ::testing::Not(::testing::HasSubstr("## Hinweise")));
  }
  const std::string json = diagnostic_report_json_text(r);
  // The JSON form keeps the key of an empty field, as null or as an empty list, where Markdown
  // drops the line.
  EXPECT_THAT(json, ::testing::HasSubstr("\"compositor\": null,"));
  EXPECT_THAT(json, ::testing::HasSubstr("\"nerd_font_families\": [],"));
  // The closing brace is the last character: this form ends without a newline.
  EXPECT_THAT(json, ::testing::EndsWith("\"warnings\": []\n}"));
}

TEST(DiagnosticReportForms, FormatRule) {
  const DiagnosticReport r = fixed_report();
  LanguageScope english(true);
  // Case and surrounding whitespace do not count, and both names lead to one extension: " MarkDown
  // \t" is treated as "markdown" and gives "md".
  for (const char* f : {"md", "MD", "markdown", " MarkDown \t", "MARKDOWN"}) {
    auto out = render_report(r, f);
    ASSERT_TRUE(out) << f;
    EXPECT_EQ(out->extension, "md");
    EXPECT_EQ(out->text, diagnostic_report_markdown(r));
  }
  for (const char* f : {"json", "JSON", " Json "}) {
    auto out = render_report(r, f);
    ASSERT_TRUE(out) << f;
    EXPECT_EQ(out->extension, "json");
  }
  for (bool english_text : {true, false}) {
    LanguageScope lang(english_text);
    // The refusal quotes the cleaned-up name, not the input: " YAML " appears in the message as
    // "yaml".
    auto refused = render_report(r, " YAML ");
    ASSERT_FALSE(refused);
    // Comparing the whole error value checks its kind along with the translated message.
    EXPECT_EQ(refused.error(),
              lib::AppError::invalid_input(english_text
                                               ? "Unsupported export format: yaml. Expected 'json' or 'markdown'."
                                               : "Nicht unterstütztes Exportformat: yaml. Erwartet „json“ oder „markdown“."));
  }
}

class ExportDiagnostics : public commands::test::CommandTest {
 protected:
  fs::path downloads() const { return home_.home() / "Downloads"; }
  // GoogleTest builds a new fixture object for each test, so every test starts with its own home
  // and no exported file carries over into the numbering of another.
  zarnwick::test::TempHome home_;
};

// The first export takes the plain name and the later ones take -2 and -3. Numbering counts per
// file name with its extension, so the JSON export still gets the plain name although three
// Markdown files are already there.
TEST_F(ExportDiagnostics, NumbersTheFileAndNeverOverwrites) {
  LanguageScope english(true);
  auto first = call("export_diagnostics_to_file_cmd", Json{{"format", "Markdown"}});
  ASSERT_TRUE(first->ok) << first->value;
  EXPECT_EQ(first->value, Json((downloads() / "zarnwick-pruefbericht.md").string()));
  // Only the start is compared, because this report describes the running machine and its creation
  // time differs on each run.
  EXPECT_THAT(zarnwick::test::read_file(downloads() / "zarnwick-pruefbericht.md"),
              ::testing::StartsWith("# Zarnwick – Diagnostic report\n\n- **Created:** "));
  auto second = call("export_diagnostics_to_file_cmd", Json{{"format", "md"}});
  EXPECT_EQ(second->value, Json((downloads() / "zarnwick-pruefbericht-2.md").string()));
  auto third = call("export_diagnostics_to_file_cmd", Json{{"format", "md"}});
  EXPECT_EQ(third->value, Json((downloads() / "zarnwick-pruefbericht-3.md").string()));
  auto json = call("export_diagnostics_to_file_cmd", Json{{"format", "JSON"}});
  ASSERT_TRUE(json->ok) << json->value;
  const std::string text = zarnwick::test::read_file(downloads() / "zarnwick-pruefbericht.json");
  auto parsed = platform::json::parse(text);
  ASSERT_TRUE(parsed);
  // The stored file keeps the form's ending: no newline is added when it is written.
  EXPECT_FALSE(text.ends_with('\n'));
  // This version comes from the program itself, not from `fixed_report`, so the literal has to
  // move along with the program's version.
  EXPECT_EQ((*parsed)["zarnwick_version"], "1.5.1");
}

TEST_F(ExportDiagnostics, RefusalsAreCommandErrors) {
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    auto yaml = call("export_diagnostics_to_file_cmd", Json{{"format", "yaml"}});
    EXPECT_FALSE(yaml->ok);
    // The reply's message carries a translated prefix for the kind of error, "Invalid input: ", in
    // front of the text that `render_report` gives.
    EXPECT_EQ(yaml->value,
              (Json{{"kind", "invalid_input"},
                    {"message", english ? "Invalid input: Unsupported export format: yaml. Expected 'json' or 'markdown'."
                                        : "Ungültige Eingabe: Nicht unterstütztes Exportformat: yaml. Erwartet „json“ "
                                          "oder „markdown“."}}));
  }
  // A refused format must leave no trace, not even an empty download folder. This has to be
  // checked before the next step puts a file at the same path.
  EXPECT_FALSE(fs::exists(downloads()));

  LanguageScope english(true);
  home_.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  // With a plain file at the path of the download folder, the folder can be neither created nor
  // used, which forces a write failure after the format has been accepted.
  home_.write("Downloads", "a file where the folder belongs");
  auto blocked = call("export_diagnostics_to_file_cmd", Json{{"format", "json"}});
  EXPECT_FALSE(blocked->ok);
  EXPECT_EQ(blocked->value.value("kind", ""), "io");
}

// A home whose path holds a user-like name (not below "/home/", so only the home rule can hide
// it), with the start files users have and every terminal applied: the name is in none of the
// report's texts (the include line of a details column quotes the full path), in either form
// and either language.
TEST_F(ExportDiagnostics, ReportOfAnAppliedHomeNamesNoOne) {
  // The test searches the whole report for this string, so it has to be a word that no program,
  // path or message contains by chance.
  const std::string name = "alicezw";
  const fs::path h = home_.root() / "users" / name;
  fs::create_directories(h / ".config");
  // The fixture's home is replaced by the nested one. The XDG variables have to follow, or files
  // would still be looked up under the earlier home.
  home_.set_env("HOME", h.string());
  home_.set_env("XDG_CONFIG_HOME", (h / ".config").string());
  home_.set_env("XDG_DATA_HOME", (h / ".local/share").string());
  home_.set_env("XDG_CACHE_HOME", (h / ".cache").string());
  home_.set_env("SHELL", "/usr/bin/bash");
  // Comes after the variables are set, so that nothing scanned under the earlier home is reused.
  system::testing::reset_scan_cache();
  // `copy_file` does not create missing folders, so the parent comes first. It throws if the
  // target already exists, so each path can be put only once.
  const auto put = [&](const fs::path& rel, const fs::path& sample, const std::string& package) {
    fs::create_directories((h / rel).parent_path());
    fs::copy_file(zarnwick::test::installed_sample(sample, package), h / rel);
  };
  put(".bashrc", "/etc/skel/.bashrc", "bash");
  put(".config/foot/foot.ini", "/etc/xdg/foot/foot.ini", "foot");
  put(".config/kitty/kitty.conf", zarnwick::test::kitty_example_conf(), "kitty");
  LanguageScope english(true);
  std::vector<std::string> applied;
  // Naming the member directly in the loop range keeps a returned temporary registry alive for the
  // whole loop.
  for (const auto& t : adapters::registry::build_adapter_registry().terminals) {
    // The id is built from the adapter's, for example "d-kitty", so each terminal has a draft of
    // its own.
    auto draft = design::document::new_empty_design("d-" + t->adapter_id(), "Abendrot");
    draft.extra["v2_target_terminal"] = Json(t->adapter_id());
    ASSERT_TRUE(design::store::save_draft(draft));
    auto reply = call("v2_apply_draft", Json{{"terminalId", t->adapter_id()}, {"applyAll", false}});
    // A terminal that refuses the draft is tolerated here; the check after the loop demands only
    // that kitty, foot and alacritty are among those applied.
    if (reply->ok) applied.push_back(t->adapter_id());
  }
  EXPECT_THAT(applied, ::testing::IsSupersetOf({"kitty", "foot", "alacritty"}));
  // Guards the test's own premise: if the full home path were not in foot.ini, its absence from
  // the report would prove nothing.
  ASSERT_NE(zarnwick::test::read_file(h / ".config/foot/foot.ini").find(h.string()), std::string::npos)
      << "foot's include line names the home";
  for (bool english_text : {true, false}) {
    LanguageScope lang(english_text);
    for (const char* format : {"md", "json"}) {
      auto written = call("export_diagnostics_to_file_cmd", Json{{"format", format}});
      ASSERT_TRUE(written->ok) << written->value;
      const std::string text = zarnwick::test::read_file(written->value.get<std::string>());
      EXPECT_EQ(text.find(name), std::string::npos) << text;
      // The counterpart to the check above: the foot line has to be present with the home
      // shortened to "~", so a report that merely left the line out fails.
      EXPECT_NE(text.find("~/.config/foot/zarnwick.ini'"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace zarnwick::diagnostics::service
