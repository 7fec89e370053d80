/*
 * Drives the kitty adapter from a request to the bytes it would put on disk. A request is rendered
 * to managed text and wrapped into a plan, managed::resolve_managed_edits turns the plan into
 * desired file states, and some tests write those states and read them back. The files live in a
 * TempHome that the test creates for itself, so kitty.conf has to be written before the step that
 * reads it. The one global touched here is lib::ui_language_english, which one test switches and
 * puts back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "adapters/default_colors.hpp"
#include "adapters/factories.hpp"
#include "adapters/kitty/kitty.hpp"
#include "adapters/managed/edits.hpp"
#include "lib/files.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::kitty {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// Binds the adapter to the kitty folder of the given home. The tests build it before they write
// the files, so nothing about the folder's content may be settled at construction.
std::shared_ptr<const TerminalAdapter> adapter_for(const TempHome& home) {
  return make_kitty_adapter(KittyAdapterData{home.config() / "kitty", std::nullopt});
}

// Fields that fill leaves alone keep their defaults, which is how a test asks for a single section
// of the managed file. The terminal id is set first, so fill gets a request that already belongs
// to kitty.
TerminalApplyRequest request_with(auto&& fill) {
  TerminalApplyRequest r;
  r.terminal_id = "kitty";
  fill(r);
  return r;
}

// Decodes two hex digits to one byte, so "610a" becomes "a" and a line end. A state that means
// deletion holds no SavedRegular, and std::get throws on it; call this for files with content.
std::string content_of(const lib::SavedPath& state) {
  const auto& hex = std::get<lib::SavedRegular>(state.state).content_hex;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(KittyAdapter, ManagedFileForAFullRequestMatchesTheGoldenFile) {
  const auto r = request_with([](auto& r) {
    r.font_family = "Fira Code";
    r.font_size = 11.0f;
    r.line_height_percent = 120;
    r.letter_spacing_px = -1;
    r.cursor_shape = "beam";
    r.cursor_trail = true;
    r.cursor_blink = false;
    r.background_opacity = 0.85f;
    r.background_blur = true;
    r.hide_decorations = true;
    design::model::BackgroundImageModel image;
    image.path = "~/bg.png";
    image.fit = design::model::ImageFit::Tile;
    image.visibility = 0.3f;
    image.tint_gaps = false;
    image.linear = false;
    r.background_image = image;
    r.padding = design::model::WindowPadding{8, 4};
    r.program_version = "0.37.0";  // a kitty that knows every key
    TerminalColors c = adapters::default_dark_terminal_colors();
    c.cursor = ColorRgb{0xff, 0x88, 0x00};
    // The cursor has a colour of its own but no text colour, so the golden text also covers an
    // unset optional inside a colour set that is present.
    c.cursor_text.reset();
    // The three channels differ by one and neighbouring colours by 16, so a swapped channel or
    // index changes the text. The last colour is 240, 241, 242, which still fits a byte.
    for (int i = 0; i < 16; ++i)
      c.ansi[i] = ColorRgb{static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(i * 16 + 1),
                           static_cast<std::uint8_t>(i * 16 + 2)};
    r.colors = c;
  });
  // The second argument is the finished shell_integration value, given by hand here. In
  // adapter_generate it is derived from the user's kitty.conf.
  EXPECT_EQ(kitty_managed_text(r, "enabled no-cursor"),
            test::read_file(test::source_dir() / "tests/adapters/kitty/golden/full_request.conf"));

  // Settings missing from the request must leave no key behind, or the managed file would override
  // what the user set in kitty.conf. The "x" merely fills the shell integration argument.
  const auto colours_only = kitty_managed_text(request_with([](auto& r) { r.colors = adapters::default_dark_terminal_colors(); }), "x");
  EXPECT_EQ(colours_only.find("font_"), std::string::npos);
  EXPECT_EQ(colours_only.find("cursor_shape"), std::string::npos);
  // One line end and two empty lines separate the fixed head from the colours, so a skipped
  // section leaves neither a heading nor extra blank lines between them.
  EXPECT_NE(colours_only.find("initial_window_height 32c\n\n\n# Colors\n"), std::string::npos);
  // An image section without a path writes nothing of it.
  const auto pathless = kitty_managed_text(request_with([](auto& r) { r.background_image.emplace(); }), "x");
  EXPECT_EQ(pathless.find("background_image"), std::string::npos);
}

// single_window_padding_width came with kitty 0.27; older ones warn about it at every start. An
// unknown version gets only window_padding_width (-1 is kitty's default for the other key).
TEST(KittyAdapter, PaddingKeysFollowTheInstalledVersion) {
  // Versions compare number by number, not as text: 0.9 is older than 0.27 although "9" sorts
  // after "2", and 1.0 is newer although its minor number is 0. A leading v is accepted, and a
  // text without numbers counts like no version.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false}, {"0.26.5", false}, {"0.27.0", true}, {"0.35.2", true},
      {"1.0", true},         {"0.9", false},     {"unknown", false}, {"v0.28", true},
  };
  for (const auto& [version, single_key] : cases) {
    const auto text = kitty_managed_text(request_with([&](auto& r) {
                                           r.padding = design::model::WindowPadding{8, 4};
                                           r.program_version = version;
                                         }),
                                         "x");
    const std::string label = version.value_or("(none)");
    EXPECT_EQ(text.find("single_window_padding_width") != std::string::npos, single_key) << label;
    // The model holds horizontal padding first and kitty wants vertical first, so {8, 4} is
    // written as "4 8". The longer key ends in the same word, so the values have to be part of the
    // search text.
    EXPECT_NE(text.find("window_padding_width 4 8\n"), std::string::npos) << label;
  }
}

// The value is the user's last shell_integration setting plus no-cursor, which keeps kitty's shell
// integration from changing the cursor shape at the prompt. A lone "disabled" stays as it is, and
// a no-cursor already present is not doubled.
TEST(KittyAdapter, ShellIntegrationValue) {
  // Whitespace between words collapses to single spaces, and the key counts only as the first word
  // of a line. Tab and form feed separate words, while a vertical tab does not end a line:
  // "font_size 10\vshell_integration x" is one font_size line and sets nothing here.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "no-cursor"},
      {"font_size 10\n", "no-cursor"},
      {"shell_integration enabled\n", "enabled no-cursor"},
      {"shell_integration no-title\n  shell_integration   enabled  no-cursor\n", "enabled no-cursor"},
      {"shell_integration disabled\n# shell_integration enabled\n", "disabled"},
      {"shell_integration\n", "no-cursor"},
      // The key elsewhere in a line, as part of a longer word, twice in one line, last line unended.
      {"font_family shell_integration\nshell_integration_extra x\nshell_integration enabled", "enabled no-cursor"},
      {"shell_integration enabled\n  # shell_integration disabled\nshell_integration shell_integration\n",
       "shell_integration no-cursor"},
      {"\xC2\xA0shell_integration no-title\r\nfont_size 10\r\n", "no-title no-cursor"},
      // A byte order mark belongs to the first word of the first line; includes are not looked into.
      {"\xEF\xBB\xBFshell_integration no-title\n", "no-cursor"},
      {"\xEF\xBB\xBF\nshell_integration no-title\n", "no-title no-cursor"},
      {"shell_integration no-title\ninclude more.conf\ninclude zarnwick.conf\n", "no-title no-cursor"},
      {"font_size 10\vshell_integration x\nshell_integration\tenabled\fno-title\n", "enabled no-title no-cursor"},
  };
  for (const auto& [text, expected] : cases) {
    TempHome home;
    if (text) home.write(".config/kitty/kitty.conf", *text);
    // Both included files say "disabled", so following either include would turn the expected
    // "no-title no-cursor" into "disabled". zarnwick.conf also gives the reader something to read
    // in the case without a kitty.conf.
    home.write(".config/kitty/more.conf", "shell_integration disabled\n");
    home.write(".config/kitty/zarnwick.conf", "shell_integration disabled\n");
    EXPECT_EQ(kitty_shell_integration_value(home.config() / "kitty/kitty.conf"), expected) << text.value_or("(none)");
    // The render's way: the value comes with what the reader read, the managed file holds it.
    const auto adapter = adapter_for(home);
    auto read = adapter->adapter_read_current();
    ASSERT_TRUE(read && *read);
    // The reader reports a value as soon as kitty.conf exists, even when the file has no
    // shell_integration line. Absence therefore means that there was no file.
    EXPECT_EQ((*read)->shell_integration.has_value(), text.has_value());
    auto request = **read;
    request.cursor_shape = "block";
    auto plan = adapter->adapter_generate(request);
    ASSERT_TRUE(plan) << plan.error().text();
    // The line end closes the search text, so a value with further words after the expected ones
    // does not pass.
    EXPECT_NE(std::get<managed::IncludeManaged>(plan->files[0].desired).content.find("shell_integration " + expected + "\n"),
              std::string::npos)
        << text.value_or("(none)");
  }
}

// What the reader hands on is the value of the kitty.conf it read: a kitty.conf changed after the
// read is read again at the next render, and a request read from another folder brings nothing.
TEST(KittyAdapter, ShellIntegrationFollowsTheFileEachRenderReads) {
  TempHome home;
  const auto adapter = adapter_for(home);
  const auto conf = home.write(".config/kitty/kitty.conf", "shell_integration enabled\n");
  // Takes the request by value, so the cursor change stays out of the read result. Returns the
  // managed shell_integration line without its line end; a failed plan yields a text that matches
  // no expectation.
  const auto written = [&](TerminalApplyRequest request) {
    request.cursor_shape = "beam";
    auto plan = adapter->adapter_generate(request);
    if (!plan) return std::string("(failed)");
    const auto& content = std::get<managed::IncludeManaged>(plan->files[0].desired).content;
    const auto at = content.find("shell_integration ");
    return content.substr(at, content.find('\n', at) - at);
  };
  auto first = adapter->adapter_read_current();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(written(**first), "shell_integration enabled no-cursor");
  // The temporary stream closes at the end of the statement, so the new bytes are on disk before
  // the next read.
  std::ofstream(conf, std::ios::trunc) << "shell_integration disabled\n";
  auto second = adapter->adapter_read_current();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(written(**second), "shell_integration disabled");

  TempHome elsewhere;
  elsewhere.write(".config/kitty/kitty.conf", "shell_integration no-title\n");
  auto foreign = adapter_for(elsewhere)->adapter_read_current();
  ASSERT_TRUE(foreign && *foreign);
  // The foreign value would have given "no-title no-cursor". The adapter writes "disabled"
  // instead, the value of the kitty.conf in its own folder.
  EXPECT_EQ(written(**foreign), "shell_integration disabled");
}

TEST(KittyAdapter, HookAddedOnceAndSecondApplyIdentical) {
  TempHome home;
  const auto adapter = adapter_for(home);
  const auto conf = home.write(".config/kitty/kitty.conf", "font_size 10\nshell_integration enabled\n");
  const auto request = request_with([](auto& r) {
    r.font_size = 12.5f;
    r.cursor_shape = "block";
  });
  auto plan = adapter->adapter_generate(request);
  ASSERT_TRUE(plan) << plan.error().text();
  // kitty reloads its configuration on SIGUSR1, so running windows take the new values without a
  // restart.
  EXPECT_EQ(plan->reload, ReloadAction(ReloadSignal{"kitty", SIGUSR1}));
  ASSERT_EQ(plan->files.size(), 1u);
  const auto& edit = std::get<managed::IncludeManaged>(plan->files[0].desired);
  EXPECT_EQ(edit.hook_line, "include zarnwick.conf");
  EXPECT_NE(edit.content.find("shell_integration enabled no-cursor\n"), std::string::npos);

  // One planned file resolves to two states: the managed file first, then kitty.conf with the hook
  // as its last line. The indexes below rely on that order.
  auto states = managed::resolve_managed_edits({*plan});
  ASSERT_TRUE(states) << states.error().text();
  ASSERT_EQ(states->size(), 2u);
  EXPECT_EQ((*states)[0].path, home.config() / "kitty/zarnwick.conf");
  EXPECT_EQ(content_of((*states)[1]), "font_size 10\nshell_integration enabled\ninclude zarnwick.conf\n");

  // Write what was planned, plan again: the same states, kitty.conf untouched.
  std::ofstream(conf, std::ios::trunc) << content_of((*states)[1]);
  ASSERT_TRUE(adapter->adapter_write_managed_file(content_of((*states)[0])));
  auto again = adapter->adapter_generate(request);
  ASSERT_TRUE(again);
  // The plan must not depend on whether the hook or zarnwick.conf is already there; the hook line
  // is added during resolving, and only when kitty.conf lacks it.
  EXPECT_EQ(*again, *plan);
  auto states_again = managed::resolve_managed_edits({*again});
  ASSERT_TRUE(states_again);
  // The direct write gave zarnwick.conf the mode the plan names, so the second plan is identical.
  ASSERT_EQ(states_again->size(), 2u);
  EXPECT_EQ(*states_again, *states);

  // Read back through the hook: the managed values win, the hook is not in the unmanaged text.
  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  // kitty.conf still says 10, but the managed 12.5 wins. Its font_size line was taken over and so
  // is gone from the unmanaged text, while shell_integration is read and also kept there.
  EXPECT_EQ((*read)->font_size, 12.5f);
  EXPECT_EQ((*read)->unmanaged_text, "shell_integration enabled");
}

TEST(KittyAdapter, StowStyleLinkedKittyConfIsRefused) {
  TempHome home;
  const auto dotfiles = home.write("dotfiles/kitty/kitty.conf", "font_size 10\n");
  fs::create_directories(home.config() / "kitty");
  fs::create_symlink(dotfiles, home.config() / "kitty/kitty.conf");
  // Planning succeeds, because the link is noticed only when the edits are resolved. Replacing the
  // link with a plain file would cut kitty.conf off from the dotfiles folder.
  auto plan = adapter_for(home)->adapter_generate(request_with([](auto& r) { r.font_size = 12.0f; }));
  ASSERT_TRUE(plan);
  auto states = managed::resolve_managed_edits({*plan});
  ASSERT_FALSE(states);
  EXPECT_EQ(states.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_EQ(states.error().text(), (home.config() / "kitty/kitty.conf").string() +
                                       " is a symbolic link; the plan must name the file behind it "
                                       "(apply::plan::resolve_link_targets)");
  EXPECT_EQ(test::read_file(dotfiles), "font_size 10\n");
}

TEST(KittyAdapter, RefusalsAndIdentity) {
  TempHome home;
  const auto adapter = adapter_for(home);
  auto shader = adapter->adapter_generate(request_with([](auto& r) { r.custom_shaders = "x.glsl"; }));
  ASSERT_FALSE(shader);
  EXPECT_EQ(shader.error().text(), "Prüfung der Kitty-Konfiguration fehlgeschlagen: Eigene Kitty-Shader bindet Zarnwick noch nicht ein");
  lib::ui_language_english = true;
  shader = adapter->adapter_generate(request_with([](auto& r) { r.custom_shaders = "x.glsl"; }));
  // Put back at once, since other tests here expect German texts. The message is compared after
  // the switch back, so its language must be settled when the error is made.
  lib::ui_language_english = false;
  EXPECT_EQ(shader.error().text(), "Kitty configuration validation failed: Zarnwick does not integrate custom Kitty shaders yet");
  // A relative folder is refused when a plan is asked for, not when the adapter is built, and
  // counts as an internal error because no user setting leads to it here.
  auto relative = make_kitty_adapter(KittyAdapterData{"kitty", std::nullopt})->adapter_generate(request_with([](auto&) {}));
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().kind(), lib::AppErrorKind::Internal);

  EXPECT_EQ(adapter->adapter_id(), "kitty");
  EXPECT_EQ(adapter->adapter_display_name(), "Kitty");
  const auto folder = home.config() / "kitty";
  EXPECT_EQ(adapter->adapter_config_paths(),
            IntegrationTarget(IncludeDirective{folder / "kitty.conf", "include zarnwick.conf", folder / "zarnwick.conf"}));
  EXPECT_EQ(adapter->adapter_files(), (std::vector<fs::path>{folder / "kitty.conf", folder / "zarnwick.conf"}));
  EXPECT_EQ(adapter->adapter_preview_launch("/tmp/p"), (PreviewLaunch{"kitty.conf", {"--config", "/tmp/p/kitty.conf"}}));
}

TEST(KittyAdapter, SettingsSummary) {
  EXPECT_EQ(kitty_settings_summary("font_size 11\n", "font_size 12\n"),
            (std::vector<std::string>{"Schriftgröße: 11 → 12"}));
  // A setting is listed when both texts have it and the values differ. The commented font_size
  // does not count as an old value, and "A  B" equals "A B" once the spaces collapse, so only the
  // background remains.
  EXPECT_EQ(kitty_settings_summary("# font_size 11\nbackground   #000000\nfont_family A  B\n",
                                   "font_size 12\nbackground #111111\nfont_family A B\n"),
            (std::vector<std::string>{"Hintergrund: #000000 → #111111"}));
}

TEST(KittyAdapter, RemovalTakesBothHooksOutAndCleanupDeletesManagedFiles) {
  TempHome home;
  const auto adapter = adapter_for(home);
  // One hook is indented and the other names a second file, so removal has to recognise both by
  // meaning, and the lines around them must survive unchanged.
  const auto conf = home.write(".config/kitty/kitty.conf", "a 1\n  include zarnwick.conf\nb 2\ninclude mirevane.conf\n");
  fs::permissions(conf, fs::perms(0600));
  home.write(".config/kitty/zarnwick.conf", "x\n");
  RemovalContext off;
  auto changes = adapter->adapter_removal_changes(off);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ(content_of((*changes)[0]), "a 1\nb 2\n");
  // The rewritten kitty.conf keeps the mode it had; a default mode could open a private file to
  // other users.
  EXPECT_EQ(std::get<lib::SavedRegular>((*changes)[0].state).mode, 0600u);

  RemovalContext cleanup{.remove_managed_files = true, .lenient = true};
  changes = adapter->adapter_removal_changes(cleanup);
  ASSERT_TRUE(changes);
  // The first call only described its changes and kitty.conf on disk still holds the hooks, so its
  // edit appears again, followed by the deletion of the managed file.
  ASSERT_EQ(changes->size(), 2u);
  EXPECT_EQ((*changes)[1], (lib::SavedPath{home.config() / "kitty/zarnwick.conf", lib::SavedMissing{}}));

  home.write(".config/kitty/kitty.conf", "a 1\n");
  changes = adapter->adapter_removal_changes(off);
  ASSERT_TRUE(changes);
  // Without a hook kitty.conf needs no edit, and zarnwick.conf, though still there, is left alone
  // unless the context asks for its removal.
  EXPECT_TRUE(changes->empty());
}

}  // namespace
}  // namespace zarnwick::adapters::kitty
