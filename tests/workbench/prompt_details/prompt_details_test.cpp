// The prompt-details command, reached through the dispatcher with the page's arguments.
#include "workbench/prompt_details/prompt_details.hpp"

#include <gtest/gtest.h>

#include "adapters/starship/generate.hpp"
#include "lib/lang_guard.hpp"
#include "system/process/process.hpp"
#include "workbench/draft/draft_support.hpp"
#include "workbench/live/layout_support.hpp"
#include "workbench/live/live_prompt.hpp"
#include "workbench/live/markers.hpp"

namespace zarnwick::workbench::prompt_details {
namespace {

namespace fs = std::filesystem;
using design::model::LayoutItem;
using design::model::MergePolicy;
using design::model::SegmentShow;
using design::model::StarshipLayout;
using workbench::live::Lines;
using platform::json::Json;
using workbench::test::DraftCommandTest;

constexpr const char* kCommand = "v2_save_draft_prompt_details";

using layout_test::item;
using layout_test::modules;

// Sets keep_native, which a freshly built item lacks, so a test can tell a moved item from a
// rebuilt one and see when a command takes the block over.
LayoutItem native(std::string module) {
  LayoutItem i = item(std::move(module));
  i.keep_native = true;
  return i;
}

// The page always sends the first four keys, each possibly null.
Json page_args(Json given) {
  // The nulls go in first and given keys overwrite them, so a test names only what it changes. The
  // keys shortDir and rightPrompt are absent unless given, whereas these four always arrive, as
  // null at least.
  Json args = {{"twoLine", nullptr}, {"symbol", nullptr}, {"rules", nullptr}, {"segmentSymbols", nullptr}};
  for (const auto& [k, v] : given.items()) args[k] = v;
  return args;
}

// Calls go through run, as the page's would, while layout() reads the stored draft back. Tests can
// therefore check the reply and the saved state separately.
class PromptDetails : public DraftCommandTest {
 protected:
  // Stores a completely new draft, so symbols, rules and extra markers from an earlier step are
  // gone. Apart from the lines, the layout holds its default values, which is why a later check
  // can expect format_policy to be Preserve.
  void store_lines(Lines lines) {
    auto d = design::document::new_empty_design("d", "D");
    StarshipLayout layout;
    layout.lines = std::move(lines);
    d.global.prompt.layout = std::move(layout);
    store(d);
  }
  // username, directory, starship's own character.
  void SetUp() override {
    DraftCommandTest::SetUp();
    store_lines({{item("username"), item("directory"), native("character")}});
  }
  Json details(Json given) { return run(kCommand, page_args(std::move(given))); }
  // A draft without a layout gives a default one with no lines. A test that indexes lines relies
  // on a layout having been stored before.
  StarshipLayout layout() const { return stored().global.prompt.layout.value_or(StarshipLayout{}); }
};

TEST_F(PromptDetails, NothingGivenStoresTheLayoutItWorksOn) {
  // The draft's own layout.
  const auto before = stored();
  // Of the three blocks only username takes a rule, so it alone is listed, with both values null.
  // Directory and character never show up under rules.
  EXPECT_EQ(details({}),
            Json({{"two_line", false},
                  {"symbol", nullptr},
                  {"rules", {{{"module", "username"}, {"show", nullptr}, {"min_seconds", nullptr}}}},
                  {"segment_symbols", Json::object()}}));
  // Compares the whole draft, not just the layout: working on the draft's own layout with all
  // arguments null must change nothing.
  EXPECT_EQ(stored(), before);

  // No layout in the draft: the live one.
  auto d = design::document::new_empty_design("d", "D");
  // This draft has no layout, so the command has to look further, to the starship.toml written
  // next into the test home.
  store(d);
  home_.write(".config/starship.toml", zarnwick::test::read_file(fs::path(ZW_TEST_SOURCE_DIR) /
                                                                 "tests/workbench/draft/fixtures/starship.toml"));
  auto live = workbench::live::read_live_starship_prompt();
  ASSERT_TRUE(live && live->layout);
  // Uses run directly, since details would fill in the nulls and the case of really absent keys
  // would go untested.
  EXPECT_EQ(run(kCommand, Json::object())["two_line"], false) << "absent keys count as null";
  EXPECT_EQ(layout(), *live->layout);

  // Neither: the default blocks.
  store(d);
  // The call above saved the live layout into the draft. Storing the bare draft again and removing
  // the file takes away both sources, which leaves only the default blocks.
  fs::remove(home_.config() / "starship.toml");
  details({});
  EXPECT_EQ(modules(layout()), "username directory git_branch character");
}

TEST_F(PromptDetails, TwoLinePromptMovesTheCharacterItem) {
  details({{"twoLine", true}});
  // modules joins names with spaces and lines with a bar, so this says character now stands alone
  // on the second line.
  EXPECT_EQ(modules(layout()), "username directory | character");
  // Splitting the line changes the prompt's format, and the policy goes to Replace with it. A
  // request that finds two lines already there leaves it at Preserve, as checked further down.
  EXPECT_EQ(layout().format_policy, MergePolicy::Replace);
  EXPECT_TRUE(layout().lines[1][0].keep_native) << "the item itself is moved, not rebuilt";
  EXPECT_EQ(details({{"twoLine", false}})["two_line"], false);
  EXPECT_EQ(modules(layout()), "username directory character");

  // Without a character item the second line gets a new one.
  store_lines({{item("username"), item("directory")}});
  EXPECT_EQ(details({{"twoLine", true}})["two_line"], true);
  EXPECT_EQ(modules(layout()), "username directory | character");
  // The stored lines held no character item, so this one was created, and a created item does not
  // have keep_native set.
  EXPECT_FALSE(layout().lines[1][0].keep_native);

  // Already two lines: nothing changes, not even the format policy.
  store_lines({{item("character"), item("username")}, {item("directory")}});
  // Character sits first on the first line here. Since the layout already has two lines, the
  // request does not move it to the second.
  details({{"twoLine", true}});
  EXPECT_EQ(modules(layout()), "character username | directory");
  EXPECT_EQ(layout().format_policy, MergePolicy::Preserve);
  // Joining takes the first character item out and puts it last.
  details({{"twoLine", false}});
  // From "character username | directory": character is taken out, the rest joins to "username
  // directory", and character goes to the end.
  EXPECT_EQ(modules(layout()), "username directory character");
}

TEST_F(PromptDetails, InputSymbol) {
  // Fifteen ASCII letters plus é make 16 characters but 17 bytes in UTF-8. Accepting it shows that
  // the limit counts characters; the refusal test covers 17 letters.
  const std::string sixteen = "abcdefghijklmnoé";
  // Trimming has to remove the ideographic space U+3000 and the no-break space U+00A0 as well as
  // plain spaces, otherwise the text would exceed 16 characters.
  EXPECT_EQ(details({{"symbol", "\u3000 " + sixteen + " \u00a0"}})["symbol"], sixteen);
  EXPECT_EQ(layout().success_symbol, sixteen);
  // The fixture stored character as native. Setting an input symbol clears that flag, so the block
  // no longer keeps its native form.
  EXPECT_FALSE(layout().lines[0][2].keep_native);
  EXPECT_EQ(stored().extra.at(std::string(workbench::live::markers::kPromptSymbolEdited)), Json(true));

  store_lines({{item("username"), native("character")}});
  auto d = stored();
  d.global.prompt.layout->success_symbol = "»";
  // The marker and the symbol are set by hand so that their removal below is a visible change and
  // not just their absence from a new draft.
  d.extra[std::string(workbench::live::markers::kPromptSymbolEdited)] = true;
  store(d);
  // Two spaces trim to an empty text, which clears the symbol and its marker. A null symbol, in
  // contrast, means no change.
  EXPECT_EQ(details({{"symbol", "  "}})["symbol"], nullptr);
  EXPECT_EQ(layout().success_symbol, std::nullopt);
  EXPECT_FALSE(stored().extra.contains(std::string(workbench::live::markers::kPromptSymbolEdited)));
  EXPECT_FALSE(layout().lines[0][1].keep_native) << "an empty symbol still takes the character item over";
}

TEST_F(PromptDetails, SymbolsRulesShortDirectoryAndRightPrompt) {
  // The directory block appears twice, plain on the first line and native on the second, to show
  // which of them a symbol for dir reaches.
  store_lines({{item("username"), item("directory"), item("hostname"), item("cmd_duration")},
               {native("directory"), native("character")}});
  // The keys user and dir stand for the modules username and directory. Each rule also carries a
  // value or a null-like gap that its kind does not use: seconds for username, show for
  // cmd_duration.
  const Json reply = details({{"segmentSymbols", {{"user", " U "}, {"dir", "D"}}},
                              {"rules",
                               {{{"module", "username"}, {"show", "always"}, {"min_seconds", 7}},
                                {{"module", "hostname"}, {"show", "auto"}},
                                {{"module", "cmd_duration"}, {"min_seconds", 5}, {"show", "always"}}}},
                              {"shortDir", true},
                              {"rightPrompt", " time "}});
  // The reply shows what was kept: " U " became "U", the 7 seconds of username and the "always" of
  // cmd_duration turned into null. The rules follow the order of the blocks in the layout.
  EXPECT_EQ(reply, Json({{"two_line", true},
                         {"symbol", nullptr},
                         {"rules",
                          {{{"module", "username"}, {"show", "always"}, {"min_seconds", nullptr}},
                           {{"module", "hostname"}, {"show", "auto"}, {"min_seconds", nullptr}},
                           {{"module", "cmd_duration"}, {"show", nullptr}, {"min_seconds", 5}}}},
                         {"segment_symbols", {{"dir", "D"}, {"user", "U"}}}}));
  const StarshipLayout l = layout();
  EXPECT_EQ(l.lines[0][0].show, SegmentShow::Always);
  EXPECT_EQ(l.lines[0][0].min_seconds, std::nullopt) << "a visibility rule ignores min_seconds";
  EXPECT_EQ(l.lines[0][1].symbol, "D");
  EXPECT_EQ(l.lines[1][0].symbol, std::nullopt) << "only the first directory item";
  EXPECT_TRUE(l.lines[1][0].keep_native);
  EXPECT_EQ(l.lines[0][3].show, std::nullopt) << "a duration rule ignores show";
  EXPECT_TRUE(l.short_dir);
  EXPECT_EQ(l.right_prompt, "time");

  // Empty texts and null values remove again.
  details({{"segmentSymbols", {{"dir", " "}}},
           {"rules", {{{"module", "username"}, {"show", nullptr}}, {{"module", "cmd_duration"}}}},
           {"rightPrompt", "   "},
           {"shortDir", false}});
  // Read after the second call: the null show clears "always", the cmd_duration entry without
  // min_seconds clears the 5, and texts made only of spaces clear the directory symbol and the
  // right prompt.
  const StarshipLayout m = layout();
  EXPECT_EQ(m.lines[0][1].symbol, std::nullopt);
  EXPECT_EQ(m.lines[0][0].show, std::nullopt);
  EXPECT_EQ(m.lines[0][3].min_seconds, std::nullopt);
  EXPECT_EQ(m.right_prompt, std::nullopt);
  EXPECT_FALSE(m.short_dir);
}

TEST_F(PromptDetails, RefusalsLeaveTheDraftFilesAsTheyWere) {
  // Both languages are listed even where the text is the same, because some messages, such as the
  // one for an unknown block, stay German under either setting.
  struct Case {
    std::string name;
    Json args;
    std::string english, german;
  };
  const std::string not_dir_en = "Block 'dir' is not in the prompt.",
                    not_dir_de = "Baustein „dir“ ist nicht im Prompt.";
  // Cases with two faults pin the order of the checks: input symbol, then block symbols in key
  // order, then rules. With "(" as symbol and an unknown block "host", the symbol's message must
  // win.
  const std::vector<Case> cases = {
      {"17 characters",
       {{"symbol", "abcdefghijklmnopq"}},
       "This character cannot be used as the input character.",
       "Dieses Zeichen kann nicht als Eingabezeichen dienen."},
      {"a backslash",
       {{"symbol", "\\"}},
       "This character cannot be used as the input character.",
       "Dieses Zeichen kann nicht als Eingabezeichen dienen."},
      {"an invisible format character",
       {{"symbol", "a\u200bb"}},
       "This character cannot be used as the input character.",
       "Dieses Zeichen kann nicht als Eingabezeichen dienen."},
      {"the input symbol is checked before the block symbols",
       {{"symbol", "("}, {"segmentSymbols", {{"host", "x"}}}},
       "This character cannot be used as the input character.",
       "Dieses Zeichen kann nicht als Eingabezeichen dienen."},
      {"unknown block",
       {{"segmentSymbols", {{"host", "x"}}}},
       "Unbekannter Baustein „host“",
       "Unbekannter Baustein „host“"},
      {"bad block symbol",
       {{"segmentSymbols", {{"user", "`x`"}}}},
       "This symbol cannot be used for 'user' (no [ ] ( ) \\ \" ' `).",
       "Dieses Symbol kann für „user“ nicht verwendet werden (keine [ ] ( ) \\ \" ' `)."},
      {"blocks in key order: dir before user",
       {{"segmentSymbols", {{"user", "`"}, {"dir", "["}}}},
       "This symbol cannot be used for 'dir' (no [ ] ( ) \\ \" ' `).",
       "Dieses Symbol kann für „dir“ nicht verwendet werden (keine [ ] ( ) \\ \" ' `)."},
      {"block not in the prompt",
       {{"segmentSymbols", {{"git", "x"}}}},
       "Block 'git' is not in the prompt.",
       "Baustein „git“ ist nicht im Prompt."},
      {"rule for a module without one",
       {{"rules", {{{"module", "os"}}}}},
       "There is no rule for 'os'.",
       "Für „os“ gibt es keine Regel."},
      {"rule module not in the prompt",
       {{"rules", {{{"module", "hostname"}, {"show", "auto"}}}}},
       "Block 'hostname' is not in the prompt.",
       "Baustein „hostname“ ist nicht im Prompt."},
      {"show is case-sensitive",
       {{"rules", {{{"module", "username"}, {"show", "Always"}}}}},
       "Unbekannte Regel: Always",
       "Unbekannte Regel: Always"},
      {"symbols before rules",
       {{"rules", {{{"module", "os"}}}}, {"segmentSymbols", {{"git", "x"}}}},
       "Block 'git' is not in the prompt.",
       "Baustein „git“ ist nicht im Prompt."},
      {"right prompt not allowed",
       {{"rightPrompt", "username"}},
       "Ungültige Prompt-Einstellung: right prompt must be one of: time, cmd_duration, status",
       "Ungültige Prompt-Einstellung: der rechte Prompt muss einer davon sein: time, cmd_duration, status"},
  };
  // Taken once for all cases. As no refused call may write, each case starts from the same fixture
  // draft, and a single stray write would show up here.
  const std::string before = autosave_text();
  for (const Case& c : cases)
    for (bool english : {true, false}) {
      SCOPED_TRACE(c.name);
      zarnwick::test::LanguageScope lang(english);
      // A refusal is a JSON string starting with "!", while success is an object. The language has
      // to be set before the call, since the message is made during it.
      EXPECT_EQ(details(c.args), Json("!" + (english ? c.english : c.german)));
      EXPECT_EQ(autosave_text(), before);
    }

  // A threshold the rule step takes and the layout check refuses.
  store_lines({{item("cmd_duration"), item("directory")}});
  // A new baseline is needed because store_lines has just replaced the draft.
  const std::string with_duration = autosave_text();
  for (bool english : {true, false}) {
    zarnwick::test::LanguageScope lang(english);
    // 4000 lies above the limit of 3600. Only the reason after the colon is translated; the
    // leading words stay German in both languages.
    EXPECT_EQ(details({{"rules", {{{"module", "cmd_duration"}, {"min_seconds", 4000}}}}}),
              Json(english ? "!Ungültige Prompt-Einstellung: min_seconds must be 0–3600"
                           : "!Ungültige Prompt-Einstellung: min_seconds muss zwischen 0 und 3600 liegen"));
    EXPECT_EQ(autosave_text(), with_duration);
    EXPECT_EQ(details({{"segmentSymbols", {{"dir", "x"}}}, {"twoLine", true}, {"symbol", "»"}})["two_line"],
              true)
        << "the same draft takes valid details";
    // The valid call above changed the draft. Without this reset the second language would start
    // from two lines and a symbol, and the comparison with with_duration would fail.
    store_lines({{item("cmd_duration"), item("directory")}});
  }
  store_lines({{item("username")}, {item("directory")}, {item("character")}});
  const std::string three_lines = autosave_text();
  zarnwick::test::LanguageScope lang(true);
  // Asking for two lines acts only on a single line, so three pass through unchanged until the
  // layout check refuses them.
  EXPECT_EQ(details({{"twoLine", true}}),
            Json("!Ungültige Prompt-Einstellung: a prompt layout has 1–2 lines"))
      << "three lines are left as they are and then refused by the check";
  EXPECT_EQ(autosave_text(), three_lines);
}

// Malformed rules get an answer that names the argument and the command, and the draft stays as it
// was. Well-formed rules go on to the block checks, whose refusals read differently.
TEST_F(PromptDetails, RulesArgumentIsReadBeforeTheLock) {
  zarnwick::test::LanguageScope lang(false);
  // The language is German here, yet this text is expected in English: argument errors are not
  // translated.
  const std::string prefix = "!invalid args `rules` for command `v2_save_draft_prompt_details`: ";
  struct Case {
    Json rules;
    // A third value, "!", marks rules that parse well but are refused later because their block is
    // missing from the prompt.
    std::string reason;  // empty: accepted
  };
  // A rule may be an object, where unknown keys such as "colour" are ignored, or an array of
  // module, show and min_seconds in that order. The array needs exactly three elements, with null
  // for an unused one: two and four are both refused.
  const Case cases[] = {
      {Json::array({Json::array({"username", "always", nullptr})}), ""},
      {Json::array({{{"module", "username"}, {"show", "always"}, {"colour", "red"}}}), ""},
      {Json::array({Json::array({"cmd_duration", nullptr, 30})}), "!"},  // valid, but not in the prompt
      {Json::array({{{"show", "always"}}}), "missing field `module`"},
      {Json::array({{{"module", 5}}}), "invalid type: integer `5`, expected a string"},
      {Json::array({{{"module", "username"}, {"show", true}}}),
       "invalid type: boolean `true`, expected a string"},
      {Json::array({{{"module", "cmd_duration"}, {"min_seconds", -1}}}),
       "invalid value: integer `-1`, expected u32"},
      {Json::array({{{"module", "cmd_duration"}, {"min_seconds", 1.5}}}),
       "invalid type: floating point `1.5`, expected u32"},
      {Json::array({Json::array({"username", "always"})}),
       "invalid length 2, expected struct V2PromptRuleDto with 3 elements"},
      {Json::array({Json::array({"username", "always", 1, 2})}),
       "invalid length 4, expected fewer elements in array"},
      {Json::array({"username"}), "invalid type: string \"username\", expected struct V2PromptRuleDto"},
      {{{"module", "username"}}, "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules.dump());
    // Taken anew for each case, because the accepted ones write to the draft and would spoil a
    // baseline shared by all.
    const std::string before = autosave_text();
    const Json reply = details({{"rules", c.rules}});
    if (c.reason.empty()) {
      EXPECT_TRUE(reply.is_object()) << reply;
      continue;
    }
    if (c.reason == "!")
      EXPECT_EQ(reply, Json("!Baustein „cmd_duration“ ist nicht im Prompt."));
    else
      EXPECT_EQ(reply, Json(prefix + c.reason));
    EXPECT_EQ(autosave_text(), before);
  }
  // Left by the accepted cases; the refused ones after them, including one with show set to true,
  // did not disturb it.
  EXPECT_EQ(layout().lines[0][0].show, SegmentShow::Always);
  store_lines({{item("username"), item("directory"), native("character")}});
  EXPECT_EQ(
      details({{"segmentSymbols", {{"dir", 1}}}}),
      Json("!invalid args `segmentSymbols` for command `v2_save_draft_prompt_details`: invalid type: integer "
           "`1`, expected a string"));
  // Finding the prefix at position 0 is a starts-with test, so the wording of the reason is left
  // open here.
  EXPECT_EQ(details({{"twoLine", "yes"}}).get<std::string>().rfind("!invalid args `twoLine`", 0), 0u);

  // A key the call's text repeats reaches the command as its last value, as the bridge reads it.
  auto parsed = platform::json::parse(
      R"({"twoLine":null,"symbol":null,"segmentSymbols":null,"rules":[{"module":"os","module":"username","show":"always"}]})");
  ASSERT_TRUE(parsed);
  // Had the first value "os" been used, the reply would be a refusal, as there is no rule for it.
  // An object with username's rule proves that the last value counts.
  EXPECT_EQ(run(kCommand, *parsed)["rules"][0],
            Json({{"module", "username"}, {"show", "always"}, {"min_seconds", nullptr}}));
  auto wrong_last = platform::json::parse(R"({"rules":[{"module":"username","show":"auto","show":7}]})");
  ASSERT_TRUE(wrong_last);
  // The valid "auto" comes first and 7 last, so the type error shows that an earlier good value
  // does not rescue a bad last one.
  EXPECT_EQ(run(kCommand, *wrong_last), Json(prefix + "invalid type: integer `7`, expected a string"));
}

// Saved details written into starship.toml and read back give the same details.
TEST_F(PromptDetails, RoundTripThroughStarshipToml) {
  // Holds every block that the symbols and rules below name, since one missing from the prompt
  // would refuse the whole call.
  store_lines({{item("username"), item("hostname"), item("directory"), item("git_branch"),
                item("cmd_duration"), native("character")}});
  const Json reply = details({{"twoLine", true},
                              {"symbol", "λ"},
                              {"segmentSymbols", {{"dir", "📁 "}, {"git", " "}, {"user", "👤"}}},
                              {"rules",
                               {{{"module", "username"}, {"show", "always"}},
                                {{"module", "hostname"}, {"show", "auto"}},
                                {{"module", "cmd_duration"}, {"min_seconds", 10}}}},
                              {"shortDir", true},
                              {"rightPrompt", "cmd_duration"}});
  ASSERT_TRUE(reply.is_object()) << reply;
  const auto draft = stored();
  adapters::PromptApplyRequest request;
  request.prompt_type = "starship";
  request.layout = draft.global.prompt.layout;
  const std::string own = "# my prompt\nscan_timeout = 30\n";
  // The result has two levels: an error, or a success that may still hold no text. Both are
  // checked before the double dereference below.
  auto merged = adapters::starship::merge_starship_toml(request, own);
  ASSERT_TRUE(merged && *merged) << (merged ? "" : lib::describe_app_error(merged.error()));
  auto live = workbench::live::live_prompt_from_toml(**merged);
  ASSERT_TRUE(live) << live.error();
  // The view is computed from the layout read back and from the draft, then compared with the
  // command's reply. A detail lost in writing or in reading breaks one of the two checks.
  EXPECT_EQ(workbench::live::prompt_details_view(live->layout), workbench::live::prompt_details_view(draft)) << **merged;
  EXPECT_EQ(workbench::live::to_json(workbench::live::prompt_details_view(live->layout)), reply);

  const fs::path file = home_.config() / "starship.toml";
  home_.write(".config/starship.toml", **merged);
  // Python's tomllib serves as a second, independent parser, so a mistake shared by our own writer
  // and reader would still be noticed. It needs a python3 that ships this module.
  auto python = system::process::run_captured(
      "python3", {"-c", "import sys, tomllib; tomllib.load(open(sys.argv[1], 'rb'))", file.string()}, {},
      65536, std::chrono::seconds(30));
  // Tells a failure to run python3 at all from a parse error, which shows as an unsuccessful exit
  // with the traceback in stderr.
  ASSERT_TRUE(python) << system::process::describe_run_failure(python.error());
  EXPECT_TRUE(python->success) << python->stderr_text;
}

}  // namespace
}  // namespace zarnwick::workbench::prompt_details
