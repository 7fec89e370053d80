// The prompt adapter: request checks, the apply gate on starship's warnings, export, writing,
// and the refusal of a configuration path that no user folder backs.
#include "adapters/starship/adapter.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "adapters/factories.hpp"
#include "adapters/starship/presets.hpp"
#include "helpers.hpp"
#include "commands/call.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::starship {
namespace {
using namespace testing;
namespace fs = std::filesystem;
using design::model::PaletteRole;

// Exercises the starship prompt adapter and the two preset commands inside a temporary home, with
// a fake starship whose log shows which calls were made. The fixture supplies the parts of each
// test: a context naming the configuration file and the executable, a request around an optional
// layout, and a count of the test runs found in the log. Tests prepare a starship.toml, call the
// adapter, then look at its result, the file on disk and the log together. Environment variables
// switch the fake into its failing modes, so they must be set before the call they are meant to
// affect.
struct StarshipAdapterTest : ::testing::Test {
  zarnwick::test::TempHome home;
  // Must stay below home: members are initialized in declaration order and this one reads the
  // temporary home's configuration folder.
  fs::path config = home.config() / "starship.toml";

  // The tests compare message texts, so the language is fixed to English. TMPDIR points into the
  // temporary home so that a test can check that the folder is empty again after the adapter or
  // the commands have run.
  void SetUp() override {
    lib::ui_language_english.store(true);
    fs::create_directories(home.root() / "tmp");
    home.set_env("TMPDIR", (home.root() / "tmp").string());
  }
  // With installed set to false the executable stays unset, which stands for a machine without
  // starship. Otherwise a starship must be found on PATH, because the search result is
  // dereferenced at once.
  StarshipContext context(bool installed = true) const {
    StarshipContext ctx;
    ctx.config_path = config;
    if (installed) ctx.executable = fs::path(*system::process::find_executable("starship"));
    return ctx;
  }
  // An empty optional is a valid request too: it asks for no layout change, and apply then plans
  // no file.
  static PromptApplyRequest request(std::optional<StarshipLayout> layout) {
    PromptApplyRequest r;
    r.prompt_type = "starship";
    r.layout = std::move(layout);
    return r;
  }
  // Two lines, os and directory joined by rounded caps with padding 1, then the character alone.
  // It passes validation unchanged, so a test that expects findings has to add its own mistakes.
  static StarshipLayout simple() {
    return layout_of({{"os", "directory"}, {"character"}}, PromptSeparator::Rounded, 1);
  }
  // Each hit in the log stands for one configuration text given to starship for a test run. The
  // search resumes one character past the last hit, so the loop moves on and ends at npos.
  std::size_t print_config_calls() const {
    const std::string log = home.read_fake_log();
    std::size_t n = 0;
    for (auto pos = log.find("starship print-config"); pos != std::string::npos;
         pos = log.find("starship print-config", pos + 1))
      ++n;
    return n;
  }
};

TEST_F(StarshipAdapterTest, IdentityFilesAndDetection) {
  auto adapter = make_starship_adapter(context());
  EXPECT_EQ(adapter->adapter_id(), "starship");
  EXPECT_EQ(adapter->adapter_display_name(), "Starship Cross-Shell Prompt");
  EXPECT_EQ(adapter->prompt_config_target(), IntegrationTarget(StructuredMerge{config}));
  SystemInfo snapshot;
  // An empty system snapshot means not detected, although context() already holds an executable:
  // detection goes by the snapshot's program list.
  EXPECT_FALSE(adapter->adapter_detected(snapshot));
  snapshot.optional_programs.push_back({.id = "Starship", .name = "starship", .available = true});
  EXPECT_TRUE(adapter->adapter_detected(snapshot));

  const fs::path real = home.write("dotfiles/starship.toml", "add_newline = false\n");
  fs::create_directories(config.parent_path());
  fs::create_symlink(real, config);
  // For a linked configuration both paths are listed, first the link and then the file it resolves
  // to.
  EXPECT_EQ(adapter->prompt_files(), (std::vector<fs::path>{config, fs::canonical(real)}));
  auto current = adapter->prompt_read_current();
  // Two levels are checked: the read succeeded, and there was a file to read. A missing file is a
  // success with an empty inner value.
  ASSERT_TRUE(current && *current);
  EXPECT_EQ((*current)->current_text, "add_newline = false\n");
  EXPECT_EQ((*current)->prompt_type, "starship");
  EXPECT_FALSE((*current)->layout);

  // Writing follows the link; the link itself stays.
  ASSERT_TRUE(adapter->prompt_write_file("add_newline = true\n"));
  EXPECT_TRUE(fs::is_symlink(config));
  // Reading the link's target matters here: a write that put a regular file in place of the link
  // would leave the dotfile with its old text.
  EXPECT_EQ(zarnwick::test::read_file(real), "add_newline = true\n");
}

TEST_F(StarshipAdapterTest, ValidationFindings) {
  auto adapter = make_starship_adapter(context());
  auto r = request(simple());
  // Blanks alone count as an empty prompt type.
  r.prompt_type = "  ";
  r.preset = "../evil";
  // Two items carry an unresolved palette role, one as foreground and one as background, yet they
  // add a single finding. With the prompt type and the preset name that makes three.
  r.layout->lines[1][0].fg = PaletteRole::Accent;
  r.layout->lines[0][0].bg = PaletteRole::Background;
  const Issues issues = adapter->prompt_validate(r);
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0].field, "prompt_type");
  EXPECT_EQ(issues[0].message, "Prompt type cannot be empty");
  EXPECT_EQ(issues[1].message, "Preset name '../evil' cannot contain path separators or traversal elements");
  EXPECT_EQ(issues[2].field, "prompt.layout");
  EXPECT_EQ(issues[2].message, "palette roles must be resolved to colors before the adapter runs");

  // Apply and export both run the same validation first and refuse, each with its own prefix
  // before the findings.
  auto refused = adapter->prompt_apply(r);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_TRUE(refused.error().text().starts_with("Starship validation failed: [ValidationIssue"))
      << refused.error().text();
  auto exported = adapter->prompt_export(r);
  ASSERT_FALSE(exported);
  EXPECT_TRUE(exported.error().text().starts_with("Starship export validation failed: "))
      << exported.error().text();

  auto three = request(layout_of({{"os"}, {"os"}, {"os"}}, PromptSeparator::None, 0));
  EXPECT_TRUE(design::validation::has_errors(adapter->prompt_validate(three)));
}

