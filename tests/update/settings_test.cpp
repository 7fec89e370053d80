// The update settings document: defaults, its exact file form, the reading and saving rules,
// the two page commands and a writer killed in the middle of saving.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "update/settings.hpp"

namespace zarnwick::update {
namespace {
namespace fs = std::filesystem;
using commands::test::CommandTest;
using ::testing::HasSubstr;

// Runs the commands against a temporary home. file() and write_file() have to name the same
// document, because tests write it through one and inspect it through the other.
class UpdateSettings : public CommandTest {
 protected:
  fs::path file() const { return home_.data() / "zarnwick/update_settings.json"; }
  void write_file(const std::string& text) { home_.write(".local/share/zarnwick/update_settings.json", text); }
  test::TempHome home_;
};

TEST_F(UpdateSettings, MissingFileGivesTheDefaultsAndCreatesNothing) {
  auto answer = call("get_update_settings_cmd", Json::object());
  ASSERT_TRUE(answer->ok) << answer->value.dump();
  EXPECT_EQ(platform::json::write_compact(answer->value),
            R"({"channel":"stable","auto_check_enabled":false,"ignored_versions":[]})");
  // Reading must stay free of side effects: the defaults are answered, not stored.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(UpdateSettings, SavedFileHasItsKeysInOrderAndNoFinalLineFeed) {
  // Direct calls of save_update_settings in these tests are made with this lock held; tests that
  // save through the command do not take it.
  std::lock_guard guard(update_settings_lock());
  ASSERT_TRUE(save_update_settings(UpdateSettingsDto{}).has_value());
  // Optional fields without a value are left out entirely, while an empty list is still written.
  EXPECT_EQ(test::read_file(file()),
            "{\n  \"channel\": \"stable\",\n  \"auto_check_enabled\": false,\n  \"ignored_versions\": []\n}");

  // Fills every field, so the text below fixes the place of the optional keys too. The time keeps
  // its fraction and " 1.7.0 " its spaces, which shows that saving does not normalise values.
  UpdateSettingsDto full{UpdateChannel::Beta, true, "2027-01-02T10:00:00.5+00:00", {"1.6.0", " 1.7.0 "}, "/srv/m.json"};
  ASSERT_TRUE(save_update_settings(full).has_value());
  EXPECT_EQ(test::read_file(file()),
            "{\n  \"channel\": \"beta\",\n  \"auto_check_enabled\": true,\n"
            "  \"last_checked_at\": \"2027-01-02T10:00:00.5+00:00\",\n"
            "  \"ignored_versions\": [\n    \"1.6.0\",\n    \" 1.7.0 \"\n  ],\n"
            "  \"custom_manifest_path\": \"/srv/m.json\"\n}");
  EXPECT_EQ(load_update_settings(), full);
}

TEST_F(UpdateSettings, ReadingRules) {
  struct Case {
    std::string text;
    std::optional<std::string> error;  // the English display text
  };
  // Builds "1.0.0" to "1.99.0", with a comma before each entry but the first. A hundred entries
  // are more than the 64 that saving allows, yet the document must load: that limit is applied on
  // saving only.
  const std::string hundred = [] {
    std::string list;
    for (int i = 0; i < 100; ++i) list += fmt::format("{}\"1.{}.0\"", i ? "," : "", i);
    return list;
  }();
  // The column is where the parser stood when it noticed the error. A missing field shows only at
  // the closing brace, which is character 28 of the first text; a duplicate key is noticed at the
  // closing quote of its second occurrence, character 31; trailing text at its first character
  // that is not a space, 23.
  const Case cases[] = {
      {R"({"auto_check_enabled": true})", "Serialisation error: missing field `channel` at line 1 column 28"},
      {R"({"channel": "stable", "channel": "beta"})", "Serialisation error: duplicate field `channel` at line 1 column 31"},
      {R"({"channel": "nightly"})", "Serialisation error: unknown variant `nightly`, expected `stable` or `beta` at line 1 column 21"},
      {R"({"channel": "beta", "colour": 5, "auto_check_enabled": true})", std::nullopt},
      {"{\"channel\": \"stable\", \"ignored_versions\": [" + hundred + "]}", std::nullopt},
      {R"({"channel": "stable"} x)", "Serialisation error: trailing characters at line 1 column 23"},
      {"not json", "Serialisation error: expected ident at line 1 column 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(c.text);
    auto loaded = load_update_settings();
    if (c.error) {
      ASSERT_FALSE(loaded.has_value());
      EXPECT_EQ(lib::describe_app_error(loaded.error()), *c.error);
    } else {
      ASSERT_TRUE(loaded.has_value()) << lib::describe_app_error(loaded.error());
    }
  }
  write_file(R"({"channel": "beta", "colour": 5, "auto_check_enabled": true})");
  auto loaded = load_update_settings();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->channel, UpdateChannel::Beta);
  EXPECT_TRUE(loaded->auto_check_enabled);
  // Only channel is required; the other fields fall back to their defaults when absent.
  EXPECT_TRUE(loaded->ignored_versions.empty());
  EXPECT_FALSE(loaded->last_checked_at || loaded->custom_manifest_path);

  // The unknown key is gone after the next save; a stored document without channel is refused
  // by the command in its CommandError form.
  auto saved = call("save_update_settings_cmd", Json{{"settings", update_settings_to_json(*loaded)}});
  ASSERT_TRUE(saved->ok);
  EXPECT_EQ(test::read_file(file()).find("colour"), std::string::npos);
  write_file(R"({"auto_check_enabled": true})");
  // The command's message depends on the current language, so English is fixed before the text is
  // compared.
  test::LanguageScope english(true);
  auto refused = call("get_update_settings_cmd", Json::object());
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(refused->value, (Json{{"kind", "serialization"},
                                  {"message", "Serialisation error: missing field `channel` at line 1 column 28"}}));
}

TEST_F(UpdateSettings, SavingRulesRefuseInOrderAndWriteNothing) {
  struct Case {
    std::vector<std::string> ignored;
    std::optional<std::string> manifest;
    std::optional<std::string> english, german;  // nullopt: accepted
  };
  const std::string absolute = "the update manifest path must be an absolute path";
  const std::string absolute_de = "der Pfad zum Update-Manifest muss absolut sein";
  // The second row breaks three rules at once (65 entries, each a bare line feed, and a relative
  // path) and must report the count, which fixes the order of the checks. The path limit is 4096
  // bytes: "/" with 4095 letters passes, with 4096 it is refused. A control character in the path
  // gives the same message as a relative one, while a manifest that does not exist is accepted.
  const Case cases[] = {
      {std::vector<std::string>(64, "1.6.0"), std::nullopt, std::nullopt, std::nullopt},
      {std::vector<std::string>(65, "\n"), "relative", "too many ignored versions (at most 64)",
       "zu viele ignorierte Versionen (höchstens 64)"},
      {{std::string(32, '9')}, std::nullopt, std::nullopt, std::nullopt},
      {{"1.0", std::string(33, '9')}, std::nullopt, "invalid ignored version '" + std::string(33, '9') + "'",
       "ungültige ignorierte Version „" + std::string(33, '9') + "“"},
      {{"   "}, std::nullopt, "invalid ignored version '   '", "ungültige ignorierte Version „   “"},
      {{"1.6.0\n"}, std::nullopt, "invalid ignored version '1.6.0\\n'", "ungültige ignorierte Version „1.6.0\\n“"},
      {{"a'\"\\\t\r\x7f\u200b"}, std::nullopt, "invalid ignored version 'a\\'\\\"\\\\\\t\\r\\u{7f}\\u{200b}'", std::nullopt},
      {{"\u00e4\u0085"}, std::nullopt, "invalid ignored version '\u00e4\\u{85}'", std::nullopt},
      {{" 1.6.0 "}, std::nullopt, std::nullopt, std::nullopt},
      {{"\u00e4" + std::string(31, 'x')}, std::nullopt, std::nullopt, std::nullopt},  // 32 characters, 33 bytes
      {{}, "manifest.json", absolute, absolute_de},
      {{}, "", absolute, absolute_de},
      {{}, "/" + std::string(4096, 'm'), absolute, absolute_de},
      {{}, "/tmp/a\tb", absolute, absolute_de},
      {{}, "/" + std::string(4095, 'm'), std::nullopt, std::nullopt},
      {{}, "/no/such/manifest.json", std::nullopt, std::nullopt},
  };
  // Written on one line, unlike the indented form a save produces, so even a save of equal
  // settings would show up in the byte comparison after a refusal.
  const std::string before = "{\"channel\": \"beta\"}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignored.empty() ? c.manifest.value_or("") : c.ignored.back());
    write_file(before);
    UpdateSettingsDto s;
    s.ignored_versions = c.ignored;
    s.custom_manifest_path = c.manifest;
    // Accepted rows run twice as well, so acceptance cannot depend on the language.
    for (bool english : {true, false}) {
      test::LanguageScope lang(english);
      auto answer = call("save_update_settings_cmd", Json{{"settings", update_settings_to_json(s)}});
      if (!c.english) {
        ASSERT_TRUE(answer->ok) << answer->value.dump();
        EXPECT_EQ(answer->value, update_settings_to_json(s));
        EXPECT_EQ(load_update_settings(), s);  // entries stored untrimmed
        // Puts the old document back for the second language; otherwise the next load could
        // succeed on what the first pass had saved.
        write_file(before);
        continue;
      }
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->value.value("kind", ""), "invalid_input");
      if (english) EXPECT_EQ(answer->value.value("message", ""), "Invalid input: " + *c.english);
      // Rows without a German text check only kind and the untouched file in that language.
      if (!english && c.german) EXPECT_EQ(answer->value.value("message", ""), "Ungültige Eingabe: " + *c.german);
      EXPECT_EQ(test::read_file(file()), before);
    }
  }
}

