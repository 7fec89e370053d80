// Asynchronous commands: concurrent calls, join failures per error form, replies on the
// reply context's thread.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <latch>

#include "call.hpp"
#include "commands/spec.hpp"

namespace zarnwick::commands::test {
namespace {

using ::testing::MatchesRegex;

// Checks how asynchronous commands are answered when they overlap, fail, are cancelled or meet a
// stopped runtime. Work runs on the runtime's threads, while replies wait in a private context
// until the test thread pumps it, so a count of 0 before pumping and the recorded thread
// afterwards show where a reply was delivered. Tests swap the handler in a copied catalogue row,
// cancel the next blocking task, or stop the runtime early.
class Async : public CommandTest {};

// A stand-in work that only finishes once two calls are inside it at the same time.
std::latch* both_inside = nullptr;
Outcome meet_then_echo(const Args& args) {
  // The first call blocks here until the second arrives. If calls ran one after the other, neither
  // would be answered and pump_until would give up after 20 seconds.
  both_inside->arrive_and_wait();
  return ok(args.text("id"));
}

TEST_F(Async, TwoConcurrentCallsAreBothAnsweredOnTheReplyThread) {
  std::latch latch(2);
  // Must be set before the calls start, since the handler reads this pointer on another thread.
  both_inside = &latch;
  CommandSpec spec = *find_command("v2_delete_my_design");
  spec.handler = meet_then_echo;
  auto [c1, a1] = fake_reply();
  auto [c2, a2] = fake_reply();
  run_command(spec, {"v2_delete_my_design", Json{{"id", "one"}}, std::move(c1)});
  run_command(spec, {"v2_delete_my_design", Json{{"id", "two"}}, std::move(c2)});
  EXPECT_EQ(a1->count + a2->count, 0);  // nothing answered before the reply context runs
  pump_until({a1, a2});
  ASSERT_EQ(a1->count, 1);
  ASSERT_EQ(a2->count, 1);
  EXPECT_EQ(a1->value, Json("one"));
  EXPECT_EQ(a2->value, Json("two"));
  EXPECT_EQ(a1->thread, std::this_thread::get_id());
  EXPECT_EQ(a2->thread, std::this_thread::get_id());
}

Outcome catalogue_work(const Args&) { return ok(Json{{"terminals", Json::array()}}); }
Outcome failing_work(const Args&) { return fail(lib::AppError::invalid_input("bad")); }

TEST_F(Async, JoinFailureReplies) {
  // The task number varies, hence the pattern. MatchesRegex must match the whole text, so any
  // prefix has to be spelled out in the case.
  const std::string cancelled = "task [0-9]+ was cancelled";
  struct Case {
    std::string command;
    Json args;
    // Null keeps the catalogue's own handler.
    Handler handler;
    bool ok;
    std::string text_regex;  // plain-text reply, or the "message" of an object
    Json value = nullptr;    // expected value when no regex is given
  };
  const Case cases[] = {
      {"v2_delete_my_design", Json{{"id", "x"}}, nullptr, false, cancelled},
      {"v2_preview_draft_diff", Json{{"terminalId", "kitty"}}, nullptr, false, cancelled},
      {"v2_save_draft_fastfetch",
       Json{{"args", {{"showLogo", true}, {"logoStyle", "distro"}, {"showSysinfo", true}, {"sysinfoStyle", "standard"}}}},
       nullptr, false, cancelled},
      // German whatever the language.
      {"v2_get_sync_state", Json{{"terminalId", "kitty"}}, nullptr, false, "Abgleich fehlgeschlagen: " + cancelled},
      {"install_update_cmd", Json{{"version", "1.2.0"}}, nullptr, false, "Interner Fehler: das Update ist fehlgeschlagen: " + cancelled},
      {"v2_symbol_font", Json::object(), nullptr, true, "", nullptr},
      {"v2_list_monospace_fonts", Json::object(), nullptr, true, "", Json::array()},
      // The catalogue is built once more inside the task.
      {"v2_get_catalog", Json::object(), catalogue_work, true, "", Json{{"terminals", Json::array()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CommandSpec spec = *find_command(c.command);
    if (c.handler) spec.handler = c.handler;
    // Armed just before the run and for one task only. That is why v2_get_catalog still succeeds:
    // its first task is cancelled and the handler's result comes from the second.
    cancel_next_blocking_for_test(1);
    auto answer = run(spec, c.args);
    ASSERT_EQ(answer->count, 1);
    EXPECT_EQ(answer->ok, c.ok);
    EXPECT_EQ(answer->thread, std::this_thread::get_id());
    // An empty pattern selects the comparison with value. For v2_symbol_font that means a
    // successful null, for v2_list_monospace_fonts an empty array.
    if (c.text_regex.empty()) {
      EXPECT_EQ(answer->value, c.value);
    } else if (spec.form == ErrorForm::CommandError) {
      // In this form the reply is an object, so the cancellation text sits in its message; the
      // other form sends the text alone.
      EXPECT_EQ(answer->value.value("kind", ""), "internal");
      EXPECT_THAT(answer->value.value("message", ""), MatchesRegex(c.text_regex));
    } else {
      ASSERT_TRUE(answer->value.is_string());
      EXPECT_THAT(answer->value.get<std::string>(), MatchesRegex(c.text_regex));
    }
  }
}

TEST_F(Async, SyncStateJoinFailureIsGermanInEnglishToo) {
  const bool saved = lib::ui_language_english.exchange(true);
  cancel_next_blocking_for_test(1);
  auto answer = run(*find_command("v2_get_sync_state"), Json{{"terminalId", "kitty"}});
  // Restored before the assertions, because a failing ASSERT returns at once and would leave the
  // language changed for later tests.
  lib::ui_language_english = saved;
  ASSERT_FALSE(answer->ok);
  EXPECT_THAT(answer->value.get<std::string>(), MatchesRegex("Abgleich fehlgeschlagen: task [0-9]+ was cancelled"));
}

TEST_F(Async, OwnFailuresFollowTheErrorForm) {
  CommandSpec plain = *find_command("v2_import_mirv");
  plain.handler = failing_work;
  // The same error gives the text "Invalid input: bad" here and an object with kind
  // "invalid_input" for the command below.
  EXPECT_EQ(run(plain, Json{{"content", "c"}})->value, Json("Invalid input: bad"));
  CommandSpec object = *find_command("inspect_foreign_package_cmd");
  object.handler = failing_work;
  auto answer = run(object, Json{{"packagePath", "/p"}});
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value.value("kind", ""), "invalid_input");
}

TEST_F(Async, ArgumentErrorsOfAsyncCommandsAreAnsweredOnTheReplyThread) {
  auto [channel, answer] = fake_reply();
  dispatch_command({"v2_preview_diff", Json{{"terminalId", "t"}}, std::move(channel)});
  // Even an argument error is not answered inside the dispatch call; it waits for the pump.
  EXPECT_EQ(answer->count, 0);
  pump_until({answer});
  EXPECT_EQ(answer->value, Json("invalid args `snapshotId` for command `v2_preview_diff`: command v2_preview_diff "
                                "missing required key snapshotId"));
  EXPECT_EQ(answer->thread, std::this_thread::get_id());
}

TEST_F(Async, CallsQueuedAtShutdownAreStillAnswered) {
  std::vector<std::shared_ptr<Answer>> answers;
  // Twenty calls against four blocking threads, so some can still be queued when the runtime
  // stops.
  for (int i = 0; i < 20; ++i) {
    auto [channel, answer] = fake_reply();
    dispatch_command({"v2_get_theme_pair", Json::object(), std::move(channel)});
    answers.push_back(answer);
  }
  stop_command_runtime();
  // Pumping starts only after the stop, so these replies must survive it in the context.
  pump_until(answers);
  for (auto& a : answers) {
    // Exactly one reply per call, whether its task ran or was cancelled.
    ASSERT_EQ(a->count, 1);
    if (a->ok) continue;  // its task ran before the stop
    ASSERT_TRUE(a->value.is_string());
    EXPECT_THAT(a->value.get<std::string>(), MatchesRegex("task [0-9]+ was cancelled"));
  }
}

TEST_F(Async, AfterStopACallIsRejectedAtOnce) {
  stop_command_runtime();
  auto [channel, answer] = fake_reply();
  EXPECT_TRUE(dispatch_command({"v2_symbol_font", Json::object(), std::move(channel)}));
  // No pumping here: the reply arrives during the dispatch call itself, which still returns true.
  ASSERT_EQ(answer->count, 1);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value.value("kind", ""), "internal");
}

}  // namespace
}  // namespace zarnwick::commands::test
