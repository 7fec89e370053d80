// Turning the aliases that force fastfetch's logo into comments through the transaction engine,
// and both override commands through the dispatcher.
#include "backup/logo_override.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "adapters/fastfetch/override_check/override_check.hpp"
#include "adapters/registry/registry.hpp"
#include "backup/capture.hpp"
#include "backup/original_state.hpp"
#include "backup/snapshots.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "lib/local_time.hpp"
#include "lib/paths.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {
namespace fs = std::filesystem;
using Language = test::LanguageScope;

// ---- turning aliases off ------------------------------------------------------------------

std::string disabled(std::string_view indent, std::string_view rest) {
  // The mark goes after the indentation and before the command, so "    alias x" becomes four
  // spaces, the mark, then "alias x". Whatever line ending rest carries stays at its end.
  return std::string(indent) + std::string(adapters::fastfetch::kOverrideDisabledMark) + std::string(rest);
}

// Fixture that holds, per shell, the start file as it is before the change (the _old texts) and as
// it must be afterwards (the _new texts). SetUp stores the old ones. Tests reach the code either
// directly through disable() or by command name through call(), and compare whole files, so a
// changed byte elsewhere also shows.
class DisableOverrides : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The Bash file begins with the installed skeleton, whose length depends on the machine, so
    // Bash line numbers in the tests are relative to skel_lines.
    skel = test::read_file(test::installed_sample("/etc/skel/.bashrc", "bash"));
    // Lines that stay as they are: unquoted & ; | after the alias, a line continuation.
    const std::string kept =
        "alias fastfetch='fastfetch --logo arch' && echo hi\n"
        "alias fastfetch='fastfetch --logo arch'; echo\n"
        "alias fastfetch='fastfetch --logo arch' | cat\n"
        "alias fastfetch='fastfetch --logo arch' \\\n  && true\n"
        "fastfetch() { command fastfetch --logo arch; }\n"
        "fastfetch --logo arch\n";
    // With b = skel_lines, the alias ll is line b+1, the two aliases to be turned off are b+2 and
    // b+3, and the lines in kept run from b+4 to b+10. Inserting or removing a line here shifts
    // the numbers that the dispatcher tests expect.
    bash_old = skel + "alias ll='ls -l'\n" + "alias fastfetch='fastfetch --logo arch'\n" +
               "    alias fastfetch=\"fastfetch -l debian\"   # indented\n" + kept;
    // Counts line feeds, so the first text after the skeleton stands on line skel_lines + 1 when
    // lines are counted from 1.
    skel_lines = static_cast<std::size_t>(std::count(skel.begin(), skel.end(), '\n'));
    bash_new = skel + "alias ll='ls -l'\n" + disabled("", "alias fastfetch='fastfetch --logo arch'\n") +
               disabled("    ", "alias fastfetch=\"fastfetch -l debian\"   # indented\n") + kept;
    zsh_old = "# zsh\r\nalias fastfetch='fastfetch --logo arch'\r\nbindkey -e\r\nabbr fastfetch\r\nalias fastfetch='fastfetch -l x'";
    zsh_new = "# zsh\r\n" + disabled("", "alias fastfetch='fastfetch --logo arch'\r\n") + "bindkey -e\r\nabbr fastfetch\r\n" +
              disabled("", "alias fastfetch='fastfetch -l x'");
    fish_old = "if status is-interactive\n\tabbr -a fastfetch fastfetch -l arch\nend\nfunction fastfetch\n  command fastfetch --logo x $argv\nend\n";
    fish_new = "if status is-interactive\n" + disabled("\t", "abbr -a fastfetch fastfetch -l arch\n") +
               "end\nfunction fastfetch\n  command fastfetch --logo x $argv\nend\n";
    // Writing comes first because chmod needs the file to exist. The mode 0600 is looked at again
    // after the change, to show that the rewritten file keeps its permissions.
    write_all();
    ::chmod(bashrc().c_str(), 0600);
  }

  void write_all() {
    home.write(".bashrc", bash_old);
    home.write(".zshrc", zsh_old);
    home.write(".config/fish/config.fish", fish_old);
  }
  Path bashrc() const { return home.home() / ".bashrc"; }
  Path zshrc() const { return home.home() / ".zshrc"; }
  Path fish() const { return home.config() / "fish/config.fish"; }

  OverrideStateFolders folders() const {
    return {lib::ist_state_dir().value(), lib::snapshots_dir().value(), lib::journal_dir().value()};
  }
  // Captures the original state first unless a test does without it.
  void capture_original() {
    // A state that already exists is kept, so a test may call disable() several times and still
    // capture once.
    if (!with_original || backup::ist_state_present(lib::ist_state_dir().value())) return;
    system::SystemInfo shells;
    // The shells are entered by hand instead of being detected, so the capture covers the same
    // three on each machine.
    for (const char* shell : {"bash", "zsh", "fish"}) shells.shells.push_back({shell, shell, std::nullopt, std::nullopt, true});
    auto captured = backup::capture_original_state(backup::default_capture_context().value(), shells,
                                                   adapters::registry::build_adapter_registry(), lib::local_now());
    // A failed ASSERT in a helper leaves just the helper; the calling test goes on. The second
    // check is needed because a successful result is a variant and may hold something other than
    // Captured.
    ASSERT_TRUE(captured) << lib::describe_app_error(captured.error());
    ASSERT_TRUE(std::holds_alternative<backup::Captured>(*captured));
  }
  lib::Result<OverrideDisableResult> disable(bool confirmed = true) {
    // An unconfirmed call skips the capture, so a test that looks for leftover folders afterwards
    // sees what the refused call itself did.
    if (confirmed) capture_original();
    const auto registry = adapters::registry::build_adapter_registry();
    return disable_logo_override_aliases(registry.shells, home.home(), folders(), confirmed);
  }
  void expect_untouched() {
    EXPECT_EQ(test::read_file(bashrc()), bash_old);
    EXPECT_EQ(test::read_file(zshrc()), zsh_old);
    EXPECT_EQ(test::read_file(fish()), fish_old);
  }

  test::TempHome home;
  std::string skel, bash_old, bash_new, zsh_old, zsh_new, fish_old, fish_new;
  std::size_t skel_lines = 0;
  // Set to false by a test that needs the refusal for a missing original state; capture_original()
  // then does nothing.
  bool with_original = true;
};