TEST_F(UpdateSettings, SaveCommandReadsItsArgumentFullyAndKeepsTheFileMode) {
  auto bad = call("save_update_settings_cmd", Json{{"settings", Json{{"auto_check_enabled", true}}}});
  EXPECT_FALSE(bad->ok);
  // An argument that cannot be decoded is answered with a plain string, not with the object of
  // kind and message that a refused value gets.
  EXPECT_EQ(bad->value, Json("invalid args `settings` for command `save_update_settings_cmd`: missing field `channel`"));
  auto mistyped = call("save_update_settings_cmd",
                       Json{{"settings", Json{{"channel", "stable"}, {"ignored_versions", "1.6.0"}}}});
  EXPECT_EQ(mistyped->value, Json("invalid args `settings` for command `save_update_settings_cmd`: "
                                  "invalid type: string \"1.6.0\", expected a sequence"));
  // Both calls failed while decoding, before anything could be saved.
  EXPECT_FALSE(fs::exists(file()));

  write_file("{\"channel\": \"stable\"}");
  ::chmod(file().c_str(), 0640);
  // Explicit nulls count as absent: they are accepted here and missing from the answer below.
  const Json sent = {{"channel", "beta"},       {"auto_check_enabled", true},
                     {"last_checked_at", nullptr}, {"ignored_versions", Json::array({"1.6.0"})},
                     {"custom_manifest_path", nullptr}};
  auto saved = call("save_update_settings_cmd", Json{{"settings", sent}});
  ASSERT_TRUE(saved->ok) << saved->value.dump();
  EXPECT_EQ(platform::json::write_compact(saved->value),
            R"({"channel":"beta","auto_check_enabled":true,"ignored_versions":["1.6.0"]})");
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // A save puts a new file in place by renaming, so the old mode survives only if it is carried
  // over. The mask 07777 removes the file type bits from st_mode and keeps the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  auto got = call("get_update_settings_cmd", Json::object());
  EXPECT_EQ(got->value, saved->value);
}

