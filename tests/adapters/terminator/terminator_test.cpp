// The Terminator adapter against a throw-away home: generation, the request check, reading back,
// turning off, and ConfigObj (as Terminator reads the file) as the judge of what was written.
#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "adapters/terminal_rules.hpp"
#include "adapters/terminator/terminator.hpp"
#include "lib/files.hpp"
#include "support.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::terminator {
namespace {

using testing::crlf;
using testing::data_file;
using testing::dracula_request;
using testing::LanguageGuard;
using testing::write_text;

// Each test gets its own home. The members depend on their order: `folder` is built from `home`,
// `config` from `folder`, and the adapter receives the folder. The language stays English for the
// whole test unless a test sets another one within it.
struct TerminatorAdapterTest : ::testing::Test {
  test::TempHome home;
  Path folder = home.config() / "terminator";
  Path config = folder / "config";
  std::shared_ptr<const TerminalAdapter> adapter = make_terminator_adapter({folder});
  LanguageGuard english{true};

  // The one planned file's content, or nothing when nothing is planned.
  std::optional<std::string> generated(const TerminalApplyRequest& request) {
    auto plan = adapter->adapter_generate(request);
    EXPECT_TRUE(plan) << (plan ? "" : plan.error().text());
    // A failed plan returns nothing too, but it has already failed the test one line above, so an
    // empty result in a passing test means that the file needs no change.
    if (!plan || plan->files.empty()) return std::nullopt;
    EXPECT_EQ(plan->files.size(), 1u);
    EXPECT_EQ(plan->files[0].target, config);
    EXPECT_EQ(plan->files[0].description, "Update the Terminator configuration (~/.config/terminator/config)");
    EXPECT_TRUE(std::holds_alternative<managed::NoReload>(plan->reload));
    // Anything other than a write in this place makes `std::get` throw and the test fail.
    return std::get<managed::Write>(plan->files[0].desired).content;
  }