TEST_F(StarshipAdapterTest, ApplyPlansOnceAndTestRunsOldAndNewText) {
  // The existing file already draws a warning. Apply compares the warnings for the old text with
  // those for the new one, so a problem the user had before must not block the change.
  home.write(".config/starship.toml", "foo = 1 # starship warns about this already\n");
  auto adapter = make_starship_adapter(context());
  auto planned = adapter->prompt_apply(request(simple()));
  ASSERT_TRUE(planned) << planned.error().text();
  ASSERT_EQ(planned->files.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<managed::NoReload>(planned->reload));
  EXPECT_EQ(planned->files[0].target, config);
  EXPECT_EQ(planned->files[0].description, "Merge prompt layout into starship.toml");
  EXPECT_EQ(print_config_calls(), 2u);  // the current file, then the new text
  EXPECT_EQ(zarnwick::test::read_file(config),
            "foo = 1 # starship warns about this already\n");  // nothing written

  auto exported = adapter->prompt_export(request(simple()));
  ASSERT_TRUE(exported);
  EXPECT_TRUE(python_tomllib_parses(*exported));
  // Writing the exported text and applying the same layout again must plan no file; otherwise each
  // apply would rewrite a file that is already up to date.
  ASSERT_TRUE(adapter->prompt_write_file(*exported));
  auto again = adapter->prompt_apply(request(simple()));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->files.empty());

  // No layout: nothing planned, the file exported unchanged.
  auto none = adapter->prompt_apply(request(std::nullopt));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->files.empty());
  EXPECT_EQ(adapter->prompt_export(request(std::nullopt)).value(), *exported);
}

