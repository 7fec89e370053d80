/*
 * Checks the rules that shell blocks are written and read back by, with literal inputs and, for
 * the animation call, one golden file. Requests go through validation and their findings are
 * compared as text, so a LanguageGuard has to be alive while the messages are made. Quoting and
 * unquoting are tested as a pair, and the same unquoting function is then handed to the search for
 * the animation call as its decoder. The parsers are held to returning nothing for text they
 * cannot read as one fixed value. No shell is started here.
 */
#include "adapters/shells/shell_rules.hpp"

#include <gtest/gtest.h>

#include "adapters/shells/shell_test_support.hpp"

namespace zarnwick::adapters::shells {
namespace {

using testing::LanguageGuard;

// The smallest request without findings, as the "valid" case proves; whatever a case reports
// therefore comes from its own change.
ShellApplyRequest bash_request() {
  ShellApplyRequest r;
  r.shell_id = "bash";
  return r;
}

// Flattens findings to "field: message" in their original order, so comparing two lists also
// checks the order. A finding without a field shows as "-".
std::vector<std::string> fields(const Issues& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) out.push_back(i.field.value_or("-") + ": " + i.message);
  return out;
}

TEST(ValidateShellRequest, EachRuleWithItsPathAndMessage) {
  LanguageGuard english(true);
  struct Case {
    const char* what;
    std::function<void(ShellApplyRequest&)> change;
    // The complete list of findings, not a selection; an empty list means that the request is
    // accepted.
    std::vector<std::string> expected;
  };
  // Two literals need care when edited. The NUL case passes the length 3, as the string would
  // otherwise end after "a". The no-break space case splits its literal before "b", because b is a
  // hex digit and would be read as part of the \xA0 escape.
  const std::vector<Case> cases = {
      {"valid", [](auto&) {}, {}},
      {"blank id", [](auto& r) { r.shell_id = "   "; }, {"shell_id: Shell identifier cannot be empty"}},
      {"digit first", [](auto& r) { r.env_vars["1A"] = "x"; },
       {"env_vars.1A: Invalid environment variable name: '1A'"}},
      {"hyphen", [](auto& r) { r.env_vars["A-B"] = "x"; },
       {"env_vars.A-B: Invalid environment variable name: 'A-B'"}},
      {"underscore letter digit", [](auto& r) { r.env_vars["_a1"] = "x"; }, {}},
      {"name and value of one variable", [](auto& r) { r.env_vars["-"] = "a\nb"; },
       {"env_vars.-: Invalid environment variable name: '-'",
        "env_vars.-: Environment variable value contains forbidden newline or null character"}},
      {"carriage return", [](auto& r) { r.env_vars["A"] = "a\rb"; },
       {"env_vars.A: Environment variable value contains forbidden newline or null character"}},
      {"nul", [](auto& r) { r.env_vars["A"] = std::string("a\0b", 3); },
       {"env_vars.A: Environment variable value contains forbidden newline or null character"}},
      {"alias with hyphen first", [](auto& r) { r.aliases["-x"] = "ls"; },
       {"aliases.-x: Invalid alias name '-x': an alias name may only contain letters, digits and _ . + : @ - (and must "
        "not start with -)"}},
      {"alias dot plus non-ascii letter", [](auto& r) {
         r.aliases["g.st"] = "git status";
         r.aliases["c++"] = "g++";
         // The UTF-8 form of a letter outside ASCII: "letters" in the alias rule is not limited to
         // a-z.
         r.aliases["\xC3\xA4rger"] = "ls";
       },
       {}},
      {"alias with slash", [](auto& r) { r.aliases["a/b"] = "ls"; },
       {"aliases.a/b: Invalid alias name 'a/b': an alias name may only contain letters, digits and _ . + : @ - (and "
        "must not start with -)"}},
      {"alias value line feed", [](auto& r) { r.aliases["ll"] = "ls\nrm -rf ~"; },
       {"aliases.ll: Alias definition for 'll' contains forbidden newline or null character"}},
      {"integration trailing space", [](auto& r) { r.tool_integrations = {"fastfetch "}; },
       {"tool_integrations: Invalid tool integration identifier 'fastfetch '"}},
      {"integration bar", [](auto& r) { r.tool_integrations = {"a|b"}; },
       {"tool_integrations: Invalid tool integration identifier 'a|b'"}},
      {"integration tab only", [](auto& r) { r.tool_integrations = {"\t"}; },
       {"tool_integrations: Invalid tool integration identifier '\t'"}},
      {"integration no-break space", [](auto& r) { r.tool_integrations = {"a\xC2\xA0" "b"}; },
       {"tool_integrations: Invalid tool integration identifier 'a\xC2\xA0" "b'"}},
      {"unknown integration passes", [](auto& r) { r.tool_integrations = {"starship", "zoxide"}; }, {}},
      {"player absolute", [](auto& r) { r.animation_player = "/home/u/anim/play.sh"; }, {}},
      {"player relative", [](auto& r) { r.animation_player = "anim/play.sh"; },
       {"animation_player: The startup animation player must be an absolute path to play.sh without control "
        "characters"}},
      {"player .bak", [](auto& r) { r.animation_player = "/a/play.sh.bak"; },
       {"animation_player: The startup animation player must be an absolute path to play.sh without control "
        "characters"}},
      {"player line feed", [](auto& r) { r.animation_player = "/a\n/play.sh"; },
       {"animation_player: The startup animation player must be an absolute path to play.sh without control "
        "characters"}},
      {"player C1 control", [](auto& r) { r.animation_player = "/a\xC2\x85/play.sh"; },
       {"animation_player: The startup animation player must be an absolute path to play.sh without control "
        "characters"}},
      {"prompt hook escape", [](auto& r) { r.prompt_hook = "star\x1bship"; },
       {"prompt_hook: Prompt hook cannot contain control characters, newlines, or null bytes"}},
      {"situation defaults", [](auto& r) {
         // The first value has a g among its digits, the second has seven digits; two bad defaults
         // still give one finding.
         r.situation_colors = ShellSituationColors{"#12345g", "#1234567", {}, {}, {}, {}};
       },
       {"situation_colors: Situation default colors must be valid #RRGGBB hex strings"}},
      {"situation mixed case ok", [](auto& r) {
         r.situation_colors = ShellSituationColors{"#abcdef", "#ABCDEF", {}, {}, {}, {}};
       },
       {}},
      {"situation styles in root ssh git error order", [](auto& r) {
         // In a pair the background comes first and the foreground second. "white" is thus root's
         // foreground and "red" the background for errors, and root is reported first. A half that
         // is set gets checked even when the other is missing.
         r.situation_colors = ShellSituationColors{"#000000", "#ffffff", SituationColorPair{std::nullopt, "white"},
                                                   std::nullopt, std::nullopt, SituationColorPair{"red", std::nullopt}};
       },
       {"situation_colors: Invalid situation foreground hex", "situation_colors: Invalid situation background hex"}},
  };
  for (const auto& c : cases) {
    // A new request for each case, so that no change carries over into the next.
    ShellApplyRequest r = bash_request();
    c.change(r);
    const Issues issues = validate_shell_request(r);
    EXPECT_EQ(fields(issues), c.expected) << c.what;
    for (const auto& i : issues) {
      EXPECT_EQ(i.severity, design::validation::IssueSeverity::Error);
      EXPECT_FALSE(i.code.has_value());
    }
  }
}

// The value may hold something private, so the exact comparison also proves that "secret" does not
// get into the message.
TEST(ValidateShellRequest, GermanMessagesNameTheEntryNotTheValue) {
  LanguageGuard german(false);
  ShellApplyRequest r = bash_request();
  r.aliases["ll"] = "secret\nvalue";
  const Issues issues = validate_shell_request(r);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "Die Alias-Definition für „ll“ enthält einen verbotenen Zeilenumbruch oder ein Nullzeichen");
}

