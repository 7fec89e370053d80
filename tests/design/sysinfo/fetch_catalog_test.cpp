/*
 * Checks the table of fetch modules and the functions that look names up in it. The table tests
 * pin its size, order, icons and flags, so a changed entry has to be changed here too. The lookup
 * tests cover plain ids, which match in any case, and the "disk:/path" form, which leads to the
 * disk entry. Path matching and id validation are also tested on their own at their length limits.
 */
#include "design/sysinfo/fetch_catalog.hpp"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace zarnwick::design::sysinfo {
namespace {

TEST(FetchCatalog, HoldsSeventyOneUniqueEntriesInTableOrder) {
  auto catalog = fetch_module_catalog();
  ASSERT_EQ(catalog.size(), 71u);
  EXPECT_EQ(catalog.front().id, "os");
  // Together with the first and last entry this pins the order at a point inside the table; an
  // entry inserted before it would shift the index.
  EXPECT_EQ(catalog[27].id, "datetime");
  EXPECT_EQ(catalog[27].label, "Date & Time");
  EXPECT_EQ(catalog.back().id, "colors");
  std::set<std::string> ids;
  for (const auto& e : catalog) {
    ids.insert(e.id);
    EXPECT_TRUE(e.in_builder) << e.id;
    EXPECT_TRUE(is_valid_fetch_module_id(e.id)) << e.id;
  }
  // The set drops duplicates, so 71 ids from 71 entries means that none repeats.
  EXPECT_EQ(ids.size(), 71u);
}

TEST(FetchCatalog, IconsAreUtf8OfTheirCodePoints) {
  // U+F17C (three bytes) and U+F0322 (four bytes, supplementary private use).
  EXPECT_EQ(fetch_catalog_find_module("os")->icon, std::optional<std::string>("\xEF\x85\xBC"));
  // U+F0322 splits into the bit groups 011, 110000, 001100 and 100010, which behind the UTF-8
  // markers give F3 B0 8C A2.
  EXPECT_EQ(fetch_catalog_find_module("host")->icon, std::optional<std::string>("\xF3\xB0\x8C\xA2"));
  EXPECT_EQ(fetch_catalog_find_module("loadavg")->icon, std::nullopt);
  EXPECT_EQ(fetch_catalog_find_module("de")->default_color, "cyan");
}

TEST(FetchCatalog, KeyAndPercentFlags) {
  std::set<std::string> keyless, percent;
  for (const auto& e : fetch_module_catalog()) {
    if (!e.has_key) keyless.insert(e.id);
    if (e.shows_percent) percent.insert(e.id);
  }
  // Whole sets are compared, so a flag set on one entry too many fails just like a missing one.
  EXPECT_EQ(keyless, (std::set<std::string>{"separator", "title", "colors"}));
  EXPECT_EQ(percent, (std::set<std::string>{"cpuusage", "memory", "swap", "disk", "battery", "brightness", "sound",
                                            "zpool"}));
}

TEST(FetchCatalog, FindModule) {
  struct Case {
    std::string name;
    const char* found;  // nullptr: none
  };
  // Names are neither trimmed nor matched by prefix: "cpu " and "cpu1" find nothing. After "disk:"
  // a path starting with a slash is required, so "disk:" and "disk:home" fail.
  const Case cases[] = {
      {"cpu", "cpu"},           {"CPU", "cpu"},       {"cPu", "cpu"},     {"cpu ", nullptr},
      {"cpu1", nullptr},        {"break", nullptr},   {"disk", "disk"},   {"disk:/", "disk"},
      {"DISK:/home", "disk"},   {"DiSk:/mnt/x", "disk"}, {"disk:", nullptr}, {"disk:home", nullptr},
      {"", nullptr},            {"physicalmemory", "physicalmemory"}, {"PhysicalMemory", "physicalmemory"},
      {"physicalmemoryx", nullptr}, {std::string(40, 'a'), nullptr}, {"Bluetoothradio", "bluetoothradio"},
      // A multi-byte character in the first five bytes: no disk name, then no module either.
      {"d\xC3\xA9sk:/", nullptr},
  };
  // Every entry is found by its own id in any case.
  for (const FetchModuleEntry& e : fetch_module_catalog()) {
    std::string upper = e.id;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Compares addresses, so the lookup must return the catalog's own entry and not a copy. The
    // loop binds by reference for the same reason.
    EXPECT_EQ(fetch_catalog_find_module(e.id), &e) << e.id;
    EXPECT_EQ(fetch_catalog_find_module(upper), &e) << upper;
  }
  for (const auto& c : cases) {
    const FetchModuleEntry* e = fetch_catalog_find_module(c.name);
    if (c.found == nullptr) {
      EXPECT_EQ(e, nullptr) << c.name;
    } else {
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_EQ(e->id, c.found) << c.name;
    }
  }
}

TEST(FetchCatalog, DiskPrefix) {
  EXPECT_EQ(fetch_catalog_match_disk_prefix("disk:/"), std::optional<std::string_view>("/"));
  EXPECT_EQ(fetch_catalog_match_disk_prefix("DISK:/home/me"), std::optional<std::string_view>("/home/me"));
  // The slash and 255 letters make 256 bytes, the longest path accepted; one more letter is
  // refused below.
  EXPECT_EQ(fetch_catalog_match_disk_prefix("disk:/" + std::string(255, 'a')).value().size(), 256u);
  // Besides length and a missing slash, control characters are refused: tab, 0x7F and U+0085,
  // written as C2 85.
  const std::string refused[] = {"disk:", "disk", "disk:x/", "disk:/a\tb", "disk:/" + std::string(256, 'a'),
                                 "disk:/a\x7F", "disk:/a\xC2\x85", "dis", "d\xC3\xA9sk:/"};
  for (const auto& name : refused) EXPECT_EQ(fetch_catalog_match_disk_prefix(name), std::nullopt) << name;
  // U+00A0 is above the C1 range and allowed.
  EXPECT_TRUE(fetch_catalog_match_disk_prefix("disk:/a\xC2\xA0"));
}

TEST(FetchCatalog, ValidModuleId) {
  for (std::string ok : {std::string("cpu"), std::string("my-mod_2"), std::string("A"), std::string(32, 'x')}) EXPECT_TRUE(is_valid_fetch_module_id(ok)) << ok;
  // 33 characters is one over the limit. "disk:/" finds a module by name but is no valid id, and
  // letters outside ASCII are refused.
  for (std::string bad : {std::string(), std::string(33, 'x'), std::string("disk:/"), std::string("a.b"),
                          std::string("a b"), std::string("caf\xC3\xA9")})
    EXPECT_FALSE(is_valid_fetch_module_id(bad)) << bad;
}

}  // namespace
}  // namespace zarnwick::design::sysinfo
