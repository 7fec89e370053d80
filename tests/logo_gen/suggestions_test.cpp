// generate_logo_suggestions_cmd through the dispatcher, with the page's own arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/call.hpp"
#include "logo_gen/text_logo.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::logo_gen {
namespace {

using commands::Json;
using design::logo::LogoSize;
using design::logo::LogoStyle;

// Adds two helpers to CommandTest: suggest for requests that must succeed and keys for checking
// the order of fields. Requests that must fail use call directly, because suggest reports a
// refused answer as a test failure.
class LogoSuggestions : public commands::test::CommandTest {
 protected:
  // A refused call is reported but does not stop the test, so the returned value may then be the
  // error.
  Json suggest(Json args) {
    auto answer = call("generate_logo_suggestions_cmd", std::move(args));
    EXPECT_TRUE(answer->ok) << answer->value.dump();
    return answer->value;
  }
  // Keeps the order in which the object yields its keys, so the comparisons fix the field order
  // and not just the names.
  static std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
  }
  zarnwick::test::TempHome home_;
};

TEST_F(LogoSuggestions, ReplyShapeLargeFirstThenSmall) {
  const Json reply = suggest({{"text", "ABC"}, {"maxWidth", 44}});
  EXPECT_EQ(keys(reply), (std::vector<std::string>{"items", "unsupported", "folded", "truncated"}));
  ASSERT_EQ(reply["items"].size(), 2u);
  const Json& large = reply["items"][0];
  const Json& small = reply["items"][1];
  EXPECT_EQ(keys(large), (std::vector<std::string>{"id", "style", "size", "lines", "width", "height", "fits"}));
  // The larger item is called medium in the reply, while later tests compare it with a Large
  // rendering; the renderer draws the same rows for both.
  EXPECT_EQ(large["id"], "soft-medium");
  EXPECT_EQ(large["style"], "soft");
  EXPECT_EQ(large["size"], "medium");
  EXPECT_EQ(small["id"], "soft-small");
  EXPECT_EQ(small["size"], "small");
  // ABC takes 72 columns large and 41 small, so with a limit of 44 only the small one fits. The
  // other is still returned, with fits set to false.
  EXPECT_EQ(large["width"], 72);
  EXPECT_EQ(small["width"], 41);
  EXPECT_EQ(large["fits"], false);
  EXPECT_EQ(small["fits"], true);
  EXPECT_NE(large["lines"], small["lines"]);
  const auto rendered = render_text_logo("ABC", LogoStyle::Soft, LogoSize::Small);
  EXPECT_EQ(small["lines"], Json(rendered.lines));
  EXPECT_EQ(small["height"], rendered.height);
  EXPECT_EQ(reply["unsupported"], Json::array());
  EXPECT_EQ(reply["folded"], Json::array());
  EXPECT_EQ(reply["truncated"], false);
}

TEST_F(LogoSuggestions, MaxWidthIsClampedAndDefaultsToForty) {
  // An item fits when its width is at most the limit: 49 columns pass at 49, but 28 fail at 27.
  struct Case {
    const char* name;
    Json args;
    bool large_fits, small_fits;
  };
  // "AB": 49 columns large, 28 small; "i": 8 columns large, 5 small.
  const Case cases[] = {
      {"absent means 40", {{"text", "AB"}}, false, true},
      {"null means 40", {{"text", "AB"}, {"maxWidth", nullptr}}, false, true},
      {"49 fits at 49", {{"text", "AB"}, {"maxWidth", 49}}, true, true},
      {"200 counts as 80", {{"text", "AB"}, {"maxWidth", 200}}, true, true},
      {"3 counts as 8", {{"text", "i"}, {"maxWidth", 3}}, true, true},
      {"0 counts as 8", {{"text", "i"}, {"maxWidth", 0}}, true, true},
      {"AB at 27", {{"text", "AB"}, {"maxWidth", 27}}, false, false},
  };
  // The table's answers rest on these widths, so a changed glyph stops the test here and not with
  // a puzzling fits value.
  ASSERT_EQ(render_text_logo("AB", LogoStyle::Soft, LogoSize::Large).width, 49u);
  ASSERT_EQ(render_text_logo("i", LogoStyle::Soft, LogoSize::Large).width, 8u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json reply = suggest(c.args);
    ASSERT_EQ(reply["items"].size(), 2u);
    EXPECT_EQ(reply["items"][0]["fits"], c.large_fits);
    EXPECT_EQ(reply["items"][1]["fits"], c.small_fits);
  }
  // The largest 32-bit unsigned value must come down to 80 as well, without wrapping; WW with its
  // 79 columns then still fits.
  const Json wide = suggest({{"text", "WW"}, {"maxWidth", 4294967295u}});
  EXPECT_EQ(wide["items"][0]["width"], 79);
  EXPECT_EQ(wide["items"][0]["fits"], true);
}

TEST_F(LogoSuggestions, ReportsWhatTheRendererReported) {
  const Json odd = suggest({{"text", "Øéé"}, {"maxWidth", 44}});
  EXPECT_EQ(odd["unsupported"], Json::array({"Ø"}));
  EXPECT_EQ(odd["folded"], Json::parse(R"([["é","e"]])"));
  const auto box = render_text_logo("\uFFFDee", LogoStyle::Soft, LogoSize::Small);
  EXPECT_EQ(odd["items"][1]["lines"], Json(box.lines)) << "Ø is drawn as the box";

  const Json hello = suggest({{"text", "HELLO"}, {"maxWidth", 44}});
  EXPECT_EQ(hello["truncated"], true);
  EXPECT_EQ(hello["items"][0]["lines"], Json(render_text_logo("HEL", LogoStyle::Soft, LogoSize::Large).lines));

  // Thirteen characters, one more than the twelve that are read.
  const Json thirteen = suggest({{"text", "abcdefghijklm"}});
  EXPECT_EQ(thirteen["truncated"], true);

  // Blank text is a successful request with empty lists, not an error. Comparing the dump fixes
  // the key order as well.
  for (const char* nothing : {"", "   \t "}) {
    const Json empty = suggest({{"text", nothing}, {"maxWidth", 44}});
    EXPECT_EQ(empty.dump(), R"({"items":[],"unsupported":[],"folded":[],"truncated":false})");
  }
}

TEST_F(LogoSuggestions, ArgumentErrorsComeFromTheCommandLayer) {
  auto missing = call("generate_logo_suggestions_cmd", Json::object());
  EXPECT_FALSE(missing->ok);
  EXPECT_EQ(missing->value, "invalid args `text` for command `generate_logo_suggestions_cmd`: command "
                            "generate_logo_suggestions_cmd missing required key text");
  // A negative width is refused, unlike 0, which is raised to 8.
  auto negative = call("generate_logo_suggestions_cmd", {{"text", "A"}, {"maxWidth", -1}});
  EXPECT_FALSE(negative->ok);
}

}  // namespace
}  // namespace zarnwick::logo_gen
