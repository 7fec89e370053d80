#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/webview/webview.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::platform::webview {
namespace {

// A card node alone (a display without a render node, as some virtual GPUs offer) draws on the
// CPU just like a machine without DRM at all.
TEST(GlCompositing, KeptOnlyWithARenderNode) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    bool keep;
  };
  const Case cases[] = {
      {"no DRM folder", {}, false},
      {"card only", {"card0", "by-path"}, false},
      {"render node", {"card0", "renderD128", "by-path"}, true},
      {"second GPU's render node", {"card1", "renderD129"}, true},
      {"name merely containing it", {"card0-renderD"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(gl_compositing_pays(c.entries), c.keep) << c.name;
}

TEST(GlCompositing, ReadsTheDeviceFolderAndSeesNothingWhereThereIsNone) {
  test::TempHome home;
  home.write("dev/dri/card0", "");
  home.write("dev/dri/renderD128", "");
  auto names = dri_entries(home.home() / "dev/dri");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"card0", "renderD128"}));
  EXPECT_TRUE(dri_entries(home.home() / "dev/missing").empty());
}

}  // namespace
}  // namespace zarnwick::platform::webview
