// fastfetch's presets: the listing and data-path readers, and finding and reading one preset
// through the stand-in, whose presets (tests/fakes/share/fastfetch) are copied into the
// temporary XDG data folder.
#include "adapters/fastfetch/presets.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapters/fastfetch/language.hpp"
#include "lib/commands/call.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;

std::string message(const lib::AppError& e) { return lib::localize_app_error(e).message; }

TEST(ParsePresetList, EdgeCases) {
  const std::string name64 = std::string(58, 'n') + ".jsonc";
  struct Case {
    std::string output;
    std::vector<std::string> names;
  } cases[] = {
      // The entry after ci.jsonc has lost its folder.
      {"all.jsonc\nexamples/\n| 9.jsonc\n  | 10.jsonc\nci.jsonc\n| 11.jsonc\n",
       {"all.jsonc", "examples/9.jsonc", "examples/10.jsonc", "ci.jsonc"}},
      {"notes.txt\nmy preset.jsonc\nexamples/\n  | my 9.jsonc\n  | 8.jsonc\n", {"examples/8.jsonc"}},
      // A folder line that is no name keeps the folder before it.
      {"examples/\nbad dir/\n  | 3.jsonc\n", {"examples/3.jsonc"}},
      {"a.jsonc\r\nexamples/\r\n  | 1.jsonc\r\n", {"a.jsonc", "examples/1.jsonc"}},
      {"| 1.jsonc\n/usr/share/fastfetch/presets/\n/\n", {}},
      {name64 + "\n" + "x" + name64 + "\n", {name64}},
      // Entries need not end in .jsonc; ".." is a plain name here and is judged by the file system.
      {"examples/\n  | README\n../\n  | x.jsonc\n", {"examples/README", "../x.jsonc"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_preset_list(c.output), c.names) << c.output;
}

TEST(FetchDataPaths, EdgeCases) {
  struct Case {
    std::string output;
    std::vector<fs::path> folders;
  } cases[] = {
      {"/home/u/.local/share/fastfetch/\n/usr/local/share/fastfetch/\n/usr/share/fastfetch/\n",
       {"/home/u/.local/share/fastfetch/", "/usr/local/share/fastfetch/", "/usr/share/fastfetch/"}},
      {"Data paths ((*) = exists):\n\n (*) /a/fastfetch/\n     /b/fastfetch/\n\n", {"/a/fastfetch/", "/b/fastfetch/"}},
      {"(*)(*)/c/\r\n(*) (*) /d/\nrelative/fastfetch/\n  /e f/  \n", {"/c/", "/e f/"}},
      {"", {}},
      {"Heading\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fetch_data_paths(c.output), c.folders) << c.output;

  std::string_view rest = "x\n/one/\n\n/two/";
  EXPECT_EQ(next_fetch_data_path(rest), "/one/");
  EXPECT_EQ(rest, "\n/two/");
  EXPECT_EQ(next_fetch_data_path(rest), "/two/");
  EXPECT_EQ(next_fetch_data_path(rest), std::nullopt);
}

class PresetsTest : public ::testing::Test {
 protected:
  test::TempHome home;
  fs::path presets = home.data() / "fastfetch/presets";

  PresetsTest() {
    fs::copy(test::source_dir() / "tests/fakes/share/fastfetch", home.data() / "fastfetch",
             fs::copy_options::recursive);
  }
  FastfetchRunner runner() { return fastfetch_context().runner(); }
  // The error's text in both languages.
  std::pair<std::string, std::string> texts(auto&& run) {
    std::pair<std::string, std::string> out;
    {
      Language de(false);
      auto r = run();
      out.first = r ? "<success>" : message(r.error());
    }
    Language en(true);
    auto r = run();
    out.second = r ? "<success>" : message(r.error());
    return out;
  }
};

TEST_F(PresetsTest, ListingThroughTheStandIn) {
  fs::create_symlink(home.root() / "elsewhere.jsonc", presets / "zz-dangling.jsonc");
  fs::create_directory(presets / "unused");
  home.write(".local/share/fastfetch/presets/readme.txt", "not a preset\n");
  auto names = list_fastfetch_presets(runner());
  ASSERT_TRUE(names) << message(names.error());
  EXPECT_EQ(*names, (std::vector<std::string>{"aurora.jsonc", "examples/1.jsonc", "examples/2.jsonc", "minimal.jsonc",
                                              "neon.jsonc", "zz-dangling.jsonc"}))
      << "the files after the examples block are listed too; an empty folder adds nothing";

  fs::remove_all(presets);
  names = list_fastfetch_presets(runner());
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
}

TEST_F(PresetsTest, ReadsAListedPresetFromInsideThePresetsFolder) {
  auto text = read_fastfetch_preset(runner(), "examples/2.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(*text, test::read_file(presets / "examples/2.jsonc"));
  // A link that stays inside the presets folder is followed.
  fs::create_symlink("examples/1.jsonc", presets / "tree.jsonc");
  text = read_fastfetch_preset(runner(), "tree.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(*text, test::read_file(presets / "examples/1.jsonc"));
  // The name goes to no command line: fastfetch is only asked for its two lists.
  const std::string log = home.read_fake_log();
  EXPECT_EQ(log, "fastfetch --list-presets\nfastfetch --list-data-paths\n"
                 "fastfetch --list-presets\nfastfetch --list-data-paths\n");
}

TEST_F(PresetsTest, RefusesNamesThatAreNotListedOrLeadOutside) {
  home.write("outside.jsonc", "{}");
  fs::create_symlink(home.home() / "outside.jsonc", presets / "outside.jsonc");
  fs::create_directories(presets / "examples/sub");
  struct Case {
    std::string name;
    std::pair<std::string, std::string> texts;
  } cases[] = {
      {"examples/../aurora.jsonc",
       {"Ungültige Eingabe: unbekannte Fastfetch-Vorlage „examples/../aurora.jsonc“",
        "Invalid input: unknown Fastfetch preset 'examples/../aurora.jsonc'"}},
      {"../outside.jsonc",
       {"Ungültige Eingabe: unbekannte Fastfetch-Vorlage „../outside.jsonc“",
        "Invalid input: unknown Fastfetch preset '../outside.jsonc'"}},
      {"Aurora.jsonc",
       {"Ungültige Eingabe: unbekannte Fastfetch-Vorlage „Aurora.jsonc“",
        "Invalid input: unknown Fastfetch preset 'Aurora.jsonc'"}},
      {"aurora.jsonc ",
       {"Ungültige Eingabe: unbekannte Fastfetch-Vorlage „aurora.jsonc “",
        "Invalid input: unknown Fastfetch preset 'aurora.jsonc '"}},
      {"outside.jsonc",
       {"Ungültige Eingabe: die Vorlage „outside.jsonc“ wurde nicht gefunden",
        "Invalid input: preset 'outside.jsonc' was not found"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts([&] { return read_fastfetch_preset(runner(), c.name); }), c.texts) << c.name;

  // A listed ".." entry resolves to the presets folder's parent: outside, so not found.
  home.write("list", "../\n  | outside.jsonc\n");
  home.set_env("FAKE_FASTFETCH_PRESET_LIST", (home.home() / "list").string());
  fs::rename(home.home() / "outside.jsonc", home.data() / "fastfetch/outside.jsonc");
  EXPECT_EQ(texts([&] { return read_fastfetch_preset(runner(), "../outside.jsonc"); }).second,
            "Invalid input: preset '../outside.jsonc' was not found");
}

TEST_F(PresetsTest, SizeLimitAndFolders) {
  const std::string body = "{\"modules\": [\"cpu\"]}\n";
  home.write(".local/share/fastfetch/presets/big.jsonc", body + std::string(524288 - body.size(), ' '));
  auto text = read_fastfetch_preset(runner(), "big.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(text->size(), 524288u);

  home.write(".local/share/fastfetch/presets/big.jsonc", body + std::string(524289 - body.size(), ' '));
  const std::pair<std::string, std::string> refused = {
      "Ungültige Eingabe: die Vorlage „big.jsonc“ ist keine normale Datei passender Größe",
      "Invalid input: preset 'big.jsonc' is not a regular file of reasonable size"};
  EXPECT_EQ(texts([&] { return read_fastfetch_preset(runner(), "big.jsonc"); }), refused);

  // Listed as a file, found as a folder: refused with the same words.
  fs::remove(presets / "big.jsonc");
  fs::create_directory(presets / "big.jsonc");
  home.write("list", "big.jsonc\n");
  home.set_env("FAKE_FASTFETCH_PRESET_LIST", (home.home() / "list").string());
  EXPECT_EQ(texts([&] { return read_fastfetch_preset(runner(), "big.jsonc"); }), refused);

  // Bytes that are not UTF-8 fail as a read error.
  home.write("list", "latin1.jsonc\n");
  home.write(".local/share/fastfetch/presets/latin1.jsonc", "{\"display\": {\"separator\": \"\xe4\"}}");
  auto latin1 = read_fastfetch_preset(runner(), "latin1.jsonc");
  ASSERT_FALSE(latin1);
  EXPECT_EQ(latin1.error().code(), "io");
}

TEST_F(PresetsTest, DataFoldersInOrderAndMarked) {
  // The first data folder without the preset does not decide; the next one that has it does.
  const fs::path second = home.root() / "second/fastfetch";
  home.write("list", "only-second.jsonc\n");
  home.set_env("FAKE_FASTFETCH_PRESET_LIST", (home.home() / "list").string());
  fs::create_directories(second / "presets");
  {
    std::ofstream(second / "presets/only-second.jsonc") << "{}";
  }
  auto text = read_preset_from({home.data() / "fastfetch/", second}, "only-second.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(*text, "{}");
  // A folder that holds the name as a link leading out decides nothing either.
  fs::create_symlink(second / "presets/only-second.jsonc", presets / "only-second.jsonc");
  EXPECT_TRUE(read_preset_from({home.data() / "fastfetch/", second}, "only-second.jsonc"));
  EXPECT_EQ(texts([&] { return read_preset_from({}, "aurora.jsonc"); }).second,
            "Invalid input: preset 'aurora.jsonc' was not found");

  home.set_env("FAKE_FASTFETCH_PRESET_LIST", std::nullopt);
  home.set_env("FAKE_FASTFETCH_MODE", "marked");
  text = read_fastfetch_preset(runner(), "minimal.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(*text, test::read_file(presets / "minimal.jsonc"));
}

TEST_F(PresetsTest, FastfetchMissingOrFailing) {
  home.set_env("FAKE_FASTFETCH_MODE", "fail");
  Language en(true);
  auto failed = list_fastfetch_presets(runner());
  ASSERT_FALSE(failed);
  EXPECT_EQ(message(failed.error()),
            "Internal error: fastfetch --list-presets failed: fastfetch: simulated failure");

  home.set_env("PATH", (home.root() / "empty").string());
  for (auto [english, text] : {std::pair{true, "Capability not supported: fastfetch (not installed)"},
                               std::pair{false, "Nicht unterstützt: fastfetch (not installed)"}}) {
    Language lang(english);
    auto listed = list_fastfetch_presets(runner());
    ASSERT_FALSE(listed);
    EXPECT_EQ(message(listed.error()), text);
    auto read = read_fastfetch_preset(runner(), "aurora.jsonc");
    ASSERT_FALSE(read);
    EXPECT_EQ(message(read.error()), text);
  }
}

class PresetCommandTest : public lib::commands::test::CommandTest {
 protected:
  test::TempHome home;
  PresetCommandTest() {
    fs::copy(test::source_dir() / "tests/fakes/share/fastfetch", home.data() / "fastfetch",
             fs::copy_options::recursive);
  }
};

TEST_F(PresetCommandTest, ListThroughTheDispatcher) {
  using lib::commands::Json;
  for (bool english : {true, false}) {
    Language lang(english);
    auto listed = call("list_fastfetch_presets_cmd", Json::object());
    ASSERT_TRUE(listed->ok) << listed->value.dump();
    EXPECT_EQ(listed->value.dump(),
              R"(["aurora.jsonc","examples/1.jsonc","examples/2.jsonc","minimal.jsonc","neon.jsonc"])");
  }
  home.set_env("PATH", (home.root() / "empty").string());
  for (auto [english, text] : {std::pair{true, "Capability not supported: fastfetch (not installed)"},
                               std::pair{false, "Nicht unterstützt: fastfetch (not installed)"}}) {
    Language lang(english);
    auto missing = call("list_fastfetch_presets_cmd", Json::object());
    ASSERT_FALSE(missing->ok);
    EXPECT_EQ(missing->value, (Json{{"kind", "capability_unsupported"}, {"message", text}}));
  }
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
