// fastfetch's built-in logos: the list reader, the distribution suggestion, the render and the
// height cache, against the stand-in in a temporary HOME.
#include "adapters/fastfetch/logos.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "commands/call.hpp"
#include "adapters/fastfetch/language.hpp"
#include "support/temp_home.hpp"
#include "system/distribution.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::size_t count_of(const std::string& log, std::string_view needle) {
  std::size_t n = 0;
  for (auto pos = log.find(needle); pos != std::string::npos; pos = log.find(needle, pos + 1)) ++n;
  return n;
}

TEST(ParseLogoList, EdgeCases) {
  // The rows pin these rules: names are read only from lines that start with a number and a
  // parenthesis, an unclosed quote loses that name but not the ones before it, and a name with a
  // leading dash, a slash or 65 characters is dropped alone while its neighbours stay. A name seen
  // twice is listed once, at its first place.
  struct Case {
    std::string output;
    std::vector<std::string> names;
  } cases[] = {
      {"1)  \"Arch\" \"arch_small\" \n", {"Arch", "arch_small"}},
      {"\"Arch\" \"arch_small\"\n", {}},
      {"2) \"Arch\" \"unclosed\n", {"Arch"}},
      {"3) \"-dash\" \"a/b\" \"ok\" \"" + std::string(65, 'x') + "\"\r\n", {"ok"}},
      {"4) \"Same\"\n5) \"Same\" \"Other\"", {"Same", "Other"}},
      {"", {}},
      {"Builtin logos:\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_logo_list(c.output), c.names) << c.output;
}

TEST(ParseLogoList, FastfetchListingAndTheLimit) {
  std::string listing = "Builtin logos:\n";
  std::vector<std::string> expected;
  for (int i = 1; i <= 540; ++i) {
    listing += fmt::format("{})  \"Logo{}\" \"logo{}_small\" \n", i, i, i);
    expected.push_back(fmt::format("Logo{}", i));
    expected.push_back(fmt::format("logo{}_small", i));
  }
  EXPECT_EQ(parse_logo_list(listing), expected);

  // 2,100 names, three a line: the line that reaches 2,000 is read whole, then reading stops.
  std::string big;
  for (int i = 0; i < 2100; i += 3) big += fmt::format("{}) \"n{}\" \"n{}\" \"n{}\"\n", i, i, i + 1, i + 2);
  const auto names = parse_logo_list(big);
  // The line for i = 1995 brings the count to 1,998, still under the limit, so the line for i =
  // 1998 is read too and adds n1998, n1999 and n2000. That makes 2,001, and the line for i = 2001
  // is left unread.
  EXPECT_EQ(names.size(), 2001u);
  EXPECT_EQ(names.back(), "n2000");
}

// The height cache and its clock are reached through free functions, so they outlive a single
// test. The constructor and the destructor both clear the caches, which keeps heights and failures
// of one test from answering the calls of the next.
class LogosTest : public ::testing::Test {
 protected:
  test::TempHome home;
  // Time moves only when a test adds to offset, so the sixty-second rule is checked without
  // waiting. The function is static because the clock is handed over as a plain function pointer.
  static Clock::time_point fake_now() { return Clock::time_point(std::chrono::seconds(offset.load())); }
  // Atomic because one test asks for heights from two threads, and either of them may read the
  // clock.
  static inline std::atomic<long> offset{1000};
  LogosTest() {
    clear_logo_caches();
    offset = 1000;
    set_logo_height_clock(&fake_now);
  }
  ~LogosTest() override {
    set_logo_height_clock(nullptr);
    clear_logo_caches();
  }
  // The context is built anew at each call, so the runner reflects the PATH in force at that
  // moment. Tests that change PATH between two calls depend on this.
  FastfetchRunner runner() { return fastfetch_context().runner(); }
  std::size_t renders() { return count_of(home.read_fake_log(), "--logo-type builtin"); }
  std::size_t listings() { return count_of(home.read_fake_log(), "--list-logos"); }
};

TEST_F(LogosTest, ListFromTheStandIn) {
  auto logos = list_fastfetch_logos(runner());
  ASSERT_TRUE(logos) << logos.error().text();
  // The names keep the order and the spelling of the listing. A space inside the quotes belongs to
  // the name, so "LinuxMint" and "Linux Mint" are two entries.
  EXPECT_EQ(*logos, (std::vector<std::string>{"Arch", "arch_small", "Debian", "debian_small", "Endeavour", "endeavour-linux",
                                              "endeavouros", "endeavouros-linux", "Endeavour_small",
                                              "endeavour-linux_small", "endeavouros_small", "endeavouros-linux_small",
                                              "Fedora", "openSUSE", "SUSE", "Ubuntu", "ubuntu_small", "LinuxMint",
                                              "Linux Mint", "fakeos"}));
  // The mode changes after a listing that worked, so the failure below also shows that this
  // function asks fastfetch again instead of handing back the earlier list.
  home.set_env("FAKE_FASTFETCH_MODE", "colorerr");
  auto failed = list_fastfetch_logos(runner());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text().starts_with("fastfetch --list-logos failed: ERR000000 ")) << failed.error().text();
}

TEST_F(LogosTest, RenderKeepsBlankLinesAndLeadingSpaces) {
  auto arch = render_builtin_logo(runner(), "ARCH");
  ASSERT_TRUE(arch) << arch.error().text();
  ASSERT_EQ(arch->size(), 10u);
  EXPECT_EQ((*arch)[0], "      /\\");
  // The blank line has to survive because the height is the number of lines: without it this logo
  // would count 9 and not the 10 that the height tests expect.
  EXPECT_EQ((*arch)[8], "");
  EXPECT_EQ((*arch)[9], "  (ten lines)");
  // The whole log is compared, so this proves a single run with exactly these arguments, and the
  // name passed on as the caller spelled it.
  EXPECT_EQ(home.read_fake_log(), "fastfetch -c none --logo-type builtin --logo ARCH --pipe false -s none\n");
  home.set_env("FAKE_FASTFETCH_EXIT", "1");
  for (auto [english, text] : {std::pair{true, "failed to fetch logo for Arch"},
                               std::pair{false, "das Logo für Arch konnte nicht geholt werden"}}) {
    Language lang(english);
    auto failed = render_builtin_logo(runner(), "Arch");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), lib::AppErrorKind::Internal);
    EXPECT_EQ(failed.error().text(), text);
  }
}