// Nothing has a special meaning between single quotes, so only the quote itself needs work: it
// closes the word, adds \' and opens it again, turning a'b into 'a'\''b'. Plain words are quoted
// too, and an empty value becomes '' so that it remains a word.
TEST(QuotePosixWord, QuotesEverythingAndReadsBack) {
  EXPECT_EQ(quote_posix_word(""), "''");
  EXPECT_EQ(quote_posix_word("a'b"), "'a'\\''b'");
  EXPECT_EQ(quote_posix_word("plain"), "'plain'");
  // Each value must survive quoting and unquoting unchanged, including one made only of quotes,
  // one that looks like an option and one with bytes outside ASCII.
  for (std::string value : {"", "a'b", "''", "$(rm -rf ~) `id` \\ \"x\"", "-n", "tab\there", "\xC3\xA4"}) {
    EXPECT_EQ(unquote_posix_single(quote_posix_word(value)), value) << value;
  }
}

// Blanks around the word are dropped, but every character inside it must be quoted or be an
// escaped quote. An open quote, bare text before or after the quotes and a lone backslash at the
// end each give nullopt, which differs from an empty value.
TEST(UnquotePosixSingle, RefusesWhatIsNotOneQuotedWord) {
  EXPECT_EQ(unquote_posix_single("'a'\\''b'"), "a'b");
  EXPECT_EQ(unquote_posix_single("  'x'  "), "x");
  EXPECT_EQ(unquote_posix_single("'open"), std::nullopt);
  EXPECT_EQ(unquote_posix_single("'a'b"), std::nullopt);
  EXPECT_EQ(unquote_posix_single("a'b'"), std::nullopt);
  EXPECT_EQ(unquote_posix_single("'a'\\"), std::nullopt);
}

TEST(DecodeShellValue, QuotesAndBackslashes) {
  EXPECT_EQ(decode_shell_value("  "), "");
  EXPECT_EQ(decode_shell_value("'a b'"), "a b");
  // Unlike unquote_posix_single, which returns nullopt for an open quote, this decoder hands the
  // text back as it stands.
  EXPECT_EQ(decode_shell_value("'broken"), "'broken");
  // Between double quotes a backslash goes away only before a double quote, $, a backslash or a
  // backtick. \x therefore keeps its backslash, and so does the last one, which has nothing after
  // it once the outer quotes are off.
  EXPECT_EQ(decode_shell_value(R"("a\"b\$c\\d\`e\x\")"), "a\"b$c\\d`e\\x\\");
  EXPECT_EQ(decode_shell_value("bare"), "bare");
}

