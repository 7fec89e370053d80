#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/webview/webview.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::platform::webview {
namespace {

// A card node alone (a display without a render node, as some virtual GPUs offer) does not
// count; a device folder without DRM at all is a machine without a GPU unless NVIDIA's driver
// has its own device there.
TEST(GpuRenderNode, ARenderNodeOrNvidiasDeviceCounts) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    bool gpu;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"card only", {"dri/card0", "dri/by-path/pci-0000:00:02.0-card"}, false},
      {"render node", {"dri/card0", "dri/renderD128"}, true},
      {"NVIDIA without DRM", {"nvidiactl", "nvidia0"}, true},
  };
  for (const auto& c : cases) {
    test::TempHome home;
    const auto dev = home.root() / "dev";
    std::filesystem::create_directories(dev);
    for (const char* file : c.files) home.write(std::filesystem::path("../dev") / file, "");
    EXPECT_EQ(gpu_render_node_present(dev), c.gpu) << c.name;
  }
}

}  // namespace
}  // namespace zarnwick::platform::webview
