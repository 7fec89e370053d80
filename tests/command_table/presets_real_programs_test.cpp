// Every gallery preset, loaded with the calls the page makes for it (the page's golden log of
// them), applied for kitty and for alacritty, and read by the real programs under an X server
// of the test's own: neither may warn about what was written. foot checks its file itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "commands/call.hpp"
#include "support/gallery_colours.hpp"
#include "support/real_kitty.hpp"
#include "support/temp_home.hpp"
#include "support/xvfb.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"

namespace zarnwick::commands::test {
namespace {

namespace fs = std::filesystem;

std::string answer_text(const Answer& a) { return a.value.dump(); }

class GalleryPresetsInRealTerminals : public CommandTest {
 protected:
  Json last_reply;
  // Loads the preset into `terminal`'s draft as the page does and applies it.
  void load_and_apply(const Json& calls, const std::string& terminal, const std::string& label) {
    for (Json call_record : calls) {
      Json args = call_record["args"];
      if (args.contains("terminalId")) args["terminalId"] = terminal;
      const auto answer = call(call_record["cmd"].get<std::string>(), args);
      ASSERT_TRUE(answer->ok) << label << ": " << call_record["cmd"] << " " << answer_text(*answer);
    }
    const auto applied = call("v2_apply_draft", Json{{"terminalId", terminal}, {"applyAll", false}});
    ASSERT_TRUE(applied->ok) << label << ": " << answer_text(*applied);
    last_reply = applied->value;
  }
};

TEST_F(GalleryPresetsInRealTerminals, KittyAlacrittyAndFootReadEveryPresetWithoutAWarning) {
  for (const char* program : {"/usr/bin/kitty", "/usr/bin/alacritty", "/usr/bin/foot", "/usr/bin/Xvfb"})
    if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed";
  const Json golden = zarnwick::test::golden_preset_calls();
  ASSERT_TRUE(golden.is_object() && golden.size() >= 9);
  zarnwick::test::Xvfb x;
  ASSERT_TRUE(x.running());

  for (const auto& [preset, calls] : golden.items()) {
    if (preset == "no-such-look") continue;
    for (const std::string terminal : {"kitty", "alacritty", "foot"}) {
      const std::string label = preset + " for " + terminal;
      zarnwick::test::TempHome home;
      home.set_env("DISPLAY", x.display());
      home.set_env("WAYLAND_DISPLAY", std::nullopt);
      system::testing::reset_scan_cache();
      load_and_apply(calls, terminal, label);
      if (HasFatalFailure()) return;

      if (terminal == "kitty") {
        const auto conf = home.config() / "kitty/kitty.conf";
        ASSERT_TRUE(fs::exists(conf)) << label;
        const auto out = zarnwick::test::run_real_kitty("kitty", {"--config", conf.string(), "sh", "-c", "exit 0"});
        ASSERT_TRUE(out) << label;
        EXPECT_EQ(out->stderr_text.find("Ignoring"), std::string::npos) << label << "\n" << out->stderr_text;
        EXPECT_EQ(out->stderr_text.find("rror"), std::string::npos) << label << "\n" << out->stderr_text;
      } else if (terminal == "alacritty") {
        // alacritty 0.11 reads alacritty.yml only; -v makes it log (to standard output) the files it
        // loaded and every complaint about them.
        const auto out = system::process::run_captured("alacritty", {"-v", "-e", "sh", "-c", "exit 0"}, {}, 1 << 20,
                                                       std::chrono::seconds(60));
        ASSERT_TRUE(out) << label;
        const std::string err = out->stdout_text + out->stderr_text;
        EXPECT_NE(err.find("Configuration files loaded from"), std::string::npos)
            << label << "\n" << err << "\n" << last_reply.dump();
        for (const char* warning : {"Unable to load config", "Unused config key", "No config file found", "Config error"})
          EXPECT_EQ(err.find(warning), std::string::npos) << label << ": " << warning << "\n" << err;
      } else {
        const auto out = system::process::run_captured(
            "foot", {"--check-config", "--config", (home.config() / "foot/foot.ini").string()}, {}, 1 << 20,
            std::chrono::seconds(60));
        ASSERT_TRUE(out) << label;
        EXPECT_TRUE(out->success) << label << "\n" << out->stderr_text;
      }
    }
  }
}

}  // namespace
}  // namespace zarnwick::commands::test