  // A removal context whose applied state is `applied` and whose original state is `original`.
  RemovalContext context(std::optional<lib::SavedFileState> original, std::string applied, bool lenient = false) {
    RemovalContext ctx;
    // The captures are copies because the context is used after this function has returned. No
    // entry stands for a path without a recorded original state.
    ctx.original_entry = [original, this](const Path& p) -> std::optional<lib::SavedPath> {
      EXPECT_EQ(p, config);
      if (!original) return std::nullopt;
      return lib::SavedPath{p, *original};
    };
    // Compares the file as it is at the moment of the call with `applied`. A test therefore
    // simulates an edit by hand by passing a text that differs from the file, and a read error is
    // handed on instead of counting as a change.
    ctx.unchanged_since_apply = [applied](const Path& p) -> Result<bool> {
      auto now = lib::read_config_text(p);
      if (!now) return std::unexpected(now.error());
      return *now == applied;
    };
    ctx.lenient = lenient;
    return ctx;
  }
};

// The record as it would have been taken before the first apply, with the content in hex and its
// digest beside it.
lib::SavedFileState regular(const std::string& content) {
  return lib::SavedRegular{lib::sha256_hex(content), 0644, lib::to_hex(content)};
}

// What Debian's python3-configobj (the parser Terminator itself uses) reads for the keys.
std::optional<std::string> configobj_reads(const Path& file) {
  // Without Python or without the module there is no value, and the caller leaves this comparison
  // out instead of failing.
  if (!std::filesystem::exists("/usr/bin/python3")) return std::nullopt;
  // A missing module is reported by a marker on the output with exit code 0, so that the
  // expectation on the run's success holds. The values are printed with `repr`, which is why the
  // expected lines have single quotes and an absent key would read None.
  const std::string script =
      "import sys\n"
      "try:\n"
      "    import configobj\n"
      "except ImportError:\n"
      "    print('NO_CONFIGOBJ'); sys.exit(0)\n"
      "c = configobj.ConfigObj(sys.argv[1])\n"
      "d = c['profiles']['default']\n"
      "for k in ('background_color', 'foreground_color', 'cursor_color', 'palette', 'font', 'background_darkness'):\n"
      "    print(k + '=' + repr(d.get(k)))\n"
      "print('borderless=' + repr(c['global_config'].get('borderless')))\n"
      "print('work=' + repr(c['profiles'].get('work', {}).get('font')))\n"
      "print('plugins=' + repr(c.get('plugins', {}).get('CustomCommandsMenu', {}).get('ls', {}).get('command')))\n";
  auto run = system::process::run_captured("/usr/bin/python3", {"-c", script, file.string()}, {}, 1 << 16,
                                           std::chrono::seconds(20));
  EXPECT_TRUE(run && run->success) << (run ? run->stderr_text : system::process::describe_run_failure(run.error()));
  if (!run || run->stdout_text.starts_with("NO_CONFIGOBJ")) return std::nullopt;
  return run->stdout_text;
}

// The whole cycle on a user's file: merge, a second apply without effect, a look through ConfigObj
// and turning off. It runs once with LF and once with CRLF, as both must survive to the last byte.
TEST_F(TerminatorAdapterTest, UserConfigMergedKeptAndRestoredLfAndCrlf) {
  const std::string expected_reads =
      "background_color='#282a36'\n"
      "foreground_color='#f8f8f2'\n"
      "cursor_color='#f8f8f0'\n"
      "palette='#21222c:#ff5555:#50fa7b:#f1fa8c:#bd93f9:#ff79c6:#8be9fd:#f8f8f2:#6272a4:#ff6e6e:#69ff94:#ffffa5:"
      "#d6acff:#ff92df:#a4ffff:#ffffff'\n"
      "font='JetBrains Mono 10.5'\n"
      "background_darkness='0.85'\n"
      "borderless='True'\n"
      "work='Hack 11'\n"
      "plugins='ls -la'\n";
  for (const bool use_crlf : {false, true}) {
    SCOPED_TRACE(use_crlf ? "CRLF" : "LF");
    const auto convert = [&](const std::string& t) { return use_crlf ? crlf(t) : t; };
    const std::string original = convert(data_file("fixtures/config"));
    write_text(config, original);

    const auto merged = generated(dracula_request());
    ASSERT_TRUE(merged);
    EXPECT_EQ(*merged, convert(data_file("golden/merged_config")));
    // Written to disk by the test because generating only plans. The second apply and the removal
    // both start from this state.
    write_text(config, *merged);
    EXPECT_FALSE(generated(dracula_request())) << "a second identical apply plans nothing";

    // The work font and the plugin command are the user's own values, so this also shows that the
    // merged file still parses outside the changed profile.
    if (auto reads = configobj_reads(config)) EXPECT_EQ(*reads, expected_reads);
    else GTEST_LOG_(INFO) << "python3-configobj not installed for /usr/bin/python3; ConfigObj check skipped";

    // The applied text equals the file on disk, so the check for edits by hand passes and the
    // removal is planned.
    auto removal = adapter->adapter_removal_changes(context(regular(original), *merged));
    ASSERT_TRUE(removal) << removal.error().text();
    ASSERT_EQ(removal->size(), 1u);
    EXPECT_EQ((*removal)[0], saved_regular_file(config, original, 0644)) << "turning off gives back the original bytes";
  }
}

TEST_F(TerminatorAdapterTest, NewFileWhenMissingAndReadBack) {
  auto none = adapter->adapter_read_current();
  ASSERT_TRUE(none);
  // Two levels: the read itself succeeded, and the value inside is empty because there is no file.
  EXPECT_FALSE(*none);

  const auto text = generated(dracula_request());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, data_file("golden/new_config"));
  write_text(config, *text);

  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  auto expected = dracula_request();
  expected.colors->name = "Terminator Profile";
  EXPECT_EQ(**read, expected);
}

// ConfigObj starts a comment at an unquoted "#", which would cut this font down to "C". The value
// therefore has to be quoted in the file and read back without the quotes, by the adapter's own
// reader as well as by ConfigObj.
TEST_F(TerminatorAdapterTest, FontWithAHashIsQuotedForConfigObj) {
  TerminalApplyRequest r;
  r.terminal_id = "terminator";
  r.font_family = "C# Mono";
  r.font_size = 10.0f;
  const auto text = generated(r);
  ASSERT_TRUE(text);
  write_text(config, *text);
  EXPECT_EQ((*adapter->adapter_read_current())->font_family, "C# Mono");
  if (auto reads = configobj_reads(config)) EXPECT_NE(reads->find("font='C# Mono 10'\n"), std::string::npos) << *reads;
}

// A size without a family still needs a complete font value, so "Monospace" is put in front of it.
// The request has no colours, and so the palette and the foreground colour in the file are
// removed. Full opacity is written as a solid background with a darkness of 1.0.
TEST_F(TerminatorAdapterTest, FontSizeAloneAndSolidBackground) {
  TerminalApplyRequest r;
  r.terminal_id = "terminator";
  r.font_size = 12.0f;
  r.background_opacity = 1.0f;
  write_text(config, "[profiles]\n  [[default]]\n    palette = \"#000000\"\n    foreground_color = \"#ffffff\"\n");
  EXPECT_EQ(generated(r), "[profiles]\n  [[default]]\n    font = Monospace 12\n    use_system_font = False\n"
                          "    background_type = solid\n    background_darkness = 1.0\n");
}

