#include "system/version_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.hpp"
#include "system/detection.hpp"
#include "system/scan.hpp"

namespace zarnwick::system {
namespace {
namespace fs = std::filesystem;
using test::TempHome;

TEST(VersionStore, KeepsAnswersAcrossStartsWhileTheFileIsUnchanged) {
  TempHome home;
  auto program = home.write("bin/tool", "#!/bin/sh\n");
  auto other = home.write("bin/other", "#!/bin/sh\n");
  auto file = home.cache() / "zarnwick/program-versions.json";
  auto stamp = lib::file_stamp(program.string());
  ASSERT_TRUE(stamp);
  {
    VersionStore store(file);
    store.record(program.string(), *stamp, "1.2.3");
    store.record(other.string(), *lib::file_stamp(other.string()), std::nullopt);
    store.save();
  }
  VersionStore again(file);
  EXPECT_EQ(again.find(program.string(), *stamp), std::optional<std::optional<std::string>>("1.2.3"));
  // A program without a version is an answer too: it is not probed again either.
  EXPECT_EQ(again.find(other.string(), *lib::file_stamp(other.string())),
            std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
  EXPECT_FALSE(again.find(home.root().string() + "/elsewhere", *stamp));

  // Rewritten in place, or replaced by a rename as an update does: no longer the same program.
  std::ofstream(program, std::ios::app) << "# 1.2.4\n";
  auto rewritten = lib::file_stamp(program.string());
  ASSERT_TRUE(rewritten);
  EXPECT_NE(*rewritten, *stamp);
  EXPECT_FALSE(again.find(program.string(), *rewritten));
  auto before = *lib::file_stamp(other.string());
  fs::copy_file(other, home.root() / "other.new");
  fs::rename(home.root() / "other.new", other);
  EXPECT_FALSE(again.find(other.string(), *lib::file_stamp(other.string())));
  EXPECT_NE(*lib::file_stamp(other.string()), before);
}

TEST(VersionStore, ADamagedOrForeignFileIsAnEmptyStore) {
  TempHome home;
  auto program = home.write("bin/tool", "x");
  auto stamp = *lib::file_stamp(program.string());
  for (const char* text : {"", "{", "[]", R"({"format":2,"programs":{}})",
                           R"({"format":1,"programs":{"/p":{"mtime_ns":"1","ctime_ns":1,"size":1,"inode":1,"version":"1"}}})"}) {
    auto file = home.write(".cache/zarnwick/program-versions.json", text);
    VersionStore store(file);
    EXPECT_FALSE(store.find(program.string(), stamp)) << text;
    EXPECT_FALSE(store.find("/p", stamp)) << text;
    store.record(program.string(), stamp, "2");
    store.save();
    EXPECT_EQ(VersionStore(file).find(program.string(), stamp), std::optional<std::optional<std::string>>("2")) << text;
  }
  EXPECT_FALSE(lib::file_stamp((home.root() / "missing").string()));
}

// A start on an unchanged machine asks no program for its version: the second start (a new
// process: nothing kept in memory) answers every program from the kept file.
TEST(VersionStore, ASecondStartRunsNoProbe) {
  TempHome home;
  auto first = scan_system();
  const auto probes = home.read_fake_log();
  ASSERT_NE(probes.find("wezterm --version"), std::string::npos);
  ASSERT_TRUE(fs::exists(home.cache() / "zarnwick/program-versions.json"));
  testing::reset_known_versions();
  testing::reset_scan_cache();
  prefetch_versions();
  auto second = scan_system();
  EXPECT_EQ(home.read_fake_log(), probes);
  EXPECT_EQ(first.terminals, second.terminals);
  EXPECT_EQ(first.optional_programs, second.optional_programs);
}

// A probe that timed out learnt nothing about the program: the next start asks again instead of
// showing it without a version for as long as the file stays the same.
TEST(VersionStore, ATimedOutProbeIsNotKept) {
  TempHome home;
  auto starship = [](const SystemInfo& info) {
    for (const auto& p : info.optional_programs)
      if (p.id == "starship") return p;
    return DetectedComponent{};
  };
  home.set_env("FAKE_STARSHIP_MODE", "hang");
  auto first = starship(scan_system());
  EXPECT_TRUE(first.available);
  EXPECT_EQ(first.version, std::nullopt);

  home.set_env("FAKE_STARSHIP_MODE", std::nullopt);
  testing::reset_known_versions();
  testing::reset_scan_cache();
  EXPECT_EQ(starship(scan_system()).version, "1.17.1");
}

}  // namespace
}  // namespace zarnwick::system
