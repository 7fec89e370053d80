// set_backend_language: the value table and the flag left alone on bad arguments.
#include <gtest/gtest.h>

#include "call.hpp"
#include "commands/language.hpp"

namespace zarnwick::commands::test {
namespace {

class Language : public CommandTest {
 protected:
  // The language flag is global to the process, so it goes back to false here, which also happens
  // after a failed ASSERT. The base TearDown must still be called, because this override replaces
  // it.
  void TearDown() override {
    lib::ui_language_english = false;
    CommandTest::TearDown();
  }
};

TEST_F(Language, ValueTable) {
  // The rows fit one rule: trim blanks, Unicode ones included, then compare the first two letters
  // with "en" in either case. So "enx" counts as English, while "xen" and " e n" do not.
  const std::pair<std::string, bool> cases[] = {
      {"en", true},        {"EN", true},          {"  en-US  ", true},  {"english", true},
      {"enx", true},       {"EN-gb", true},       {" En ", true},       {"\t\r\nen\n", true},
      {"\u3000en\u00a0", true}, {"en\u2029", true}, {"eN_whatever", true},
      {"de", false},       {"e", false},          {"", false},          {"   ", false},
      {"fr", false},       {" e n", false},       {"\u00e9n", false},   {"xen", false},
  };
  for (const auto& [value, english] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(language_is_english(value), english);
    // Starting from the opposite value proves that the command writes the flag. For "de" it starts
    // as true and must end as false.
    lib::ui_language_english = !english;
    auto answer = call("set_backend_language", Json{{"language", value}});
    ASSERT_EQ(answer->count, 1);
    EXPECT_TRUE(answer->ok);
    EXPECT_TRUE(answer->value.is_null());
    EXPECT_EQ(lib::ui_language_english.load(), english);
  }
}

TEST_F(Language, BadArgumentLeavesTheFlagUnchanged) {
  const std::pair<Json, std::string> cases[] = {
      {Json::object(),
       "invalid args `language` for command `set_backend_language`: command set_backend_language missing required key "
       "language"},
      {Json{{"language", nullptr}},
       "invalid args `language` for command `set_backend_language`: invalid type: null, expected a string"},
      {Json{{"language", 1}},
       "invalid args `language` for command `set_backend_language`: invalid type: integer `1`, expected a string"},
  };
  // Both starting values are needed: a handler that reset the flag to false on an error would go
  // unnoticed if it were already false.
  for (bool before : {false, true}) {
    for (const auto& [args, text] : cases) {
      SCOPED_TRACE(args.dump());
      lib::ui_language_english = before;
      auto answer = call("set_backend_language", args);
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->value, Json(text));
      EXPECT_EQ(lib::ui_language_english.load(), before);
    }
  }
}

TEST_F(Language, MessagesBuiltAfterTheSwitchUseTheNewLanguage) {
  // A refusal made before any work, so nothing but the language flag decides the text.
  const Json blank_name{{"name", "   "}};
  call("set_backend_language", Json{{"language", "en"}});
  auto english = call("v2_preview_builtin_logo", blank_name);
  // The English reply is already held at this point and is compared only after the switch, so its
  // text must have been fixed when the refusal was made.
  call("set_backend_language", Json{{"language", "de"}});
  auto german = call("v2_preview_builtin_logo", blank_name);
  ASSERT_FALSE(english->ok);
  ASSERT_FALSE(german->ok);
  EXPECT_EQ(english->value, Json("The logo name must not be empty."));
  EXPECT_EQ(german->value, Json("Logo-Name darf nicht leer sein."));
}

}  // namespace
}  // namespace zarnwick::commands::test