// A saver killed at random moments never leaves a file that does not load.
TEST_F(UpdateSettings, KilledSaverAlwaysLeavesALoadableFile) {
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 20000);
  for (int round = 0; round < 100; ++round) {
    // The pipe tells the parent when the saver is running. Its number goes to the new program as
    // an argument, which works because descriptors from pipe() stay open across exec.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execl(ZW_SETTINGS_SAVER, ZW_SETTINGS_SAVER, fd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char c;
    // Blocks until the saver sends its byte. The parent has closed its own write end, so a saver
    // that dies early makes read return 0 instead of waiting for ever.
    ASSERT_EQ(::read(fds[0], &c, 1), 1) << "saver ended early in round " << round;
    ::close(fds[0]);
    // A delay of 0 to 20 ms, drawn anew each round, spreads the kills over different moments of
    // the saving.
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Fails if the saver had already exited by itself, as the round would then have interrupted
    // nothing. The kill above would not notice: it also succeeds on a child that has ended but is
    // not yet reaped.
    ASSERT_TRUE(WIFSIGNALED(status)) << "saver failed in round " << round;
    auto loaded = load_update_settings();
    ASSERT_TRUE(loaded.has_value()) << "round " << round << ": " << lib::describe_app_error(loaded.error());
    // The defaults have no manifest path, so a vanished file, which would still load as defaults,
    // is caught here.
    ASSERT_EQ(loaded->custom_manifest_path, "/srv/manifest.json");
  }
}