TEST_F(StarshipAdapterTest, NewWarningsRefuseTheChange) {
  home.write(".config/starship.toml", "[os]\nstyle = \"bold\"\n");
  // Makes the fake complain about os.disabled. The file on disk lacks that key and the merge adds
  // it for the os module, so the warning appears only for the new text and counts as new.
  home.set_env("FAKE_STARSHIP_REJECT", "os.disabled");
  auto adapter = make_starship_adapter(context());
  auto refused = adapter->prompt_apply(request(simple()));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(refused.error().text(),
            "Starship reports problems with the generated configuration: "
            "[WARN] - (starship::config): Error in 'os' at 'disabled': Unknown key");

  // Without starship no test run is made.
  auto uninstalled = make_starship_adapter(context(false));
  // The refused apply above has already logged its runs, so the count is taken here and compared
  // for equality rather than with zero.
  const auto calls = print_config_calls();
  auto planned = uninstalled->prompt_apply(request(simple()));
  ASSERT_TRUE(planned);
  EXPECT_EQ(planned->files.size(), 1u);
  EXPECT_EQ(print_config_calls(), calls);
  // The test runs must leave no temporary file behind, even when the change was refused.
  EXPECT_TRUE(fs::is_empty(home.root() / "tmp"));
}

TEST_F(StarshipAdapterTest, NoFileAndBrokenFile) {
  auto adapter = make_starship_adapter(context());
  // A missing file exports as empty text and is not an error.
  EXPECT_EQ(adapter->prompt_export(request(std::nullopt)).value(), "");
  auto read = adapter->prompt_read_current();
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
  auto planned = adapter->prompt_apply(request(simple()));
  ASSERT_TRUE(planned);
  EXPECT_EQ(print_config_calls(), 1u);  // only the new text: there is no current file

  // An unclosed table header. The same adapter now meets a broken file, which shows that it reads
  // the file on each call instead of keeping an earlier state.
  home.write(".config/starship.toml", "[os\n");
  auto applied = adapter->prompt_apply(request(simple()));
  auto exported = adapter->prompt_export(request(simple()));
  ASSERT_FALSE(applied);
  ASSERT_FALSE(exported);
  for (const lib::AppError* e : {&applied.error(), &exported.error()}) {
    EXPECT_EQ(e->kind(), lib::AppErrorKind::ParseError);
    EXPECT_TRUE(e->text().starts_with("the existing starship.toml is not valid TOML: ")) << e->text();
  }
}

TEST_F(StarshipAdapterTest, RelativeConfigurationPathIsRefused) {
  // With no user configuration folder the path is relative: nothing may land in the working folder.
  const fs::path work = home.root() / "work";
  fs::create_directories(work);
  // The working folder belongs to the whole process. It is restored before the checks, and no
  // ASSERT stands in between, since one that failed would return early and leave later tests in
  // the wrong folder.
  const fs::path saved = fs::current_path();
  fs::current_path(work);
  StarshipContext ctx = context();
  ctx.config_path = fs::path(".config") / "starship.toml";
  auto adapter = make_starship_adapter(ctx);
  const std::string message = "The configuration folder could not be determined (relative path: .config)";
  auto written = adapter->prompt_write_file("add_newline = true\n");
  auto planned = adapter->prompt_apply(request(simple()));
  auto exported = adapter->prompt_export(request(simple()));
  auto read = adapter->prompt_read_current();
  fs::current_path(saved);
  for (const lib::AppError* e : {&written.error(), &planned.error(), &exported.error(), &read.error()}) {
    EXPECT_EQ(e->kind(), lib::AppErrorKind::Internal);
    EXPECT_EQ(e->text(), message);
  }
  // Not even an empty .config folder may appear here, so the refusal has to come before any folder
  // is created.
  EXPECT_TRUE(fs::is_empty(work));
}

// The page reaches both preset commands by name, with its own JSON arguments.
struct StarshipPresetDispatch : commands::test::CommandTest {
  zarnwick::test::TempHome home;
};

TEST_F(StarshipPresetDispatch, BothCommandsThroughTheDispatcher) {
  lib::ui_language_english.store(true);
  auto list = call("list_starship_presets_cmd", Json::object());
  ASSERT_TRUE(list->ok) << list->value.dump();
  EXPECT_EQ(list->value.dump(), R"(["pastel-look","plain-look"])");
  auto preset = call("import_starship_preset_cmd", Json{{"name", "plain-look"}});
  ASSERT_TRUE(preset->ok) << preset->value.dump();
  EXPECT_EQ(preset->value["layout"]["lines"].size(), 2u);
  auto unknown = call("import_starship_preset_cmd", Json{{"name", "missing"}});
  EXPECT_FALSE(unknown->ok);
  // A failed call carries its error in the same value field as a result, so the message is
  // searched for in the dumped JSON.
  EXPECT_NE(unknown->value.dump().find("unknown Starship preset 'missing'"), std::string::npos) << unknown->value.dump();
}