TEST_F(LogosTest, SuggestionFollowsTheLookupOrder) {
  const FastfetchContext ctx = fastfetch_context();
  auto os = [](std::string id, std::string name, std::vector<std::string> like) {
    system::DistributionInfo d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.id_like = std::move(like);
    // The pretty name is made to differ from the name, so the check on distro_name in the loop can
    // tell which of the two was used.
    d.pretty_name = d.name.empty() ? "Pretty " + d.id : d.name + " (pretty)";
    return d;
  };
  // The id is tried before the name: linuxmint gives "LinuxMint" although "Linux Mint" is listed
  // as well. When neither is listed, id_like is followed in order, so openSUSE Tumbleweed gets
  // "openSUSE" and not "SUSE", and mystery gets "Ubuntu" before "Debian". Matching ignores case,
  // and the answer has the list's spelling.
  struct Case {
    system::DistributionInfo os;
    std::optional<std::string> logo;
  } cases[] = {
      {os("debian", "Debian GNU/Linux", {}), "Debian"},
      {os("ubuntu", "Ubuntu", {"debian"}), "Ubuntu"},
      {os("fedora", "Fedora Linux", {}), "Fedora"},
      {os("arch", "Arch Linux", {}), "Arch"},
      {os("opensuse-tumbleweed", "openSUSE Tumbleweed", {"opensuse", "suse"}), "openSUSE"},
      {os("linuxmint", "Linux Mint", {"ubuntu", "debian"}), "LinuxMint"},
      {os("mystery", "", {"ubuntu", "debian"}), "Ubuntu"},
      {os("mystery", "Mystery OS", {"nothing"}), std::nullopt},
  };
  for (const auto& c : cases) {
    const DistroLogoSuggestion s = detect_distro_logo_for(ctx, c.os);
    EXPECT_EQ(s.logo, c.logo) << c.os.id;
    EXPECT_EQ(s.distro_name, c.os.pretty_name);
    EXPECT_TRUE(s.fastfetch_installed);
  }
  EXPECT_EQ(detect_distro_logo_for(ctx, std::nullopt), (DistroLogoSuggestion{std::nullopt, std::nullopt, true}));

  // The same system gave "Debian" in the loop above, so the empty answer shows that the list is
  // fetched again for each suggestion.
  home.set_env("FAKE_FASTFETCH_MODE", "fail");
  EXPECT_EQ(detect_distro_logo_for(ctx, cases[0].os).logo, std::nullopt) << "a failing list leaves the logo empty";

  // A new context is needed here because ctx was built while fastfetch could still be found. The
  // distribution's name is reported even without fastfetch.
  home.set_env("PATH", (home.root() / "empty").string());
  const FastfetchContext without = fastfetch_context();
  EXPECT_EQ(detect_distro_logo_for(without, cases[0].os),
            (DistroLogoSuggestion{"Debian GNU/Linux (pretty)", std::nullopt, false}));
}