TEST_F(DisableOverrides, DisableThroughTheDispatcher) {
  using commands::Json;
  const Json confirmed{{"confirmed", true}};
  // Without an original state nothing is read, locked or written.
  with_original = false;
  // The kind is the same in both languages and just the message changes, so callers can decide by
  // kind.
  for (bool english : {true, false}) {
    Language lang(english);
    auto refused = call("disable_fastfetch_logo_override_cmd", confirmed);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->value,
              (Json{{"kind", "ist_state_missing"},
                    {"message", english ? "The original state is not safely stored: no original state has been captured yet"
                                        : "Der Ursprungszustand ist nicht sicher gespeichert: es wurde noch kein "
                                          "Ursprungszustand erfasst"}}));
  }
  // The lock file lives in the journal folder and the safety snapshot in the other one. Neither
  // folder exists, so the refusal came before both steps.
  EXPECT_FALSE(fs::exists(lib::journal_dir().value()));
  EXPECT_FALSE(fs::exists(lib::snapshots_dir().value()));
  expect_untouched();

  // The flag has to be set before the call, because capture_original() returns at once while it is
  // false.
  with_original = true;
  capture_original();
  // The original state is in place by now, so this refusal can come from nothing but the missing
  // confirmation.
  auto unconfirmed = call("disable_fastfetch_logo_override_cmd", Json{{"confirmed", false}});
  EXPECT_FALSE(unconfirmed->ok);
  EXPECT_EQ(unconfirmed->value.value("kind", ""), "validation_failed");
  expect_untouched();

  auto answer = call("disable_fastfetch_logo_override_cmd", confirmed);
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  EXPECT_EQ(test::read_file(bashrc()), bash_new);
  const std::size_t b = skel_lines;
  // The id differs from run to run, so it is taken from the answer and put into the expected
  // value. The type is asserted first because get<std::string>() throws on null.
  ASSERT_TRUE(answer->value["snapshot_id"].is_string()) << answer->value.dump();
  const std::string id = answer->value["snapshot_id"].get<std::string>();
  // Files come in the order fish, Bash, zsh, with line numbers counted from 1.
  EXPECT_EQ(answer->value, (Json{{"changed", Json::array({Json{{"file", fish().string()}, {"lines", {2}}},
                                                          Json{{"file", bashrc().string()}, {"lines", {b + 2, b + 3}}},
                                                          Json{{"file", zshrc().string()}, {"lines", {2, 5}}}})},
                                 {"snapshot_id", id}}));
  EXPECT_TRUE(fs::exists(lib::snapshots_dir().value() / (id + ".json"))) << "the safety snapshot is stored under its id";
}

