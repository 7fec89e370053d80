// Name matching, argument reading edge cases and the reply channel.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "call.hpp"
#include "commands/spec.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::commands::test {
namespace {

using ::testing::StartsWith;

// Each test gets its own fixture object, so home_ is built before SetUp runs and destroyed only
// after TearDown has finished.
class Dispatcher : public CommandTest {
 protected:
  zarnwick::test::TempHome home_;
};

TEST_F(Dispatcher, UnknownNamesAreRejectedWithTheNameAsSent) {
  // The last name needs the length form of the constructor: "v2_get_catalog" has 14 characters, so
  // 15 takes in the NUL. Built from the bare literal, the string would end at the NUL and be the
  // valid name. The explicit initializer_list<std::string> turns the other literals into strings
  // as well.
  for (std::string name : std::initializer_list<std::string>{"V2_get_catalog", "v2_get_catalog ", " v2_get_catalog", "v2_get_catalo", "v2_get_catalogs",
                           "", "v2_GET_CATALOG", std::string("v2_get_catalog\0", 15)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_command(name), nullptr);
    // The channel is moved into the call below, so each round needs a fresh pair.
    auto [channel, answer] = fake_reply();
    EXPECT_FALSE(dispatch_command({name, Json::object(), std::move(channel)}));
    // Nothing is pumped between the dispatch and this check, so the rejection has to be in by the
    // time dispatch_command returns.
    ASSERT_EQ(answer->count, 1);
    EXPECT_FALSE(answer->ok);
    // String concatenation keeps an embedded NUL, so for the last name the message must carry it
    // too.
    EXPECT_EQ(answer->value, Json("Command " + name + " not found"));
  }
  auto [channel, answer] = fake_reply();
  dispatch_command({"v2_get_catalog ", Json::object(), std::move(channel)});
  // One blank belongs to the name and one to the message. Writing the whole text out pins the
  // wording without building it the way the loop does.
  EXPECT_EQ(answer->value, Json("Command v2_get_catalog  not found"));  // two blanks
  // Guards the loop above: a lookup that found nothing at all would pass every rejection check.
  EXPECT_NE(find_command("v2_get_catalog"), nullptr);
}

// One row of the table below. Besides the two forms noted at `expected`, a lone "!" asks for a
// failed reply that starts with the argument error prefix, for rows where the exact wording is
// left open.
struct ArgCase {
  std::string command;
  Json args;
  std::string expected;  // exact reply text, or "" when the command must run
  // Goes to call() as its third argument. The default lets ordinary rows leave it out.
  bool bytes = false;
};

TEST_F(Dispatcher, ArgumentReading) {
  const std::string dummy_design = R"({"name":"n","bgHex":"#000","fgHex":"#fff"})";
  // The numeric rows put the last accepted value beside the first refused one, such as 65535 and
  // 65536 or -128 and -129, so an off-by-one in a range check shows up. Keep both halves of such a
  // pair when changing a row.
  const ArgCase cases[] = {
      // Missing required key; arguments that are no object count as missing.
      {"v2_delete_my_design", Json::object(),
       "invalid args `id` for command `v2_delete_my_design`: command v2_delete_my_design missing required key id"},
      {"v2_delete_my_design", Json::array({"id"}),
       "invalid args `id` for command `v2_delete_my_design`: command v2_delete_my_design missing required key id"},
      {"v2_delete_my_design", Json{{"Id", "x"}},
       "invalid args `id` for command `v2_delete_my_design`: command v2_delete_my_design missing required key id"},
      {"v2_delete_my_design", Json{{"id", 5}},
       "invalid args `id` for command `v2_delete_my_design`: invalid type: integer `5`, expected a string"},
      // A required text only needs the required keys; optional ones may be absent.
      {"v2_apply_draft", Json{{"terminalId", "kitty"}}, ""},
      {"v2_save_my_design", Json::parse(dummy_design), ""},
      {"v2_load_preset",
       Json{{"name", "n"}, {"terminalId", "t"}, {"bgHex", "b"}, {"fgHex", "f"}, {"fontSize", 12}, {"cursorStyle", "c"},
            {"segments", Json::array()}},
       "invalid args `fontFamily` for command `v2_load_preset`: command v2_load_preset missing required key fontFamily"},
      // Null is a wrong type for a required argument and absence for an optional one.
      {"restore_from_ist_backup_cmd", Json{{"text", "t"}, {"confirmed", nullptr}, {"adoptAsIst", true}},
       "invalid args `confirmed` for command `restore_from_ist_backup_cmd`: invalid type: null, expected a boolean"},
      {"v2_save_theme_pair", Json{{"lightDesignId", nullptr}, {"followSystem", false}}, ""},
      {"check_for_updates_cmd", Json::object(), ""},
      // Only the first failure is reported.
      {"v2_save_my_design", Json{{"name", 5}, {"bgHex", "b"}, {"fgHex", 7}},
       "invalid args `name` for command `v2_save_my_design`: invalid type: integer `5`, expected a string"},
      // Argument errors are plain text also for commands whose work rejects with objects.
      {"restore_snapshot_cmd", Json::object(),
       "invalid args `id` for command `restore_snapshot_cmd`: command restore_snapshot_cmd missing required key id"},
      // Raw bytes fail the first argument, optional or not; a command without arguments runs.
      {"v2_apply_draft", Json::object(),
       "invalid args `terminalId` for command `v2_apply_draft`: command v2_apply_draft expected a value for key "
       "terminalId but the IPC call used a bytes payload",
       true},
      {"v2_open_manual", Json::object(),
       "invalid args `lang` for command `v2_open_manual`: command v2_open_manual expected a value for key lang but "
       "the IPC call used a bytes payload",
       true},
      {"get_ist_state_info", Json::object(), "", true},
      // Integers are range-checked; fractions are refused.
      {"generate_logo_suggestions_cmd", Json{{"text", "t"}, {"maxWidth", 4294967295u}}, ""},
      {"generate_logo_suggestions_cmd", Json{{"text", "t"}, {"maxWidth", 4294967296u}}, "!"},
      {"generate_logo_suggestions_cmd", Json{{"text", "t"}, {"maxWidth", -1}}, "!"},
      {"generate_logo_suggestions_cmd", Json{{"text", "t"}, {"maxWidth", 2.5}}, "!"},
      {"v2_save_draft_font_spacing", Json{{"terminalId", "t"}, {"lineHeightPercent", 65535}, {"letterSpacingPx", -128}}, ""},
      {"v2_save_draft_font_spacing", Json{{"terminalId", "t"}, {"lineHeightPercent", 65536}}, "!"},
      {"v2_save_draft_font_spacing", Json{{"terminalId", "t"}, {"letterSpacingPx", 127}}, ""},
      {"v2_save_draft_font_spacing", Json{{"terminalId", "t"}, {"letterSpacingPx", 128}}, "!"},
      {"v2_save_draft_font_spacing", Json{{"terminalId", "t"}, {"letterSpacingPx", -129}}, "!"},
      // Any number for a float; lists and maps need text members.
      {"v2_save_draft_transparency", Json{{"opacity", 1}}, ""},
      {"v2_save_draft_transparency", Json{{"opacity", -0.25}}, ""},
      {"v2_save_draft_transparency", Json{{"opacity", "0.5"}}, "!"},
      {"v2_save_draft_prompt", Json{{"segments", Json::array({"a", 1})}}, "!"},
      {"v2_save_draft_prompt_colors", Json{{"segColors", Json{{"dir", 3}}}}, "!"},
      {"check_glyph_support_cmd", Json{{"family", "f"}, {"codepoints", Json::array({65, -1})}}, "!"},
      // Enumerations: the name, or an object with one member naming it.
      {"adopt_previous_ist_cmd", Json{{"source", "archive"}}, ""},
      {"adopt_previous_ist_cmd", Json{{"source", Json{{"legacy", nullptr}}}}, ""},
      {"adopt_previous_ist_cmd", Json{{"source", "Backup"}},
       "invalid args `source` for command `adopt_previous_ist_cmd`: unknown variant `Backup`, expected one of "
       "`backup`, `legacy`, `archive`"},
      {"check_for_updates_cmd", Json{{"channel", "nightly"}}, "!"},
      {"get_cleanup_plan_cmd", Json{{"mode", "factory_reset"}}, ""},
  };
  for (const ArgCase& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump() + (c.bytes ? " bytes" : ""));
    auto answer = call(c.command, c.args, c.bytes);
    // A failed ASSERT leaves the whole test, so the rows after a command with no answer or two
    // answers are not tried.
    ASSERT_EQ(answer->count, 1);
    // A reply that is no string becomes "". That passes the "must run" branch and fails both error
    // branches, so an error object never counts as an argument error.
    const std::string text = answer->value.is_string() ? answer->value.get<std::string>() : "";
    if (c.expected.empty()) {
      // Only an argument error is ruled out here. The command may still fail in its own work, for
      // example because the named terminal or backup does not exist, and ok is deliberately left
      // unchecked.
      EXPECT_THAT(text, ::testing::Not(StartsWith("invalid args")));
    } else if (c.expected == "!") {
      EXPECT_FALSE(answer->ok);
      EXPECT_THAT(text, StartsWith("invalid args `"));
    } else {
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(text, c.expected);
    }
  }
}