TEST_F(LogosTest, FoundHeightRunsFastfetchOnce) {
  EXPECT_EQ(builtin_logo_height(runner(), "ARCH"), 10u);
  EXPECT_EQ(builtin_logo_height(runner(), "ARCH"), 10u);
  EXPECT_EQ(renders(), 1u);
  EXPECT_EQ(count_of(home.read_fake_log(), "--logo ARCH "), 1u) << "rendered with the name as given";
  // The lookup in the list ignores case, but the cache is keyed by the exact spelling, so "arch"
  // costs a second run for the same ten lines.
  EXPECT_EQ(builtin_logo_height(runner(), "arch"), 10u);
  EXPECT_EQ(renders(), 2u) << "ARCH and arch are two entries";
  EXPECT_EQ(builtin_logo_height(runner(), "debian_small"), 2u);
  EXPECT_EQ(listings(), 1u) << "the list is fetched once";
  EXPECT_EQ(cached_logo_heights().size(), 3u);
  // The slash makes the name invalid before the cache is consulted. A valid name that fails would
  // leave an entry behind, as the eviction test shows.
  EXPECT_EQ(builtin_logo_height(runner(), "../etc"), std::nullopt);
  EXPECT_EQ(cached_logo_heights().size(), 3u) << "an invalid name touches no cache";
}

TEST_F(LogosTest, FailureIsRetriedAfterSixtySeconds) {
  // Copied into a string at once, because the pointer from getenv may no longer be valid after the
  // environment is changed.
  const std::string path = std::getenv("PATH");
  home.set_env("PATH", (home.root() / "empty").string());
  EXPECT_EQ(builtin_logo_height(fastfetch_context().runner(), "Arch"), std::nullopt);
  home.set_env("PATH", path);
  // The failure was stored at 1000 s. At 1059 s it still answers, and the empty log proves that
  // nothing was started. At 1060 s the entry is exactly 60 s old and the lookup runs again, so the
  // limit itself already counts as expired.
  offset += 59;
  EXPECT_EQ(builtin_logo_height(runner(), "Arch"), std::nullopt) << "not before 60 s, even with fastfetch installed";
  EXPECT_EQ(home.read_fake_log(), "");
  offset += 1;
  EXPECT_EQ(builtin_logo_height(runner(), "Arch"), 10u);
  EXPECT_EQ(renders(), 1u);
  EXPECT_EQ(builtin_logo_height(runner(), "NotListed"), std::nullopt);
  EXPECT_EQ(renders(), 1u) << "a name missing from the list is never rendered";
}

TEST_F(LogosTest, EvictionOrderAt128) {
  // The stand-in renders every unlisted name as its default logo, so any listed name is found.
  std::string listing = "Builtin logos:\n";
  for (int i = 0; i < 200; ++i) listing += fmt::format("{})  \"found{}\" \n", i, i);
  home.set_env("FAKE_FASTFETCH_LOGO_LIST", home.write("list.txt", listing).string());
  auto names = [] {
    std::vector<std::string> out;
    for (const auto& e : cached_logo_heights()) out.push_back(e.name);
    return out;
  };
  auto has = [&](std::string_view n) {
    auto v = names();
    return std::find(v.begin(), v.end(), n) != v.end();
  };
  // The results of the missing names are ignored on purpose: what matters is that each failed
  // lookup leaves an entry stamped with the current time, here 1000 s.
  builtin_logo_height(runner(), "missing_old1");
  builtin_logo_height(runner(), "missing_old2");
  ASSERT_TRUE(builtin_logo_height(runner(), "found0"));
  offset += 10;
  // The cache now fills in time order: two failures and found0 at 1000 s, 122 found entries at
  // 1010 s, then three failures at 1020, 1021 and 1022 s. That is 3 + 122 + 3 = 128, the capacity.
  for (int i = 1; i < 123; ++i) ASSERT_TRUE(builtin_logo_height(runner(), fmt::format("found{}", i)));
  offset += 10;
  builtin_logo_height(runner(), "missing_a");
  offset += 1;
  builtin_logo_height(runner(), "missing_b");
  offset += 1;
  builtin_logo_height(runner(), "missing_c");
  ASSERT_EQ(names().size(), 128u);
  offset += 45;  // the first two failures are now 67 s old, the others under 60 s

  // Both expired failures go although one free place would do: 128 - 2 + 1 = 127. The next name,
  // found151, therefore fits without pushing anything out.
  ASSERT_TRUE(builtin_logo_height(runner(), "found150"));
  EXPECT_EQ(names().size(), 127u) << "old failures go first, all of them";
  EXPECT_FALSE(has("missing_old1"));
  EXPECT_FALSE(has("missing_old2"));
  ASSERT_TRUE(builtin_logo_height(runner(), "found151"));
  ASSERT_EQ(names().size(), 128u);
  ASSERT_TRUE(builtin_logo_height(runner(), "found152"));
  EXPECT_FALSE(has("missing_a")) << "then the oldest failure";
  EXPECT_TRUE(has("missing_b"));
  // This insertion removes missing_b and the one for found154 removes missing_c. Once no failure
  // is left, found155 has to push out a found entry, and found0 from 1000 s is older than found1
  // from 1010 s.
  ASSERT_TRUE(builtin_logo_height(runner(), "found153"));
  ASSERT_TRUE(builtin_logo_height(runner(), "found154"));
  EXPECT_FALSE(has("missing_c"));
  EXPECT_TRUE(has("found0"));
  ASSERT_TRUE(builtin_logo_height(runner(), "found155"));
  EXPECT_FALSE(has("found0")) << "only then the oldest found entry";
  EXPECT_TRUE(has("found1"));
  EXPECT_EQ(names().size(), 128u);
  const auto before = renders();
  EXPECT_TRUE(builtin_logo_height(runner(), "found1"));
  EXPECT_EQ(renders(), before) << "a found height is not looked up again";
}