TEST_F(DisableOverrides, DetectThroughTheDispatcher) {
  // No original state is captured in this test: detection answers without one.
  auto answer = call("detect_fastfetch_logo_override_cmd", commands::Json::object());
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  using commands::Json;
  auto finding = [](std::string kind, const Path& file, std::size_t line) {
    return Json{{"kind", kind}, {"start_file", file.string()}, {"line", line}, {"script", nullptr}};
  };
  const std::size_t b = skel_lines;
  // Detection reports more than disabling changes. Lines b+4 to b+7 are aliases followed by &&, ;,
  // | or a continuation: they are found here but left alone by the change, which touches b+2 and
  // b+3. Line b+8 is the second half of the continued line and gives no finding of its own.
  const Json expected = Json::array({
      finding("alias_inline", fish(), 2), finding("function", fish(), 4),
      finding("alias_inline", bashrc(), b + 2), finding("alias_inline", bashrc(), b + 3),
      finding("alias_inline", bashrc(), b + 4), finding("alias_inline", bashrc(), b + 5),
      finding("alias_inline", bashrc(), b + 6), finding("alias_inline", bashrc(), b + 7),
      finding("function", bashrc(), b + 9), finding("direct_call", bashrc(), b + 10),
      finding("alias_inline", zshrc(), 2), finding("alias_inline", zshrc(), 5),
  });
  EXPECT_EQ(answer->value, expected) << answer->value.dump(1);
  // Comparing the dumped text also fixes the order of the members, and that script is written as
  // null instead of being left out.
  EXPECT_EQ(answer->value[0].dump(), R"({"kind":"alias_inline","start_file":")" + fish().string() + R"(","line":2,"script":null})");
}

