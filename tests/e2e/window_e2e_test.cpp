// The real window under Xvfb: the page loads from the own scheme, and calls made inside it
// reach the command dispatcher through the page's message handler and come back as envelopes.
#include <gtest/gtest.h>

#include <regex>

#include "child.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::test {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;

// This test program sits in <build>/tests/e2e beside the harness.
fs::path binary_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path(); }

class WindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolkit keeps caches until exit; only errors matter here.
    home.set_env("ASAN_OPTIONS", "detect_leaks=0");
    home.set_env("SPDLOG_LEVEL", std::nullopt);
  }
  TempHome home;
};

Json run_harness() {
  auto result = run_under_xvfb((binary_dir() / "tests/e2e/zw_e2e_harness").string(), std::chrono::seconds(90));
  auto at = result.out.find("E2E-RESULT ");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no result; stdout:\n" << result.out << "\nstderr:\n" << result.err;
    return Json();
  }
  auto line = result.out.substr(at + 11, result.out.find('\n', at) - at - 11);
  auto parsed = platform::json::parse(line);
  EXPECT_TRUE(parsed.has_value()) << line;
  // Status 0: the page's own close control ended the program (a refusal runs into the time limit).
  EXPECT_EQ(result.status, 0) << result.err;
  return parsed ? *parsed : Json();
}

TEST_F(WindowE2E, PageCallsReachTheDispatcherAndComeBackAsEnvelopes) {
  Json r = run_harness();
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["href"], "zarnwick://localhost/index.html");
  EXPECT_EQ(r["title"], "Zarnwick");
  EXPECT_EQ(r["hasRoot"], true);
  // Started without the automation option, the window is not one a driver can take over.
  EXPECT_EQ(r["controlledByAutomation"], false);
#ifdef ZW_UI_EMBEDDED
  // The real page: its module script and style sheet load from the own scheme under the policy.
  EXPECT_EQ(r["mounted"], true);
  EXPECT_EQ(r["bodyBackground"], "rgb(14, 17, 22)");
#endif

  EXPECT_EQ(r["language"], Json::parse(R"({"resolved":null})"));
  // A long reply arrives whole, and so does a short one sent beside it.
  EXPECT_EQ(r["longReply"]["dataIntact"], true) << r["longReply"];
  EXPECT_EQ(r["longReply"]["path"], "string") << r["longReply"];
  EXPECT_EQ(r["shortReply"], Json::parse(R"({"resolved":null})"));
  EXPECT_EQ(r["unknown"], Json::parse(R"({"rejected":"Command no_such_command not found"})"));

  const Json& object_failure = r["objectFailure"]["rejected"];
  ASSERT_TRUE(object_failure.is_object()) << r.dump();
  EXPECT_TRUE(object_failure["kind"].is_string());
  EXPECT_TRUE(object_failure["message"].is_string());
  EXPECT_EQ(object_failure.size(), 2u);

  const Json& text_failure = r["textFailure"]["rejected"];
  ASSERT_TRUE(text_failure.is_string()) << r.dump();
  EXPECT_TRUE(text_failure.get<std::string>().starts_with("invalid args `language` for command `set_backend_language`"))
      << text_failure;

  ASSERT_TRUE(r["asyncReply"].is_object());
  EXPECT_EQ(r["asyncReply"].size(), 1u) << r["asyncReply"];
  EXPECT_TRUE(r["asyncReply"].contains("resolved") || r["asyncReply"].contains("rejected")) << r["asyncReply"];

  // The window services are the framework's own; anything beyond the allowed ones is refused.
  EXPECT_TRUE(r["isMaximized"]["resolved"].is_boolean()) << r.dump();
  EXPECT_EQ(r["refusedWindowCall"], Json::parse(R"({"rejected":"Command plugin:window|set_size not found"})"));
}

TEST_F(WindowE2E, PolicyRefusesInlineScriptsAndNewWindowsAndStorageOutlivesTheProcess) {
  Json first = run_harness();
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["inlineScriptRan"], false);
  EXPECT_EQ(first["newWindowOpened"], false);
  EXPECT_EQ(first["navigationRefused"], true);
  // An unknown path is answered with the page document, under the policy.
  EXPECT_EQ(first["fallback"]["status"], 200);
  EXPECT_EQ(first["fallback"]["type"], "text/html");
  EXPECT_EQ(first["fallback"]["isPageDocument"], true);
  EXPECT_EQ(first["fallback"]["policy"],
            "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost; img-src 'self' data: blob:; "
            "style-src 'self' 'unsafe-inline'; script-src 'self'; font-src 'self' data:;");
  EXPECT_TRUE(first["stored"].is_null());
  EXPECT_TRUE(fs::is_directory(home.data() / "zarnwick/webview"));

  Json second = run_harness();
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(second["stored"], "kept");
}

TEST_F(WindowE2E, ProgramLogsItsStartAndMovesLegacyLogoImages) {
  home.write(".config/zarnwick/logos/arch.png", "PNG");
  const std::regex start(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ INFO  zarnwick_lib\] Zarnwick starting \(Phase 1 scaffold\)\n)");
  const std::regex moved(R"(\] Moved 1 logo image\(s\) to [^\n]*/zarnwick/logos\n)");
  auto result = run_under_xvfb((binary_dir() / "src/zarnwick").string(), std::chrono::seconds(60),
                               [&](const std::string&, const std::string& err) { return std::regex_search(err, moved); });
  EXPECT_TRUE(std::regex_search(result.err, start)) << result.err;
  EXPECT_TRUE(std::regex_search(result.err, moved)) << result.err;
  EXPECT_LT(result.err.find("Zarnwick starting"), result.err.find("Moved 1 logo image(s)"));
  EXPECT_EQ(read_file(home.data() / "zarnwick/logos/arch.png"), "PNG");
  EXPECT_FALSE(fs::exists(home.config() / "zarnwick"));
}

}  // namespace
}  // namespace zarnwick::test