// For most settings it is enough that a value is present: a line height of 100, a spacing of 0, a
// padding of 0 by 0 and an empty shader are all reported, although they would change nothing. Blur
// and cursor trail are reported only when they are true, as the second request shows.
TEST_F(TerminatorAdapterTest, RequestCheckNamesWhatTerminatorCannotShow) {
  TerminalApplyRequest r;
  r.terminal_id = "terminator";
  r.background_image = design::model::BackgroundImageModel{};
  r.background_blur = true;
  r.cursor_trail = true;
  r.line_height_percent = 100;
  r.letter_spacing_px = 0;
  r.padding = design::model::WindowPadding{0, 0};
  r.custom_shaders = "";
  std::vector<std::string> messages;
  for (const auto& issue : adapter->adapter_validate_request(r)) messages.push_back(issue.message);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Terminator does not support native background images",
                          "Terminator does not support native background blur",
                          "Terminator does not support animated cursor trails",
                          "Terminator has no configurable line height",
                          "Terminator has no configurable letter spacing",
                          "Terminator does not support internal window padding",
                          "Terminator does not support custom shaders",
                      }));

  TerminalApplyRequest off;
  off.terminal_id = "terminator";
  off.background_blur = false;
  off.cursor_trail = false;
  EXPECT_TRUE(adapter->adapter_validate_request(off).empty());

  // Replaces the fixture's English from here on. It is destroyed before the fixture's own guard,
  // so both restore the right value.
  LanguageGuard german(false);
  TerminalApplyRequest trail;
  trail.terminal_id = "terminator";
  trail.cursor_trail = true;
  // Generating runs the same check and refuses with an error, so a request that was not checked
  // beforehand cannot get as far as a plan.
  auto refused = adapter->adapter_generate(trail);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_TRUE(refused.error().text().starts_with("Prüfung für Terminator fehlgeschlagen: [ValidationIssue"))
      << refused.error().text();
  EXPECT_NE(refused.error().text().find("Terminator unterstützt keine animierte Cursor-Spur"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(config));
}

TEST_F(TerminatorAdapterTest, RelativeFolderIsRefused) {
  auto relative = make_terminator_adapter({".config/terminator"});
  EXPECT_FALSE(relative->adapter_generate(dracula_request()));
  // Here the read itself fails. A missing file would instead be a successful read with an empty
  // value.
  EXPECT_FALSE(relative->adapter_read_current());
}

TEST_F(TerminatorAdapterTest, TurningOffAFileTheSystemCreated) {
  const auto created = *generated(dracula_request());
  write_text(config, created);
  // There was no file before the first apply. Once the managed keys are out only the skeleton
  // remains, and the plan is to remove the file instead of leaving an empty frame behind.
  auto removal = adapter->adapter_removal_changes(context(lib::SavedMissing{}, created));
  ASSERT_TRUE(removal);
  EXPECT_EQ(*removal, (std::vector<lib::SavedPath>{{config, lib::SavedMissing{}}})) << "only the skeleton was left";

  // The user added a key binding since: the file stays, without the system's keys.
  std::string edited = created;
  // 14 is the length of "[keybindings]" with its line break, so the header is replaced by itself
  // plus the new binding.
  edited.replace(edited.find("[keybindings]\n"), 14, "[keybindings]\n  new_tab = <Ctrl>t\n");
  write_text(config, edited);
  // The edited text is passed as the applied one, so the check for edits by hand lets it through
  // and the rule for leftover content is what gets tested.
  removal = adapter->adapter_removal_changes(context(lib::SavedMissing{}, edited));
  ASSERT_TRUE(removal);
  ASSERT_EQ(removal->size(), 1u);
  const auto& state = std::get<lib::SavedRegular>((*removal)[0].state);
  EXPECT_EQ(state.content_hex,
            lib::to_hex("[global_config]\n[keybindings]\n  new_tab = <Ctrl>t\n[profiles]\n  [[default]]\n[layouts]\n"
                        "  [[default]]\n    [[[window0]]]\n      type = Window\n      parent = \"\"\n    [[[child1]]]\n"
                        "      type = Terminal\n      parent = window0\n[plugins]\n"));
}

