// The parser against Python's tomllib: the same accept/refuse decision and the same decoded
// values, over generated documents and over the hand-written cases; and every accepted text
// prints back byte for byte.
#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/toml/toml_support.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::platform::toml {
namespace {

namespace fs = std::filesystem;

// Makes a document readable in a failure message. A line feed shows as \n followed by a real
// break, and other control characters show as hex, so a CRLF line ends in \x0d\n. The loop
// variable is unsigned because bytes above 0x7F could otherwise be negative and fall into the
// control range.
std::string escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\n') out += "\\n\n";
    else if (c < 0x20 || c == 0x7F) out += fmt::format("\\x{:02x}", c);
    else out += static_cast<char>(c);
  }
  return out;
}

// The tally of one run. A document counts as accepted when both parsers take it, even if their
// values then differ, and each mismatch holds the file name, the reason and the text.
struct Outcome {
  int compared = 0, accepted = 0;
  std::vector<std::string> mismatches;
};

// Runs the oracle once over the whole list and pairs its answers with the files by index.
Outcome compare_with_oracle(const std::vector<fs::path>& files) {
  Outcome o;
  zarnwick::test::TempHome scratch;
  auto verdicts = test::run_oracle(files, scratch.root());
  // This has to be an EXPECT, since ASSERT cannot leave a function that returns a value. The loop
  // therefore stops at the shorter of the two lists.
  EXPECT_EQ(verdicts.size(), files.size()) << "the Python oracle did not answer for every file";
  for (std::size_t i = 0; i < files.size() && i < verdicts.size(); ++i) {
    std::string text = zarnwick::test::read_file(files[i]);
    auto doc = Document::parse(text);
    bool ours = doc.has_value();
    // An answer without an ok field counts as a refusal.
    bool theirs = verdicts[i].value("ok", false);
    ++o.compared;
    std::string why;
    if (ours != theirs) {
      why = ours ? "we accept, tomllib refuses" : "we refuse (" + doc.error().text() + "), tomllib accepts";
    } else if (ours) {
      ++o.accepted;
      nlohmann::json mine = test::tagged(doc->root());
      // Values are compared before the printed text, so a document gives one reason at most.
      if (mine != verdicts[i]["value"]) why = "values differ: ours " + mine.dump() + " tomllib " + verdicts[i]["value"].dump();
      else if (doc->print() != text) why = "printed text differs from the input";
    }
    if (!why.empty()) o.mismatches.push_back(files[i].filename().string() + ": " + why + "\n" + escaped(text));
  }
  return o;
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The fixed seed makes the documents repeatable. Percentages are compared by multiplying, which
// avoids rounding: with 3000 documents and bounds of 10 and 60, between 300 and 1800 must be
// accepted.
void check_generated(unsigned seed, int broken_percent, int min_accepted_percent, int max_accepted_percent) {
  zarnwick::test::TempHome home;
  test::Generator gen(seed, broken_percent);
  std::vector<fs::path> files;
  for (int i = 0; i < 3000; ++i) files.push_back(home.write(fmt::format("corpus/{:05}.toml", i), gen.document()));
  Outcome o = compare_with_oracle(files);
  // Eight documents are shown in full at most; the check below gives the total.
  for (std::size_t i = 0; i < std::min<std::size_t>(o.mismatches.size(), 8); ++i) ADD_FAILURE() << o.mismatches[i];
  EXPECT_TRUE(o.mismatches.empty()) << o.mismatches.size() << " of " << o.compared << " documents differ";
  // The corpus must exercise both sides of the decision.
  EXPECT_GE(o.accepted * 100, o.compared * min_accepted_percent);
  EXPECT_LE(o.accepted * 100, o.compared * max_accepted_percent);
}

TEST(TomlDifferential, GeneratedCorpusWithBrokenValuesAgreesWithTomllib) { check_generated(20261219, 15, 10, 60); }

// Valid values only: what is refused here is refused for its tables and keys.
TEST(TomlDifferential, GeneratedCorpusOfValidValuesAgreesWithTomllib) { check_generated(4242, 0, 40, 95); }

TEST(TomlDifferential, HandWrittenCasesAgreeWithTomllibAndTheirFolder) {
  for (const char* folder : {"valid", "invalid"}) {
    auto files = files_in(fs::path(ZW_TOML_CASES) / folder);
    ASSERT_FALSE(files.empty());
    Outcome o = compare_with_oracle(files);
    for (const auto& m : o.mismatches) ADD_FAILURE() << m;
    // The folder decides the verdict: all of valid must be accepted and none of invalid. Agreement
    // with tomllib alone would miss a case filed in the wrong folder.
    EXPECT_EQ(o.accepted, std::string(folder) == "valid" ? o.compared : 0) << folder;
  }
}

// The seeds carry no expected verdict of their own, so agreement is the whole check.
TEST(TomlDifferential, FuzzSeedsAgreeWithTomllib) {
  auto files = files_in(ZW_TOML_FUZZ_CORPUS);
  ASSERT_FALSE(files.empty());
  Outcome o = compare_with_oracle(files);
  for (const auto& m : o.mismatches) ADD_FAILURE() << m;
}

}  // namespace
}  // namespace zarnwick::platform::toml
