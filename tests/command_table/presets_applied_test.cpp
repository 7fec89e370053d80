// Every gallery preset, loaded for kitty with the calls the page makes for it (the page's golden
// log of them) and applied: afterwards the draft holds nothing the terminal does not show, so
// the live/draft view no longer calls it dirty.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/call.hpp"
#include "support/temp_home.hpp"
#include "system/scan.hpp"

namespace zarnwick::commands::test {
namespace {

class PresetsApplied : public CommandTest {};

TEST_F(PresetsApplied, TheDraftIsCleanAfterTheApply) {
  std::ifstream in(zarnwick::test::source_dir() / "ui/src/gallery/golden/presetLoad.json");
  const Json golden = Json::parse(in, nullptr, false);
  ASSERT_TRUE(golden.is_object() && golden.size() >= 9);
  for (const auto& [preset, calls] : golden.items()) {
    if (preset == "no-such-look") continue;
    zarnwick::test::TempHome home;
    home.set_env("SHELL", "/bin/bash");
    home.write(".config/kitty/kitty.conf", zarnwick::test::read_file(zarnwick::test::kitty_example_conf()));
    home.write(".bashrc", "# mine\n");
    system::testing::reset_scan_cache();
    for (const Json& record : calls) {
      const auto answer = call(record["cmd"].get<std::string>(), record["args"]);
      ASSERT_TRUE(answer->ok) << preset << ": " << record["cmd"] << " " << answer->value.dump();
    }
    const auto before = call("v2_read_terminal_colors", Json{{"terminalId", "kitty"}});
    ASSERT_TRUE(before->ok) << before->value.dump();
    EXPECT_TRUE(before->value["draft_dirty"]) << preset;
    const auto applied = call("v2_apply_draft", Json{{"terminalId", "kitty"}, {"applyAll", false}});
    ASSERT_TRUE(applied->ok) << preset << ": " << applied->value.dump();
    const auto after = call("v2_read_terminal_colors", Json{{"terminalId", "kitty"}});
    ASSERT_TRUE(after->ok) << after->value.dump();
    EXPECT_FALSE(after->value["draft_dirty"]) << preset << ": " << after->value.dump();
  }
}

}  // namespace
}  // namespace zarnwick::commands::test
