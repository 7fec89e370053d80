// The distribution and built-in logo previews, as operations and through the dispatcher, against
// the fastfetch stand-in with fixture logos.
#include "services/logo_preview/previews.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/dispatch_internal.hpp"
#include "lib/lang_guard.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"
#include "system/distribution.hpp"
#include "system/version_store.hpp"
#include "services/logo_preview/logo_support.hpp"

namespace zarnwick::services::logo_preview {

// Stands in the named namespace, not the unnamed one below, so that gtest finds it by
// argument-dependent lookup. A failed EXPECT_EQ then prints both previews as compact JSON instead
// of raw bytes.
void PrintTo(const DistroLogoPreview& p, std::ostream* os) {
  *os << platform::json::write_compact(serialize_distro_logo_preview(p));
}

namespace {

using zarnwick::test::LanguageScope;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Trailing blanks and a tab, plus an empty line in the middle, go into the fixture file on
// purpose. kArchShown is the expected answer: the end of each line is trimmed, while the
// indentation and the inner empty line stay, since both belong to the drawing.
const Lines kArch = {"    /\\   ", "   /  \\", "", "  /____\\  \t"};
const Lines kArchShown = {"    /\\", "   /  \\", "", "  /____\\"};
const Lines kArchSmall = {" /\\", "/__\\"};
const Lines kUbuntuOld = {" (o)"};
const Lines kFedora = {"  f", "  ff"};

// Gives each test one list and six drawings that differ in capitals and in whether a small variant
// exists. Tests that need another list call logo_list again, which also drops the cached answers,
// so the new list counts from then on.
class LogoPreviews : public test::LogoCommandTest {
 protected:
  void SetUp() override {
    LogoCommandTest::SetUp();
    // Each inner list is one logo with its names. Arch has a small variant in other capitals,
    // Ubuntu has just the old small one, Fedora has none, and the last entry has no normal name at
    // all.
    logo_list({{"Arch", "ARCH_Small"}, {"Ubuntu", "ubuntu_old_small"}, {"Fedora"}, {"tiny_small"}});
    builtin_logo("arch", kArch);
    builtin_logo("ARCH_Small", kArchSmall);
    builtin_logo("ubuntu_old_small", kUbuntuOld);
    builtin_logo("fedora", kFedora);
    builtin_logo("tiny_small", {"t"});
    // This drawing is missing from the list above, so a request for it shows what happens to a
    // small name that the list cannot confirm.
    builtin_logo("zed_small", {"z"});
  }
  // A member, so that English lasts through the whole test body; a local in SetUp would end before
  // the test starts. Tests that check German put a scope of their own on top.
  LanguageScope english_{true};
};

// Walks through which name is answered. With small set, "arch" leads to the entry {"Arch",
// "ARCH_Small"} and the reply takes the list's spelling, "ARCH_Small". Without small, "arch_SMALL"
// goes back exactly as asked, although the same drawing is shown.
TEST_F(LogoPreviews, EdgeCasesOfTheChoiceAndTheVariant) {
  struct Case {
    std::string what;
    bool builtin;  // the built-in preview with `name`, else the distribution preview
    bool small;
    std::optional<std::string> name;
    // In order: the answered name, the lines, and whether a small variant exists. The last one
    // does not say that the small one is shown: the first case asks for the normal drawing and
    // still expects true.
    DistroLogoPreview expected;
  };
  const std::vector<Case> cases = {
      {"spaces trimmed", false, false, "  arch ", {"arch", kArchShown, true}},
      {"small in other capitals", false, true, "arch", {"ARCH_Small", kArchSmall, true}},
      {"no variant", false, true, "fedora", {"fedora", kFedora, false}},
      {"small name in the list", false, true, "arch_SMALL", {"ARCH_Small", kArchSmall, true}},
      {"small name shown as asked without small", false, false, "arch_SMALL", {"arch_SMALL", kArchSmall, true}},
      {"small name in the list, other capitals", false, true, "Tiny_Small", {"tiny_small", {"t"}, true}},
      {"small name not in the list", false, true, "Zed_Small", {"Zed_Small", {"z"}, true}},
      {"only the old small drawing", false, true, "ubuntu", {"ubuntu_old_small", kUbuntuOld, true}},
      {"built-in: no variant", true, false, "Fedora", {"Fedora", kFedora, false}},
      {"built-in: its own small variant", true, false, "ubuntu_old_small", {"ubuntu_old_small", kUbuntuOld, true}},
  };
  for (const auto& c : cases) {
    // The built-in preview takes a plain name, so each row with builtin set must carry one; an
    // empty optional must not be dereferenced here.
    const DistroLogoPreview got = c.builtin ? preview_builtin_logo(*c.name) : preview_distro_logo(c.small, c.name);
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // The operation passes the name on as it came, into the reply as well; fastfetch decides
  // what it prints for it.
  const DistroLogoPreview untrimmed = preview_builtin_logo(" arch ");
  // Differs from the distribution preview, which answers "arch" for "  arch " in the first case
  // above.
  EXPECT_EQ(untrimmed.distro, " arch ");
  EXPECT_TRUE(untrimmed.small_available);
  // The doubled spaces are the log's separator plus the blank that belongs to the name on either
  // side.
  EXPECT_THAT(home_.read_fake_log(), ::testing::HasSubstr("--logo  arch  --pipe false"));
}

// Without a list the small flag can rest on nothing but the name: "arch" gives false, "arch_small"
// and " x_Small" give true, so the capitals of the ending do not matter. The name still comes
// back, with no lines.
TEST_F(LogoPreviews, WithoutFastfetchNothingIsShownAndNothingFails) {
  without_fastfetch();
  EXPECT_EQ(preview_distro_logo(true, "arch"), (DistroLogoPreview{"arch", {}, false}));
  EXPECT_EQ(preview_distro_logo(true, "arch_small"), (DistroLogoPreview{"arch_small", {}, true}));
  // No name and no list leave the default value: no distribution, no lines, no small variant.
  EXPECT_EQ(preview_distro_logo(false, std::nullopt), DistroLogoPreview{});
  EXPECT_EQ(preview_builtin_logo("Arch"), (DistroLogoPreview{"Arch", {}, false}));
  EXPECT_EQ(preview_builtin_logo(" x_Small"), (DistroLogoPreview{" x_Small", {}, true}));
}

TEST_F(LogoPreviews, FailingRunsGiveEmptyLines) {
  home_.set_env("FAKE_FASTFETCH_EXIT", "1");
  EXPECT_EQ(preview_builtin_logo("arch"), (DistroLogoPreview{"arch", {}, true}));
  home_.set_env("FAKE_FASTFETCH_EXIT", std::nullopt);
  home_.set_env("FAKE_FASTFETCH_LOGO_LIST_EXIT", "2");
  // Now the list fails and the drawing works. The small variant of "arch" cannot be found, so the
  // normal drawing is shown and the flag is false, although the call before this one reported
  // true.
  EXPECT_EQ(preview_distro_logo(true, "arch"), (DistroLogoPreview{"arch", kArchShown, false}));
}

TEST_F(LogoPreviews, NoKnownDistribution) {
  // Whatever this machine runs, a list of none of its names leaves nothing to show.
  logo_list({{"zzz_not_a_distribution"}});
  // Without a name the machine's own distribution is looked up. The fixture's list would match on
  // an Arch, Ubuntu or Fedora machine, which is why it was replaced first.
  for (bool small : {false, true}) EXPECT_EQ(preview_distro_logo(small, std::nullopt), DistroLogoPreview{});
  // Compared as text, so the order of the keys and the null for a missing distribution are fixed
  // too.
  EXPECT_EQ(platform::json::write_compact(serialize_distro_logo_preview(DistroLogoPreview{})),
            R"({"distro":null,"lines":[],"small_available":false})");
}

// The lines are kept across starts per distribution and fastfetch version: the next start runs
// fastfetch for the logo again only once fastfetch itself was replaced by another version.
TEST_F(LogoPreviews, KeptPerFastfetchVersionAndNotWhenTheRunFailed) {
  // A bin folder of its own, because the program in it is swapped for another version further
  // down.
  const fs::path bin = home_.root() / "bin";
  zarnwick::test::install_stand_ins(bin, {"fastfetch", ".fastfetch-layout.py"});
  home_.set_env("PATH", bin.string());
  // Counts log lines that start with a fastfetch call, leaving out version queries (19 is the
  // length of "fastfetch --version"). Those may run at each start without the logo being drawn
  // again, so they must not disturb the comparison.
  const auto logo_runs = [&] {
    const std::string log = home_.read_fake_log();
    std::size_t n = 0;
    for (auto pos = log.find("fastfetch -"); pos != std::string::npos; pos = log.find("fastfetch -", pos + 1))
      if ((pos == 0 || log[pos - 1] == '\n') && log.compare(pos, 19, "fastfetch --version") != 0) ++n;
    return n;
  };
  const DistroLogoPreview arch{"arch", kArchShown, true};
  EXPECT_EQ(preview_distro_logo(false, "arch"), arch);
  const std::size_t first = logo_runs();
  // With zero runs the later comparisons, first and 2 * first, would hold without proving
  // anything.
  ASSERT_GT(first, 0u);
  // The key depends on the size and the name as well as on the version. It is checked for a value
  // first, so that the inequalities below do not compare against an empty key.
  const auto key = distro_logo_cache_key(false, "arch");
  ASSERT_TRUE(key);
  EXPECT_NE(key, distro_logo_cache_key(true, "arch"));
  EXPECT_NE(key, distro_logo_cache_key(false, std::nullopt));

  // Another start: nothing kept in memory, the same fastfetch.
  adapters::fastfetch::clear_logo_caches();
  // Both memories must go, the logos and the known versions; otherwise the unchanged run count
  // could come from this process instead of from what was kept across starts.
  system::testing::reset_known_versions();
  EXPECT_EQ(preview_distro_logo(false, "arch"), arch);
  EXPECT_EQ(logo_runs(), first);

  // fastfetch updated: a new file with another version.
  std::string program = zarnwick::test::read_file(bin / "fastfetch");
  const std::string old_version = "fastfetch 2.8.10";
  ASSERT_NE(program.find(old_version), std::string::npos);
  // The search was asserted first, since replace throws when given npos as its position.
  program.replace(program.find(old_version), old_version.size(), "fastfetch 2.9.0");
  // Written under another name and given its execute permission before the rename, so the program
  // at the old path is swapped in one step. The temporary stream closes at the end of the
  // statement, so the text is complete by then.
  std::ofstream(bin / "fastfetch.new") << program;
  fs::permissions(bin / "fastfetch.new", fs::perms::owner_all);
  fs::rename(bin / "fastfetch.new", bin / "fastfetch");
  // Nothing was reset here: the new version has to be noticed within the running process.
  EXPECT_NE(distro_logo_cache_key(false, "arch"), key);
  // The drawing changes too, and builtin_logo clears no cache, so the answer "new" can only come
  // from a fresh run.
  builtin_logo("arch", {"new"});
  EXPECT_EQ(preview_distro_logo(false, "arch"), (DistroLogoPreview{"arch", {"new"}, true}));
  EXPECT_EQ(logo_runs(), 2 * first);

  // A failed run leaves nothing kept: the next call asks fastfetch again.
  home_.set_env("FAKE_FASTFETCH_EXIT", "1");
  // Had this empty answer been kept, the same request below would give no lines again.
  EXPECT_EQ(preview_distro_logo(false, "fedora").lines, Lines{});
  home_.set_env("FAKE_FASTFETCH_EXIT", std::nullopt);
  EXPECT_EQ(preview_distro_logo(false, "fedora"), (DistroLogoPreview{"fedora", kFedora, false}));
}

// ---- through the dispatcher ----------------------------------------------------------------

TEST_F(LogoPreviews, BuiltinCommandChecksTheNameFirst) {
  // In the expected texts a leading "!" marks a refusal; a successful command answers with an
  // object instead.
  const std::string too_long_en = "!The distro logo name is too long (at most 64 characters).";
  const std::string unsafe_en = "!Invalid distro logo name (unsafe characters).";
  struct Case {
    std::string name;
    std::string english, german;
  };
  // Three blanks give the same answer as an empty name, so trimming comes before that check. 65
  // characters is one more than allowed, and "a..b" shows that two dots are refused even without a
  // slash.
  const std::vector<Case> cases = {
      {"   ", "!The logo name must not be empty.", "!Logo-Name darf nicht leer sein."},
      {"", "!The logo name must not be empty.", "!Logo-Name darf nicht leer sein."},
      {std::string(65, 'a'), too_long_en, "!Distro-Logo-Name ist zu lang (max. 64 Zeichen)."},
      {"a..b", unsafe_en, "!Ungültiger Distro-Logo-Name (unsichere Zeichen)."},
      {"../arch", unsafe_en, "!Ungültiger Distro-Logo-Name (unsichere Zeichen)."},
  };
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    for (const auto& c : cases)
      EXPECT_EQ(run("v2_preview_builtin_logo", Json{{"name", c.name}}), Json(english ? c.english : c.german))
          << "'" << c.name << "'";
  }
  EXPECT_EQ(fastfetch_runs(), 0u) << "a refused name runs nothing";

  // The operation gets the trimmed name.
  EXPECT_EQ(platform::json::write_compact(run("v2_preview_builtin_logo", Json{{"name", "  ARCH_small "}})),
            R"({"distro":"ARCH_small","lines":[" /\\","/__\\"],"small_available":true})");
  EXPECT_EQ(run("v2_preview_builtin_logo", Json{{"name", 3}}),
            Json("!invalid args `name` for command `v2_preview_builtin_logo`: invalid type: integer `3`, expected a string"));
}

TEST_F(LogoPreviews, DistroCommandTreatsBlankNamesAsNotGiven) {
  // The default distribution is that of the machine running the test. Exact texts are checked on
  // Debian; elsewhere the calls are compared with each other.
  const auto os = system::read_os_release();
  if (os && os->id == "debian") {
    logo_list({{"Debian", "debian_small"}});
    builtin_logo("debian", {"  @"});
    builtin_logo("debian_small", {"@"});
    EXPECT_EQ(platform::json::write_compact(run("v2_preview_distro_logo", Json::object())),
              R"({"distro":"Debian","lines":["  @"],"small_available":true})");
  }
  // Null, empty and blank names, and a small of null or false, must all answer exactly like a call
  // without arguments.
  const Json reference = run("v2_preview_distro_logo", Json::object());
  for (const Json& args : {Json{{"distro", nullptr}}, Json{{"distro", ""}}, Json{{"distro", "  "}},
                           Json{{"small", false}, {"distro", " \t"}}, Json{{"small", nullptr}}})
    EXPECT_EQ(run("v2_preview_distro_logo", args), reference) << args.dump();
  // A blank name is dropped on its own: the wish for the small drawing must survive it.
  EXPECT_EQ(run("v2_preview_distro_logo", Json{{"small", true}, {"distro", "  "}}),
            run("v2_preview_distro_logo", Json{{"small", true}}));
  if (os && os->id == "debian")
    EXPECT_EQ(run("v2_preview_distro_logo", Json{{"small", true}})["distro"], "debian_small");

  logo_list({{"Arch", "ARCH_Small"}});
  EXPECT_EQ(platform::json::write_compact(run("v2_preview_distro_logo", Json{{"small", true}, {"distro", " arch "}})),
            R"({"distro":"ARCH_Small","lines":[" /\\","/__\\"],"small_available":true})");
  EXPECT_EQ(run("v2_preview_distro_logo", Json{{"distro", " arch "}}),
            run("v2_preview_distro_logo", Json{{"small", false}, {"distro", "arch"}}));
  EXPECT_EQ(run("v2_preview_distro_logo", Json{{"distro", ".."}}), Json("!Invalid distro logo name (unsafe characters)."));
  EXPECT_EQ(run("v2_preview_distro_logo", Json{{"distro", std::string(65, 'x')}}),
            Json("!The distro logo name is too long (at most 64 characters)."));
  // Null counts as not given, but a text is not converted to a boolean.
  EXPECT_EQ(run("v2_preview_distro_logo", Json{{"small", "yes"}}),
            Json("!invalid args `small` for command `v2_preview_distro_logo`: invalid type: string \"yes\", expected a boolean"));
}

TEST_F(LogoPreviews, JoinFailuresCarryEachCommandsPrefix) {
  struct Case {
    std::string name;
    Json args;
    std::string english, german;
  } cases[] = {
      {"v2_preview_distro_logo", Json::object(), "Distro logo preview failed: ", "Distro-Logo-Vorschau fehlgeschlagen: "},
      {"v2_preview_builtin_logo", {{"name", "arch"}}, "Built-in logo preview failed: ",
       "Builtin-Logo-Vorschau fehlgeschlagen: "},
      {"v2_check_logo_alignment", Json::object(), "Alignment check failed: ", "Ausrichtungsprüfung fehlgeschlagen: "},
  };
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    for (const auto& c : cases) {
      // Set before each call, as it cancels the one blocking task that the next command starts.
      commands::cancel_next_blocking_for_test(1);
      auto answer = call(c.name, c.args);
      ASSERT_EQ(answer->count, 1);
      EXPECT_FALSE(answer->ok) << c.name;
      ASSERT_TRUE(answer->value.is_string()) << c.name;
      // The task number varies, hence the pattern. The prefixes hold no characters with a special
      // meaning in it, so they can be joined in unescaped.
      EXPECT_THAT(answer->value.get<std::string>(),
                  ::testing::MatchesRegex((english ? c.english : c.german) + "task [0-9]+ was cancelled"))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace zarnwick::services::logo_preview