TEST_F(TerminatorAdapterTest, TurningOffRestoresRecordedValuesAndRefusesHandEdits) {
  const std::string original =
      "[global_config]\n  borderless = False\n[profiles]\n  [[default]]\n    font = Sans 9\n    scrollback_lines = 10\n";
  write_text(config, original);
  // Merged from the original on disk, so the scrollback line is in it as well. Nothing has been
  // written yet.
  const auto applied = *generated(dracula_request());
  // The font line keeps its own indentation (as if it had been written with six spaces).
  std::string current = applied;
  // Exactly the ten characters "    font =" are exchanged, and the value behind them stays.
  current.replace(current.find("    font ="), 10, "      font =");
  write_text(config, current);
  auto removal = adapter->adapter_removal_changes(context(regular(original), current));
  ASSERT_TRUE(removal) << removal.error().text();
  ASSERT_EQ(removal->size(), 1u);
  // The font gets its recorded value back but keeps the six spaces, and the border returns to
  // False. Managed keys that the original did not have disappear, while the scrollback line is not
  // touched.
  EXPECT_EQ(std::get<lib::SavedRegular>((*removal)[0].state).content_hex,
            lib::to_hex("[global_config]\n  borderless = False\n[profiles]\n  [[default]]\n      font = Sans 9\n"
                        "    scrollback_lines = 10\n"));

  // Changed since the last apply, or no original record: refused, unless lenient.
  for (const auto& original_state : {std::optional<lib::SavedFileState>(regular(original)), std::optional<lib::SavedFileState>()}) {
    // "something else" differs from the file, so both rounds count as edited by hand.
    auto refused = adapter->adapter_removal_changes(context(original_state, "something else"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "The Terminator file was changed after Zarnwick. Take that state into the draft first or restore the "
              "original state.");
    // Lenient turns the refusal into an empty plan. It does not overwrite the edited file.
    auto lenient = adapter->adapter_removal_changes(context(original_state, "something else", true));
    ASSERT_TRUE(lenient);
    EXPECT_TRUE(lenient->empty());
  }

  // A recorded link, and a recorded file whose content is not text, plan nothing / clear the keys.
  EXPECT_TRUE(adapter->adapter_removal_changes(context(lib::SavedSymlink{"h", "2f"}, current))->empty());
  // "zz" is not hex, so there are no recorded values to restore. All managed keys and the border
  // line are taken out, and the file stays because the scrollback line is more than a skeleton.
  auto not_text = adapter->adapter_removal_changes(context(lib::SavedRegular{"h", 0644, "zz"}, current));
  ASSERT_TRUE(not_text);
  ASSERT_EQ(not_text->size(), 1u);
  EXPECT_EQ(std::get<lib::SavedRegular>((*not_text)[0].state).content_hex,
            lib::to_hex("[global_config]\n[profiles]\n  [[default]]\n    scrollback_lines = 10\n"));
}

TEST_F(TerminatorAdapterTest, TurningOffWithoutAFileOrWithAFailingQuery) {
  auto ctx = context(lib::SavedMissing{}, "");
  // Without a file there is nothing to turn off, which is a success with an empty plan and not an
  // error.
  EXPECT_TRUE(adapter->adapter_removal_changes(ctx)->empty());

  write_text(config, "[profiles]\n");
  // The question whether the file was changed now fails itself. Its error has to arrive unaltered:
  // neither a "yes" nor the message about a changed file may take its place.
  ctx.unchanged_since_apply = [](const Path&) -> Result<bool> {
    return std::unexpected(lib::AppError::validation_failed("cannot read"));
  };
  auto failed = adapter->adapter_removal_changes(ctx);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "cannot read");
}

TEST_F(TerminatorAdapterTest, PathsAndPreview) {
  EXPECT_EQ(adapter->adapter_id(), "terminator");
  EXPECT_EQ(adapter->adapter_config_paths(), IntegrationTarget(StructuredMerge{config}));
  EXPECT_EQ(adapter->adapter_files(), std::vector<Path>{config});
  // The launch argument joins the given folder with the file name of the preview, so the two have
  // to stay in step.
  EXPECT_EQ(adapter->adapter_preview_launch("/tmp/p"),
            (PreviewLaunch{"terminator.conf", {"--config=/tmp/p/terminator.conf"}}));
  // The test has not created the folder, so the write has to do that first.
  ASSERT_TRUE(adapter->adapter_write_managed_file("[profiles]\n"));
  EXPECT_EQ(test::read_file(config), "[profiles]\n");
}

}  // namespace
}  // namespace zarnwick::adapters::terminator
