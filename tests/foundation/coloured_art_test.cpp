// Real coloured art, made at test time with toilet and lolcat, read by the ANSI parser, the
// coloured-art conversion and the pasted-art command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "foundation/ansi.hpp"
#include "commands/call.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::foundation {
namespace {

namespace fs = std::filesystem;
namespace process = system::process;

// Looks in three fixed directories, in this order, and not in PATH. A program installed elsewhere
// counts as absent, and the tests that need it are skipped.
std::optional<std::string> find_program(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/games", "/usr/local/bin"}) {
    const fs::path p = fs::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

// lolcat (Ruby) prints nothing for text it cannot read as UTF-8 under the C locale.
std::string run_tool(const std::string& program, const std::vector<std::string>& args) {
  auto out = process::run_captured(program, args, {{"LC_ALL", "C.UTF-8"}}, 1 << 20, std::chrono::seconds(20));
  // A failed start, a bad exit and empty output all count as failures. The failure is recorded
  // without ending the test, so callers go on with whatever text came back, possibly none.
  if (!out || !out->success || out->stdout_text.empty()) ADD_FAILURE() << program << " failed";
  return out ? out->stdout_text : std::string();
}

// CSI sequences (ECMA-48 form), found independently of the parser under test.
std::string strip_escapes(const std::string& text) {
  // Parameter bytes, then intermediate bytes, then one final byte: ESC [ 38;5;196 m R becomes R.
  // Escapes of other forms stay in the text and would show up as a difference.
  static const std::regex csi("\x1b\\[[\x30-\x3f]*[\x20-\x2f]*[\x40-\x7e]");
  return std::regex_replace(text, csi, "");
}

// Follows the parser's rules for line ends so that the two can be compared: "a\n\nb\n\n" gives
// "a", "", "b". Trailing empty lines go, inner ones stay, and empty text still gives one empty
// line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

class ColouredArt : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    toilet_ = find_program("toilet");
    lolcat_ = find_program("lolcat");
    // A skip in SetUp keeps the test body from running, so the bodies and samples() can
    // dereference both paths without checking them.
    if (!toilet_ || !lolcat_) GTEST_SKIP() << "toilet and lolcat come with the set-up script (scripts/packages.txt)";
  }

  std::vector<std::string> samples() {
    std::vector<std::string> out;
    out.push_back(run_tool(*toilet_, {"--gay", "Zarn"}));
    out.push_back(run_tool(*toilet_, {"--metal", "-f", "future", "Wick"}));
    // lolcat gets uncoloured art from a file, so the colours in its output are its own.
    const fs::path plain = home_.write("plain.txt", run_tool(*toilet_, {"-f", "mono9", "Zw"}));
    // For lolcat -f forces colour although the output is not a terminal, while for toilet it names
    // the font. The fixed seed -S makes the rainbow repeatable; -t in the next sample switches to
    // 24-bit colour, so both colour forms are read.
    out.push_back(run_tool(*lolcat_, {"-f", "-S", "7", plain.string()}));
    out.push_back(run_tool(*lolcat_, {"-f", "-t", "-S", "11", "-F", "0.3", plain.string()}));
    return out;
  }

  zarnwick::test::TempHome home_;
  std::optional<std::string> toilet_;
  std::optional<std::string> lolcat_;
};

TEST_F(ColouredArt, RunTextsAreTheArtWithoutItsEscapes) {
  for (const auto& art : samples()) {
    SCOPED_TRACE(art);
    // Without this check uncoloured output would pass the comparison below and prove nothing.
    ASSERT_NE(art.find('\x1b'), std::string::npos);
    std::vector<std::string> joined;
    // The limits are far above the size of the samples, so no line or run is cut off.
    for (const auto& line : parse_ansi_runs(art, 65536, 65536)) {
      std::string text;
      for (const auto& run : line) text += run.text;
      joined.push_back(text);
    }
    EXPECT_EQ(joined, split_lines(strip_escapes(art)));
  }
}

TEST_F(ColouredArt, BecomesALogoWithAtMostNineColours) {
  for (const auto& art : samples()) {
    SCOPED_TRACE(art);
    auto logo = ansi_art_to_logo(art);
    ASSERT_TRUE(logo) << logo.error().text();
    // At least one colour must be found; otherwise losing all colours would satisfy the upper
    // limit too.
    EXPECT_GE(logo->color_count, 1u);
    EXPECT_LE(logo->color_count, 9u);
    EXPECT_EQ(logo->line_colors.size(), logo->lines.size());
    // The samples are coloured with plain colour sequences, so a note here means that one of them
    // was taken for something else.
    for (const auto& note : logo->notes) EXPECT_NE(note.kind, "escapes_removed");
  }
}

TEST_F(ColouredArt, PastedCommandGivesTheSameLinesWithAndWithoutColour) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"Zarn"}, {"-f", "future", "Wick"}}) {
    std::vector<std::string> coloured_args = args;
    // Put in front, so that -f and its font name stay next to each other.
    coloured_args.insert(coloured_args.begin(), "--gay");
    const auto coloured = call("import_ascii_art_cmd", {{"text", run_tool(*toilet_, coloured_args)}});
    const auto plain = call("import_ascii_art_cmd", {{"text", run_tool(*toilet_, args)}});
    ASSERT_TRUE(coloured->ok) << coloured->value.dump();
    ASSERT_TRUE(plain->ok) << plain->value.dump();
    // Two empty results would be equal as well. The notes are not compared, because the escapes in
    // the coloured text are reported there.
    EXPECT_FALSE(plain->value["lines"].empty());
    EXPECT_EQ(coloured->value["lines"], plain->value["lines"]);
    EXPECT_EQ(coloured->value["width"], plain->value["width"]);
  }
}

}  // namespace
}  // namespace zarnwick::foundation
