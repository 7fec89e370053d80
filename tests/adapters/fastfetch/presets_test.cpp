// fastfetch's presets: the listing and data-path readers, and finding and reading one preset
// through the stand-in, whose presets (tests/fakes/share/fastfetch) are copied into the
// temporary XDG data folder.
#include "adapters/fastfetch/presets.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "adapters/fastfetch/language.hpp"
#include "commands/call.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;

// The wording follows the language in force when this is called, so a test that compares exact
// text must keep its Language object alive until message() has returned.
std::string message(const lib::AppError& e) { return lib::localize_app_error(e).message; }

// A line ending in a slash opens a folder and lines with a bar join it: "examples/" then "  |
// 10.jsonc" gives "examples/10.jsonc", with or without the indent. A plain name closes the folder,
// and a bar line with no open folder is dropped. Names with a space are dropped too, as is
// notes.txt, which has no .jsonc ending outside a folder.
TEST(ParsePresetList, EdgeCases) {
  // 58 letters and the 6 characters of ".jsonc" make 64, the longest name accepted here. The row
  // that uses it puts an "x" before the same name, and those 65 characters are dropped.
  const std::string name64 = std::string(58, 'n') + ".jsonc";
  struct Case {
    std::string output;
    // The comparison is on the whole vector, so the order of the output must be kept as well.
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

// Only absolute paths count; headings, blank lines and relative paths are skipped. Marks standing
// directly together are removed, so "(*)(*)/c/" gives "/c/", but after a mark and a space a second
// mark is no longer removed, which drops "(*) (*) /d/". Outer spaces go and inner ones stay, as in
// "/e f/".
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

  // Each call moves the view past what it has read, so the caller loops until nullopt. The first
  // call skips "x", returns "/one/" and takes that line's newline with it; the blank line is left
  // for the second call. The last line counts even without a newline.
  std::string_view rest = "x\n/one/\n\n/two/";
  EXPECT_EQ(next_fetch_data_path(rest), "/one/");
  EXPECT_EQ(rest, "\n/two/");
  EXPECT_EQ(next_fetch_data_path(rest), "/two/");
  EXPECT_EQ(next_fetch_data_path(rest), std::nullopt);
}

// GoogleTest builds a new fixture object for each test, so a test may add, replace or delete
// presets without affecting the next one.
class PresetsTest : public ::testing::Test {
 protected:
  // Must stay declared before presets, whose initializer calls home.data(); members are
  // initialized in the order of declaration.
  test::TempHome home;
  fs::path presets = home.data() / "fastfetch/presets";

  PresetsTest() {
    // Recursive, because the presets lie in nested folders. The copy creates the fastfetch folder
    // itself but not its parents, so home.data() has to exist by now.
    fs::copy(test::source_dir() / "tests/fakes/share/fastfetch", home.data() / "fastfetch",
             fs::copy_options::recursive);
  }
  FastfetchRunner runner() { return fastfetch_context().runner(); }
  // The error's text in both languages.
  std::pair<std::string, std::string> texts(auto&& run) {
    // run is called twice, once in each language, so it must give the same outcome when repeated.
    // A success is turned into a marker text, which makes the comparison fail readably and keeps
    // error() from being asked of a result that has none.
    std::pair<std::string, std::string> out;
    {
      // False selects German and true English. The block ends this object's life before the
      // English one is made, so the two never overlap.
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
  // The target does not exist, yet the name is expected in the listing: being listed says nothing
  // about whether a preset can be read.
  fs::create_symlink(home.root() / "elsewhere.jsonc", presets / "zz-dangling.jsonc");
  fs::create_directory(presets / "unused");
  home.write(".local/share/fastfetch/presets/readme.txt", "not a preset\n");
  auto names = list_fastfetch_presets(runner());
  ASSERT_TRUE(names) << message(names.error());
  EXPECT_EQ(*names, (std::vector<std::string>{"aurora.jsonc", "examples/1.jsonc", "examples/2.jsonc", "minimal.jsonc",
                                              "neon.jsonc", "zz-dangling.jsonc"}))
      << "the files after the examples block are listed too; an empty folder adds nothing";

  // With no presets folder at all, the listing is an empty success and not an error.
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
  // The link's target is relative and so resolves from the folder that holds the link, giving
  // presets/examples/1.jsonc.
  text = read_fastfetch_preset(runner(), "tree.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(*text, test::read_file(presets / "examples/1.jsonc"));
  // The name goes to no command line: fastfetch is only asked for its two lists.
  const std::string log = home.read_fake_log();
  // Two reads make four lines. Each read asks for the listing first and then for the data folders.
  EXPECT_EQ(log, "fastfetch --list-presets\nfastfetch --list-data-paths\n"
                 "fastfetch --list-presets\nfastfetch --list-data-paths\n");
}

TEST_F(PresetsTest, RefusesNamesThatAreNotListedOrLeadOutside) {
  home.write("outside.jsonc", "{}");
  // The link sits in the presets folder and ends in .jsonc, so it is listed; only its target lies
  // outside. That gets it past the name check and on to the check of the resolved path.
  fs::create_symlink(home.home() / "outside.jsonc", presets / "outside.jsonc");
  fs::create_directories(presets / "examples/sub");
  // Two refusals are told apart. The first four names are not in the listing, which is matched
  // exactly: case and a trailing space count, and "examples/../aurora.jsonc" is unknown although
  // it would lead to a real file. The last name is listed but leads outside, so it is "not found".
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
  // Moves the file to where presets/../outside.jsonc points. It now exists there, so the refusal
  // comes from its place and not from its absence.
  fs::rename(home.home() / "outside.jsonc", home.data() / "fastfetch/outside.jsonc");
  EXPECT_EQ(texts([&] { return read_fastfetch_preset(runner(), "../outside.jsonc"); }).second,
            "Invalid input: preset '../outside.jsonc' was not found");
}

TEST_F(PresetsTest, SizeLimitAndFolders) {
  // Valid JSON of 21 bytes. Padding it with 524267 spaces gives exactly 524288 bytes, the largest
  // size that is still read.
  const std::string body = "{\"modules\": [\"cpu\"]}\n";
  home.write(".local/share/fastfetch/presets/big.jsonc", body + std::string(524288 - body.size(), ' '));
  auto text = read_fastfetch_preset(runner(), "big.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(text->size(), 524288u);

  // One byte more, 524289, is over the limit.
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
  // The byte 0xE4 opens a three-byte sequence in UTF-8, but a quotation mark follows it, so the
  // text is malformed. The environment still points at the list file, so rewriting that file is
  // enough to get this name listed.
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
    // The stream is a temporary and closes at the end of this statement, so the bytes are on file
    // before the read below.
    std::ofstream(second / "presets/only-second.jsonc") << "{}";
  }
  // The folders are searched in the order given, and may be written with or without a closing
  // slash.
  auto text = read_preset_from({home.data() / "fastfetch/", second}, "only-second.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(*text, "{}");
  // A folder that holds the name as a link leading out decides nothing either.
  fs::create_symlink(second / "presets/only-second.jsonc", presets / "only-second.jsonc");
  EXPECT_TRUE(read_preset_from({home.data() / "fastfetch/", second}, "only-second.jsonc"));
  // With no folders to search the answer is "not found" and not "unknown": the name is not
  // compared with a listing here.
  EXPECT_EQ(texts([&] { return read_preset_from({}, "aurora.jsonc"); }).second,
            "Invalid input: preset 'aurora.jsonc' was not found");

  // The replaced listing has to go first. It names just only-second.jsonc, so minimal.jsonc would
  // be refused as unknown.
  home.set_env("FAKE_FASTFETCH_PRESET_LIST", std::nullopt);
  home.set_env("FAKE_FASTFETCH_MODE", "marked");
  text = read_fastfetch_preset(runner(), "minimal.jsonc");
  ASSERT_TRUE(text) << message(text.error());
  EXPECT_EQ(*text, test::read_file(presets / "minimal.jsonc"));
}

TEST_F(PresetsTest, FastfetchMissingOrFailing) {
  // A run that fails is reported as an internal error carrying the command and fastfetch's own
  // message.
  home.set_env("FAKE_FASTFETCH_MODE", "fail");
  Language en(true);
  auto failed = list_fastfetch_presets(runner());
  ASSERT_FALSE(failed);
  EXPECT_EQ(message(failed.error()),
            "Internal error: fastfetch --list-presets failed: fastfetch: simulated failure");

  // The failing mode is still set, but with no fastfetch to be found on PATH the error is a
  // different one: not supported instead of internal.
  home.set_env("PATH", (home.root() / "empty").string());
  // Only the words before the colon are translated; "(not installed)" stays the same in both
  // languages.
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

// Every file below the folder with its bytes, for checking that nothing was written.
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  // The map sorts by key, so two snapshots compare equal whatever order the file system lists its
  // entries in.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string key = fs::relative(e.path(), folder).string();
    // Links are tested first because is_regular_file() follows them; otherwise a link to a file
    // would be recorded by the file's content. Folders get an entry too, so a new empty one would
    // show up as a difference.
    out[key] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
               : e.is_regular_file() ? test::read_file(e.path())
                                     : "<folder>";
  }
  return out;
}

TEST_F(PresetsTest, EveryFixturePresetImports) {
  auto names = list_fastfetch_presets(runner());
  ASSERT_TRUE(names);
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_EQ(names->size(), 5u);
  for (const std::string& name : *names) {
    auto imported = import_fastfetch_preset(name);
    ASSERT_TRUE(imported) << name << ": " << message(imported.error());
    // Importing by name must give the same result as importing the file's text directly, so
    // finding and reading the preset may not alter it.
    auto direct = import_fetch_config(test::read_file(presets / name));
    ASSERT_TRUE(direct);
    EXPECT_EQ(*imported, *direct) << name;
    EXPECT_TRUE(imported->report.modules_present) << name;
  }
  // The command and the weather modules are refused and stay in fastfetch's own form; the design
  // has no custom rows of its own.
  auto extras = import_fastfetch_preset("examples/2.jsonc");
  ASSERT_TRUE(extras);
  // Compared as dumped text, so the order of the keys and of the entries counts. Each of the three
  // modules kept in native form also has an entry under "unmapped" giving the reason, and together
  // they make modules_fully_mapped false.
  EXPECT_EQ(to_json(extras->report).dump(),
            R"({"modules_present":true,"modules_fully_mapped":false,"imported_modules":["title","os","memory"],)"
            R"("kept_native":["command","weather","custom"],"unmapped":[{"kind":"forbidden_module","detail":"command"},)"
            R"({"kind":"forbidden_module","detail":"weather"},{"kind":"unknown_module","detail":"custom"}],)"
            R"("other_keys":["general","display.showErrors"]})");
  EXPECT_EQ(extras->layout.modules_policy, design::model::MergePolicy::Preserve);

  auto plain = import_fastfetch_preset("minimal.jsonc");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->report.modules_fully_mapped);
  EXPECT_TRUE(plain->report.kept_native.empty());
}

TEST_F(PresetsTest, ImportLimitsAndUnreadableText) {
  const std::string body = "{\"modules\": [\"cpu\"]}\n";
  // The same 524288 bytes that the reader accepts must also pass through the import, trailing
  // spaces included.
  home.write(".local/share/fastfetch/presets/big.jsonc", body + std::string(524288 - body.size(), ' '));
  auto big = import_fastfetch_preset("big.jsonc");
  ASSERT_TRUE(big) << message(big.error());
  EXPECT_EQ(big->report.imported_modules, std::vector<std::string>{"cpu"});

  // The comment in the text is tolerated: the error complains of the array and not of the syntax.
  // Its words name config.jsonc, not array.jsonc.
  home.write(".local/share/fastfetch/presets/array.jsonc", "[1, 2] // not an object\n");
  EXPECT_EQ(texts([&] { return import_fastfetch_preset("array.jsonc"); }),
            (std::pair<std::string, std::string>{"Lesefehler: config.jsonc muss ein JSON-Objekt enthalten",
                                                 "Parse error: config.jsonc must contain a JSON object"}));
}

class PresetCommandTest : public commands::test::CommandTest {
 protected:
  // The CommandTest base is constructed before this member and destroyed after it, so its
  // constructor runs before the temporary home exists.
  test::TempHome home;
  PresetCommandTest() {
    fs::copy(test::source_dir() / "tests/fakes/share/fastfetch", home.data() / "fastfetch",
             fs::copy_options::recursive);
  }
};

TEST_F(PresetCommandTest, ListThroughTheDispatcher) {
  using commands::Json;
  // The names are data and not messages, so both languages must give the same array.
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
    // An error arrives as an object with two keys: kind is the same in both languages, message is
    // translated.
    EXPECT_EQ(missing->value, (Json{{"kind", "capability_unsupported"}, {"message", text}}));
  }
}

TEST_F(PresetCommandTest, ImportThroughTheDispatcherChangesNoFile) {
  using commands::Json;
  const auto before = tree_of(home.home());
  // Computed once, outside the language loop, because neither the layout nor the report may depend
  // on the language.
  auto direct = import_fetch_config(test::read_file(home.data() / "fastfetch/presets/examples/2.jsonc"));
  ASSERT_TRUE(direct);
  for (bool english : {true, false}) {
    Language lang(english);
    auto imported = call("import_fastfetch_preset_cmd", Json{{"name", "examples/2.jsonc"}});
    ASSERT_TRUE(imported->ok) << imported->value.dump();
    // The reply holds exactly the layout and the report; a further key would fail here.
    ASSERT_EQ(imported->value.size(), 2u);
    EXPECT_EQ(imported->value["layout"].dump(), design::sysinfo::to_json(direct->layout).dump());
    EXPECT_EQ(imported->value["report"].dump(), to_json(direct->report).dump());
    EXPECT_EQ(imported->value.begin().key(), "layout");
    EXPECT_EQ(imported->value["report"]["unmapped"][0].dump(), R"({"kind":"forbidden_module","detail":"command"})");
  }
  EXPECT_EQ(tree_of(home.home()), before) << "the draft and every file stay as they were";

  for (auto [english, unknown, missing] :
       {std::tuple{true, "Invalid input: unknown Fastfetch preset 'examples/../aurora.jsonc'",
                   "Capability not supported: fastfetch (not installed)"},
        std::tuple{false, "Ungültige Eingabe: unbekannte Fastfetch-Vorlage „examples/../aurora.jsonc“",
                   "Nicht unterstützt: fastfetch (not installed)"}}) {
    Language lang(english);
    auto refused = call("import_fastfetch_preset_cmd", Json{{"name", "examples/../aurora.jsonc"}});
    ASSERT_FALSE(refused->ok);
    EXPECT_EQ(refused->value, (Json{{"kind", "invalid_input"}, {"message", unknown}}));
    // Copied into a string before PATH is changed, as the pointer from getenv may not outlive a
    // change to the environment.
    const std::string path = std::getenv("PATH");
    home.set_env("PATH", (home.root() / "empty").string());
    auto not_installed = call("import_fastfetch_preset_cmd", Json{{"name", "aurora.jsonc"}});
    home.set_env("PATH", path);
    ASSERT_FALSE(not_installed->ok);
    EXPECT_EQ(not_installed->value, (Json{{"kind", "capability_unsupported"}, {"message", missing}}));
  }
  // A missing name is refused before fastfetch is asked anything.
  const std::string log = home.read_fake_log();
  // The value of this failure is a plain string, not an object with kind and message. The
  // unchanged log shows that the arguments are checked before fastfetch is run.
  auto no_name = call("import_fastfetch_preset_cmd", Json::object());
  ASSERT_FALSE(no_name->ok);
  EXPECT_EQ(no_name->value, "invalid args `name` for command `import_fastfetch_preset_cmd`: command "
                            "import_fastfetch_preset_cmd missing required key name");
  EXPECT_EQ(home.read_fake_log(), log);
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