TEST_F(StarshipAdapterTest, PresetCommands) {
  using commands::Args;
  // Reduces an outcome to a word, "ok" or the error's code, so that a mismatch prints readably.
  auto kind_of = [](const commands::Outcome& o) {
    return o ? std::string("ok") : std::string(o.error().app_error()->code());
  };
  auto list = list_starship_presets_cmd(Args{});
  ASSERT_TRUE(list) << list.error().app_error()->text();
  EXPECT_EQ(list->dump(), R"(["pastel-look","plain-look"])");

  auto preset = import_starship_preset_cmd(Args(Json{{"name", "plain-look"}}));
  ASSERT_TRUE(preset);
  EXPECT_EQ((*preset)["add_newline"], false);
  EXPECT_EQ((*preset)["layout"]["lines"].size(), 2u);
  std::vector<std::string> report_keys;
  for (auto it = (*preset)["report"].begin(); it != (*preset)["report"].end(); ++it)
    report_keys.push_back(it.key());
  // The keys are compared in sequence, so their order is part of what is checked, not just their
  // presence.
  EXPECT_EQ(report_keys,
            (std::vector<std::string>{"format_present", "format_fully_mapped", "imported_modules",
                                      "kept_native", "unmapped", "other_tables", "protected_modules"}));

  // The first five names are malformed: a capital letter, a space, a slash, a leading dash, and 65
  // characters. The last is well formed but names no preset. All six must give the same error.
  for (std::string bad :
       std::vector<std::string>{"Pastel-look", "pastel look", "a/b", "-x", std::string(65, 'a'), "missing"}) {
    const auto log_before = home.read_fake_log();
    auto r = import_starship_preset_cmd(Args(Json{{"name", bad}}));
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(kind_of(r), "invalid_input") << bad;
    EXPECT_EQ(r.error().app_error()->text(), fmt::format("unknown Starship preset '{}'", bad));
    EXPECT_EQ(home.read_fake_log().find("preset " + bad), std::string::npos) << bad;
    // A malformed name must be turned down before starship is started, so the log may not grow.
    // "missing" is exempt because a well-formed name may first be looked up in starship's list;
    // the check above still rules out a preset call with it.
    if (bad != "missing") EXPECT_EQ(home.read_fake_log(), log_before) << bad;
  }

  home.set_env("FAKE_STARSHIP_MODE", "preset-fail");
  auto failed = import_starship_preset_cmd(Args(Json{{"name", "pastel-look"}}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(kind_of(failed), "internal");
  EXPECT_EQ(failed.error().app_error()->text(),
            "starship preset pastel-look failed: [ERROR] - preset could not be written");

  // Names that starship itself returns are checked too, and an odd one fails the whole list as a
  // parse error.
  home.set_env("FAKE_STARSHIP_MODE", "badlist");
  auto bad_list = list_starship_presets_cmd(Args{});
  ASSERT_FALSE(bad_list);
  EXPECT_EQ(kind_of(bad_list), "parse_error");
  EXPECT_EQ(bad_list.error().app_error()->text(), "starship returned an unexpected preset name");

  home.set_env("FAKE_STARSHIP_MODE", "fail");
  auto list_failed = list_starship_presets_cmd(Args{});
  ASSERT_FALSE(list_failed);
  EXPECT_EQ(list_failed.error().app_error()->text(),
            "starship preset --list failed: starship: simulated failure");

  home.set_env("FAKE_STARSHIP_MODE", std::nullopt);
  // Only the system folders remain on PATH, so the fake is no longer found and both commands must
  // report starship as not installed. This relies on no starship being present in those folders.
  home.set_env("PATH", "/usr/bin:/bin");
  for (auto r :
       {list_starship_presets_cmd(Args{}), import_starship_preset_cmd(Args(Json{{"name", "plain-look"}}))}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(kind_of(r), "capability_unsupported");
    EXPECT_EQ(r.error().app_error()->text(), "starship (not installed)");
  }
  EXPECT_TRUE(fs::is_empty(home.root() / "tmp"));
}

}  // namespace
}  // namespace zarnwick::adapters::starship