// The first block shows that the first answer wins: after resolve(1), neither the reject nor the
// second resolve changes the count, the ok flag or the value. The second block covers a channel
// that is destroyed without an answer.
TEST(ReplyChannel, AnswersOnceAndRejectsWhenDroppedUnanswered) {
  {
    auto [channel, answer] = fake_reply();
    channel.resolve(1);
    channel.reject(2);
    channel.resolve(3);
    EXPECT_EQ(answer->count, 1);
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, Json(1));
  }
  // Declared outside the block so that the Answer outlives both channels and can be read after
  // their destructors have run.
  std::shared_ptr<Answer> dropped;
  {
    auto [channel, answer] = fake_reply();
    dropped = answer;
    // Moving hands over the duty to answer. The source then reports itself answered and stays
    // quiet when destroyed, while `moved` still owes a reply and rejects as it leaves the block.
    ReplyChannel moved = std::move(channel);
    EXPECT_TRUE(channel.answered());
    EXPECT_FALSE(moved.answered());
  }
  // A count of 2 would mean that the moved-from channel had replied as well.
  ASSERT_EQ(dropped->count, 1);
  EXPECT_FALSE(dropped->ok);
  // Reading "kind" with a default also requires the rejection to be a JSON object, since value()
  // throws on other types.
  EXPECT_EQ(dropped->value.value("kind", ""), "internal");
}

}  // namespace
}  // namespace zarnwick::commands::test