TEST(ParseAliasAndExport, Forms) {
  using P = std::optional<std::pair<std::string, std::string>>;
  EXPECT_EQ(parse_alias_definition("ll='ls -la'"), (P{{"ll", "ls -la"}}));
  // A blank may stand in place of the equals sign.
  EXPECT_EQ(parse_alias_definition("ll ls"), (P{{"ll", "ls"}}));
  EXPECT_EQ(parse_alias_definition("ll"), std::nullopt);

  EXPECT_EQ(parse_export_assignment("EDITOR='nvim'"), (P{{"EDITOR", "nvim"}}));
  EXPECT_EQ(parse_export_assignment("A=\"x y\""), (P{{"A", "x y"}}));
  EXPECT_EQ(parse_export_assignment("P=/usr/bin:/bin"), (P{{"P", "/usr/bin:/bin"}}));
  // Unquoted, the blank would end the value in a shell and make y a second argument, so the line
  // is refused rather than cut to x.
  EXPECT_EQ(parse_export_assignment("A=x y"), std::nullopt);
  EXPECT_EQ(parse_export_assignment("A="), std::nullopt);
  EXPECT_EQ(parse_export_assignment("=x"), std::nullopt);
  EXPECT_EQ(parse_export_assignment("A"), std::nullopt);
  // Double quotes still allow expansion: the real value would depend on HOME, or on the output of
  // a command in the next check, so neither is reported as a fixed text.
  EXPECT_EQ(parse_export_assignment("A=\"$HOME/x\""), std::nullopt);
  EXPECT_EQ(parse_export_assignment("A=\"`id`\""), std::nullopt);
  EXPECT_EQ(parse_export_assignment("A=a;b"), std::nullopt);
}

TEST(FindAnimationPlayerCall, LooksAtMostFourLinesAfterTheComment) {
  const std::string head = "x\n  # Mirevane startup animation\n";
  // The call is the fourth line after the comment, the last one searched; in the next check the
  // extra "d" makes it the fifth.
  EXPECT_EQ(find_animation_player_call(head + "a\nb\nc\n  sh '/p/play.sh'\n", unquote_posix_single), "/p/play.sh");
  EXPECT_EQ(find_animation_player_call(head + "a\nb\nc\nd\nsh '/p/play.sh'\n", unquote_posix_single), std::nullopt);
  // A sh line that the decoder rejects does not end the search, so the quoted call on the
  // following line is found.
  EXPECT_EQ(find_animation_player_call(head + "sh unquoted\nsh '/q/play.sh'\n", unquote_posix_single), "/q/play.sh");
  // Without the comment line even a well-formed call is not taken for the player.
  EXPECT_EQ(find_animation_player_call("sh '/p/play.sh'\n", unquote_posix_single), std::nullopt);
}

TEST(StartupAnimationCall, MatchesTheListing) {
  // The path holds a blank and an apostrophe, so the golden text fixes the quoting along with the
  // rest of the call.
  EXPECT_EQ(render_startup_animation_call("/opt/it's here/play.sh"),
            test::read_file(test::source_dir() / "tests/adapters/shells/golden/animation_call.sh"));
  // Bytes that are not UTF-8 become U+FFFD instead of reaching the shell text raw.
  const std::string text = render_startup_animation_call(Path("/a/\xff/play.sh"));
  EXPECT_NE(text.find("sh '/a/\xEF\xBF\xBD/play.sh'\n"), std::string::npos);
}

TEST(SituationPairs, DefaultsFillTheMissingSide) {
  using P = std::optional<std::pair<std::string, std::string>>;
  EXPECT_EQ(resolve_situation_pair(std::nullopt, "#000000", "#FFFFFF"), std::nullopt);
  // A pair with neither side set counts as no pair, so the defaults alone never produce colours.
  EXPECT_EQ(resolve_situation_pair(SituationColorPair{}, "#000000", "#FFFFFF"), std::nullopt);
  // The missing foreground comes from the second default, and the given background keeps its mixed
  // case.
  EXPECT_EQ(resolve_situation_pair(SituationColorPair{"#AbCdEf", std::nullopt}, "#000000", "#FFFFFF"),
            (P{{"#AbCdEf", "#FFFFFF"}}));
  EXPECT_EQ(resolve_situation_pair(SituationColorPair{std::nullopt, "#111111"}, "#000000", "#FFFFFF"),
            (P{{"#000000", "#111111"}}));
  EXPECT_TRUE(is_hex_rgb("#a1B2c3"));
  EXPECT_FALSE(is_hex_rgb("#a1B2c"));
  // Seven characters long like a valid colour, but without the leading #, so length alone does not
  // decide.
  EXPECT_FALSE(is_hex_rgb("a1B2c3f"));
  EXPECT_FALSE(is_hex_rgb("#a1B2cg"));
}

}  // namespace
}  // namespace zarnwick::adapters::shells