bool syntax_ok(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST_F(DisableOverrides, CommentsOutOnlyQualifyingAliasLines) {
  // The old texts must pass their shell's syntax check first; otherwise a failure after the change
  // would say nothing about the change.
  for (const auto& [check, file] : {std::pair{"bash -n ", bashrc()}, std::pair{"zsh -n ", zshrc()}, std::pair{"fish --no-execute ", fish()}})
    ASSERT_TRUE(syntax_ok(check + file.string())) << check << file;
  auto done = disable();
  ASSERT_TRUE(done) << lib::describe_app_error(done.error());
  EXPECT_EQ(test::read_file(bashrc()), bash_new);
  EXPECT_EQ(test::read_file(zshrc()), zsh_new) << "CRLF kept, still no final line feed";
  EXPECT_EQ(test::read_file(fish()), fish_new);
  for (const auto& [check, file] : {std::pair{"bash -n ", bashrc()}, std::pair{"zsh -n ", zshrc()}, std::pair{"fish --no-execute ", fish()}})
    EXPECT_TRUE(syntax_ok(check + file.string())) << check << file;
  struct stat st{};
  ASSERT_EQ(::stat(bashrc().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions, which must still be
  // the 0600 from SetUp.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_TRUE(done->snapshot_id);
  const std::size_t b = skel_lines;
  EXPECT_EQ(done->changed, (std::vector<OverrideFileChange>{
                               {fish(), {2}}, {bashrc(), {b + 2, b + 3}}, {zshrc(), {2, 5}}}));
  const auto json = override_disable_result_to_json(*done);
  EXPECT_EQ(json["changed"][1], (platform::json::Json{{"file", bashrc().string()}, {"lines", {b + 2, b + 3}}}));
  EXPECT_EQ(json["snapshot_id"], lib::format_uuid(*done->snapshot_id));

  // Lines that carry the mark no longer qualify, so a second run finds nothing to change and
  // stores no snapshot.
  auto again = disable();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->changed.empty());
  EXPECT_FALSE(again->snapshot_id);
  EXPECT_EQ(override_disable_result_to_json(*again).dump(), R"({"changed":[],"snapshot_id":null})");

  // The safety snapshot gives every byte back.
  auto restored = backup::restore_snapshot(lib::format_uuid(*done->snapshot_id));
  ASSERT_TRUE(restored) << lib::describe_app_error(restored.error());
  expect_untouched();
}

// A start file that is a symbolic link is skipped: the file it points to keeps its text, and the
// link is not replaced by a regular file. The other two files are still changed, hence two
// entries.
TEST_F(DisableOverrides, LinkedStartFileIsLeftAlone) {
  fs::remove(zshrc());
  const Path target = home.write("dotfiles/zshrc", zsh_old);
  fs::create_symlink(target, zshrc());
  auto done = disable();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->changed.size(), 2u);
  EXPECT_EQ(test::read_file(target), zsh_old);
  EXPECT_TRUE(fs::is_symlink(zshrc()));
}

TEST_F(DisableOverrides, Refusals) {
  {
    Language lang(true);
    auto unconfirmed = disable(false);
    ASSERT_FALSE(unconfirmed);
    EXPECT_EQ(unconfirmed.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(unconfirmed.error().text(), "Turning off an alias needs an explicit confirmation.");
  }
  {
    Language lang(false);
    auto unconfirmed = disable(false);
    ASSERT_FALSE(unconfirmed);
    EXPECT_EQ(unconfirmed.error().text(), "Das Abschalten eines Alias braucht eine ausdrückliche Bestätigung.");
  }
  // This check has to stand before the first confirmed call, which creates the journal folder for
  // its lock.
  EXPECT_FALSE(fs::exists(lib::journal_dir().value())) << "not even the lock was taken";
  expect_untouched();

  // Another program changes .bashrc after it was read: nothing is written anywhere.
  set_override_snapshot_observer([this] { home.write(".bashrc", bash_old + "# edited\n"); });
  for (bool english : {true, false}) {
    Language lang(english);
    auto changed = disable();
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind(), lib::AppErrorKind::ValidationFailed);
    EXPECT_EQ(changed.error().text(), english ? bashrc().string() + " changed in the meantime; nothing more was touched"
                                              : bashrc().string() + " wurde inzwischen geändert; es wurde nichts weiter angefasst");
    // Needed for the second round: with the edited text still in place, the observer would write
    // the very same bytes again and there would be no change to notice.
    home.write(".bashrc", bash_old);
  }
  // The observer holds this fixture's address and would edit .bashrc in later calls, so it is
  // removed before the test goes on.
  set_override_snapshot_observer({});
  expect_untouched();
  // The confirmed calls did take the lock, so the folder exists now and holds files; what must be
  // absent is a .json entry.
  for (const auto& e : fs::directory_iterator(lib::journal_dir().value()))
    EXPECT_NE(e.path().extension(), ".json") << "no journal was stored: " << e.path();

  // Last: the holder's own child keeps the lock for the rest of this test.
  const auto snapshots = std::distance(fs::directory_iterator(lib::snapshots_dir().value()), fs::directory_iterator());
  {
    test::FlockHolder other(lib::journal_dir().value() / "transaction.lock");
    auto locked = disable();
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind(), lib::AppErrorKind::ValidationFailed);
  }
  // The count is compared with the one taken before the lock was held, because the earlier refused
  // calls may have left snapshots of their own.
  EXPECT_EQ(std::distance(fs::directory_iterator(lib::snapshots_dir().value()), fs::directory_iterator()), snapshots);
  expect_untouched();
}

}  // namespace
}  // namespace zarnwick::backup
