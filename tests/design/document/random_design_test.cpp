/*
 * Compares this program's JSON handling with an independent implementation. Each random design is
 * written to a file, Python reads all the files and writes them to a second directory, and both
 * versions are parsed here. The two parsed values must be equal, both must read as the design they
 * came from, and writing that design again must give the first text.
 */
#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/document/document.hpp"
#include "design_fixtures.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"
#include "system/process/process.hpp"

namespace zarnwick::design::document {
namespace {

namespace fs = std::filesystem;
namespace pj = platform::json;

// Python's json module reads each file strictly (no NaN, no duplicate tricks) and writes it
// back with ASCII escapes, so the program's reader also sees \u escapes and surrogate pairs.
constexpr const char* kPythonRoundTrip = R"PY(
import json, os, sys
src, dst = sys.argv[1], sys.argv[2]
def no_constants(name):
    raise ValueError("non-standard number " + name)
for name in sorted(os.listdir(src)):
    with open(os.path.join(src, name), encoding="utf-8") as f:
        text = f.read()
    value = json.loads(text, parse_constant=no_constants)
    assert not text.endswith("\n")
    with open(os.path.join(dst, name), "w", encoding="ascii") as f:
        json.dump(value, f, ensure_ascii=True)
)PY";

TEST(RandomDesigns, PythonAndOurReaderSeeTheSameValues) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  zarnwick::test::TempHome home;
  const fs::path in = home.home() / "in", out = home.home() / "out";
  fs::create_directories(in);
  fs::create_directories(out);

  // The fixed seed lets the index printed with a failure lead back to the same design.
  std::mt19937_64 rng(8);
  std::vector<DesignModel> designs;
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    designs.push_back(fixtures::random_design(rng));
    std::string text;
    ASSERT_TRUE(write_design_json(designs.back(), text));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python starts. Index 7 gives 007.json, and the result is later looked up under that same
    // name.
    std::ofstream(in / fmt::format("{:03}.json", i), std::ios::binary) << text;
    texts.push_back(std::move(text));
  }

  auto run = system::process::run_captured("/usr/bin/python3", std::vector<std::string>{"-c", kPythonRoundTrip, in.string(), out.string()}, {},
                                           1 << 20, std::chrono::seconds(60));
  // Two kinds of failure are kept apart: this one means that the run itself failed, the next that
  // the script ended with an error, for example on a non-standard number.
  ASSERT_TRUE(run) << system::process::describe_run_failure(run.error());
  ASSERT_TRUE(run->success) << run->stderr_text;

  for (std::size_t i = 0; i < designs.size(); ++i) {
    const std::string from_python = zarnwick::test::read_file(out / fmt::format("{:03}.json", i));
    auto python_value = pj::parse(from_python);
    auto our_value = pj::parse(texts[i]);
    ASSERT_TRUE(python_value && our_value) << i;
    // Comparing parsed values leaves out spacing and escapes, which differ between the two texts.
    EXPECT_EQ(*python_value, *our_value) << i;
    auto via_python = read_design_model(*python_value);
    ASSERT_TRUE(via_python) << i << ": " << via_python.error();
    EXPECT_EQ(*via_python, designs[i]) << i << "\n" << texts[i];
    auto direct = read_design_model(*our_value);
    ASSERT_TRUE(direct) << direct.error();
    EXPECT_EQ(*direct, designs[i]);
    std::string again;
    ASSERT_TRUE(write_design_json(*direct, again));
    EXPECT_EQ(again, texts[i]);
  }
}

}  // namespace
}  // namespace zarnwick::design::document