// The saver killed at each durable step in turn (each write, flush and rename) leaves the old
// document or the new one.
TEST_F(UpdateSettings, SaverKilledAtEachDurableStepLeavesOldOrNew) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  // The two documents differ in channel, automatic check and ignored versions, so a mixture of
  // them equals neither.
  const UpdateSettingsDto old_settings{UpdateChannel::Stable, true, std::nullopt, {"1.0.0"}, std::nullopt};
  const UpdateSettingsDto new_settings{UpdateChannel::Beta, false, std::nullopt, {"1.6.0"}, std::nullopt};
  int kills = 0;
  for (const char* calls : {"write", "fsync", "rename,renameat,renameat2"}) {
    // Kills the saver at its n-th call of the group, then tries the next. If a save made two such
    // calls, n = 1 and n = 2 would kill it, and n = 3 would find no call, let it finish and end
    // the loop.
    for (int n = 1;; ++n) {
      // Stops the loop when the saver keeps failing for some other reason and status never becomes
      // 0.
      ASSERT_LT(n, 20) << calls << " is called more often than expected";
      {
        // Every run starts from the old document, since the run before may already have put the
        // new one in place.
        std::lock_guard guard(update_settings_lock());
        ASSERT_TRUE(save_update_settings(old_settings).has_value());
      }
      // LeakSanitizer cannot run under ptrace.
      const std::string cmd = fmt::format(
          "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace={0} -e inject={0}:signal=KILL:when={1} {2} once "
          ">/dev/null 2>&1",
          calls, n, ZW_SETTINGS_SAVER);
      // strace ends the way its traced program ended, so a killed saver gives a status other than
      // 0.
      const int status = std::system(cmd.c_str());
      auto loaded = load_update_settings();
      ASSERT_TRUE(loaded.has_value()) << calls << " " << n << ": " << lib::describe_app_error(loaded.error());
      if (status == 0) {  // past the last such call: the save went through
        EXPECT_EQ(*loaded, new_settings);
        break;
      }
      ++kills;
      // Either document is right, depending on whether the kill came before or after the rename
      // took effect.
      EXPECT_TRUE(*loaded == old_settings || *loaded == new_settings) << calls << " " << n;
    }
  }
  // Proves that the kills really happened. Without any, each group would end at n = 1 with status
  // 0 and the test would pass without having interrupted a save.
  EXPECT_GE(kills, 4);
}

}  // namespace
}  // namespace zarnwick::update