TEST_F(LogosTest, TwoThreadsOnOneUncachedName) {
  // Each thread writes a variable of its own, and both are read only after the joins, so the
  // results need no lock.
  std::optional<std::size_t> a, b;
  std::thread t1([&] { a = builtin_logo_height(runner(), "Debian"); });
  std::thread t2([&] { b = builtin_logo_height(runner(), "Debian"); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, 8u);
  EXPECT_EQ(b, 8u);
  EXPECT_GE(renders(), 1u);
  EXPECT_LE(renders(), 2u) << "no lock is held while fastfetch runs, so both may render";
  ASSERT_EQ(cached_logo_heights().size(), 1u);
  EXPECT_EQ(cached_logo_heights()[0].height, 8u);
}

class LogoCommandTest : public commands::test::CommandTest {
 protected:
  test::TempHome home;
};

TEST_F(LogoCommandTest, ListThroughTheDispatcher) {
  auto listed = call("list_fastfetch_logos_cmd", commands::Json::object());
  ASSERT_TRUE(listed->ok) << listed->value.dump();
  // The same twenty names that the list test spells out one by one.
  EXPECT_EQ(listed->value.size(), 20u);
  EXPECT_EQ(listed->value[0], "Arch");
  const std::string path = std::getenv("PATH");
  home.set_env("PATH", (home.root() / "empty").string());
  for (auto [english, text] : {std::pair{true, "Capability not supported: fastfetch (not installed)"},
                               std::pair{false, "Nicht unterstützt: fastfetch (not installed)"}}) {
    Language lang(english);
    auto missing = call("list_fastfetch_logos_cmd", commands::Json::object());
    ASSERT_FALSE(missing->ok);
    EXPECT_EQ(missing->value, (commands::Json{{"kind", "capability_unsupported"}, {"message", text}}));
  }
  // PATH has to come back before the flood mode is tried, or the call would end at the missing
  // program again and not reach the size limit.
  home.set_env("PATH", path);
  home.set_env("FAKE_FASTFETCH_MODE", "flood");
  for (auto [english, text] : {std::pair{true, "Parse error: fastfetch produced unexpectedly large output"},
                               std::pair{false, "Lesefehler: Fastfetch hat eine unerwartet große Ausgabe erzeugt"}}) {
    Language lang(english);
    auto large = call("list_fastfetch_logos_cmd", commands::Json::object());
    ASSERT_FALSE(large->ok);
    EXPECT_EQ(large->value, (commands::Json{{"kind", "parse_error"}, {"message", text}}));
  }
}

TEST_F(LogoCommandTest, SuggestionThroughTheDispatcher) {
  // The command reads the os-release of the machine running the test, so the expected name is read
  // from the same source and may be null.
  const auto os = system::read_os_release();
  const commands::Json name = os ? commands::Json(os->pretty_name) : commands::Json(nullptr);
  for (bool english : {true, false}) {
    Language lang(english);
    auto with = call("suggest_distro_logo_cmd", commands::Json::object());
    ASSERT_TRUE(with->ok);
    // The logo is fixed only on a Debian machine. Elsewhere the expected value is taken from the
    // answer itself, so the comparison then rests on the other two fields.
    EXPECT_EQ(with->value.dump(),
              commands::Json({{"distro_name", name},
                                   {"logo", os && os->id == "debian" ? commands::Json("Debian")
                                                                     : with->value["logo"]},
                                   {"fastfetch_installed", true}})
                  .dump())
        << "this machine's os-release, looked up in the stand-in's list";
  }
  home.set_env("PATH", (home.root() / "empty").string());
  auto without = call("suggest_distro_logo_cmd", commands::Json::object());
  // Unlike the list command, which answers capability_unsupported, a suggestion without fastfetch
  // succeeds and reports the absence in its fields.
  ASSERT_TRUE(without->ok) << "never rejects";
  EXPECT_EQ(without->value.dump(),
            commands::Json({{"distro_name", name}, {"logo", nullptr}, {"fastfetch_installed", false}}).dump());
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
