// The application context: the one window, the page's security policy, the embedded page and
// the window icon.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>
#include <string_view>
#include <vector>

#include "app/context.hpp"
#include "services/manual/manual.hpp"

namespace zarnwick::app {
namespace {

namespace wv = platform::webview;

TEST(AppContext, OneUndecoratedMaximisedWindowLabelledMain) {
  auto context = build_app_context_on_thread();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->product_name, "Zarnwick");
  EXPECT_EQ(context->version, "1.5.1");
  ASSERT_EQ(context->windows.size(), 1u);
  const auto& w = context->windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Zarnwick");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.maximized);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(context->assets, &embedded_assets());
}

TEST(AppContext, SecurityPolicyText) {
  EXPECT_EQ(wv::csp_text(content_security_policy()),
            "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost; img-src 'self' data: blob:; "
            "style-src 'self' 'unsafe-inline'; script-src 'self'; font-src 'self' data:;");
}

TEST(AppContext, WindowIconIs32By32OpaqueRgbaWithTransparentCorners) {
  auto icon = window_icon_rgba();
  ASSERT_EQ(icon.size(), 4096u);
  EXPECT_EQ(icon[3], 0);                 // top-left corner is rounded off
  EXPECT_EQ(icon[(16 * 32 + 16) * 4 + 3], 255);  // the middle is opaque
}

TEST(EmbeddedPage, DocumentHasTheEmptyRootAndNoInlineScript) {
  const auto& table = embedded_assets();
  auto page = wv::lookup_asset(table, "/index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<html lang=\"de\">"), std::string::npos);
  EXPECT_NE(page->find("<title>Zarnwick</title>"), std::string::npos);
  EXPECT_NE(page->find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_TRUE(table.script_hashes_of("/index.html").empty());
  // Every file the document names is in the table.
  const std::regex reference(R"re((?:src|href)="(/[^"]+)")re");
  int named = 0;
  for (auto it = std::sregex_iterator(page->begin(), page->end(), reference); it != std::sregex_iterator(); ++it, ++named)
    EXPECT_NE(table.find((*it)[1].str()), nullptr) << (*it)[1].str();
#ifdef ZW_UI_EMBEDDED
  EXPECT_EQ(named, 4);  // the page script, the style sheet and the two preloaded fonts
  for (const char* path : {"/licenses/Inter-OFL-1.1.txt", "/licenses/JetBrainsMono-OFL-1.1.txt", "/.gitkeep"})
    EXPECT_NE(table.find(path), nullptr) << path;
  auto licence = wv::lookup_asset(table, "/licenses/Inter-OFL-1.1.txt");
  ASSERT_TRUE(licence);
  EXPECT_NE(licence->find("SIL OPEN FONT LICENSE"), std::string::npos);
  // The page's copy of the handbook is the one the program writes for the browser.
  auto manual = wv::lookup_asset(table, "/manual/zarnwick-handbuch-de.html");
  ASSERT_TRUE(manual);
  EXPECT_EQ(*manual, services::manual::manual_html());
  EXPECT_EQ(table.script_hashes_of("/manual/zarnwick-handbuch-de.html").size(), 1u);
#endif
}

#ifdef ZW_UI_EMBEDDED
// Width, height, bit depth and colour type from a PNG's header chunk.
std::vector<unsigned> png_header(std::string_view png) {
  if (png.size() < 26 || png.substr(1, 3) != "PNG" || png.substr(12, 4) != "IHDR") return {};
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(png[i])); };
  auto be32 = [&](std::size_t i) { return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3); };
  return {be32(16), be32(20), byte(24), byte(25)};
}

TEST(EmbeddedPage, HoldsTheTwoBrandingImagesAmongItsTwentyFiveFiles) {
  const auto& table = embedded_assets();
  EXPECT_EQ(table.entries.size(), 25u);
  // The page's second script and its styles, loaded once the gallery is drawn.
  std::vector<std::string_view> rest;
  for (const auto& entry : table.entries)
    if (entry.path.starts_with("/assets/rest-")) rest.push_back(entry.path);
  EXPECT_EQ(rest.size(), 2u);
  for (auto [path, width, height] : {std::tuple{"/branding/zarnwick-logo-dark-sm.png", 531u, 144u},
                                     std::tuple{"/branding/zarnwick-mark-sm.png", 141u, 120u}}) {
    auto image = wv::lookup_asset(table, path);
    ASSERT_TRUE(image) << path;
    // 8-bit RGBA: bit depth 8, colour type 6.
    EXPECT_EQ(png_header(*image), (std::vector<unsigned>{width, height, 8, 6})) << path;
  }
}

// A preload that names another file than the style sheet does, or lacks the CORS mode fonts are
// fetched in, is fetched and then not used.
TEST(EmbeddedPage, PreloadsTheLatinFacesItsStyleSheetDrawsWith) {
  const auto& table = embedded_assets();
  auto page = wv::lookup_asset(table, "/index.html");
  ASSERT_TRUE(page);
  auto all = [](const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
      found.insert((*it)[1].str());
    return found;
  };
  const auto preloaded = all(std::string(*page), std::regex(
      R"re(<link rel="preload" as="font" type="font/woff2" crossorigin href="(/assets/[^"]+)">)re"));
  const auto sheets = all(std::string(*page), std::regex(R"re(<link rel="stylesheet" crossorigin href="(/[^"]+)">)re"));
  ASSERT_EQ(sheets.size(), 1u);
  auto sheet = wv::lookup_asset(table, *sheets.begin());
  ASSERT_TRUE(sheet);
  const auto latin = all(std::string(*sheet), std::regex(R"re(url\((/assets/(?:inter|jetbrains-mono)-latin-wght-normal-[^)]+\.woff2)\))re"));
  EXPECT_EQ(latin.size(), 2u);
  EXPECT_EQ(preloaded, latin);
}

TEST(EmbeddedPage, CarriesTheGlyphNamesApartWithTheirLicence) {
  const auto& table = embedded_assets();
  auto licence = wv::lookup_asset(table, "/licenses/NerdFonts-LICENSE.md");
  ASSERT_TRUE(licence);
  EXPECT_NE(licence->find("The MIT License (MIT)"), std::string::npos);
  EXPECT_NE(licence->find("Copyright (c) 2014 Ryan L McIntyre"), std::string::npos);

  std::vector<std::string_view> modules;
  for (const auto& entry : table.entries)
    if (entry.path.starts_with("/assets/nerdSymbolData-") && entry.path.ends_with(".js")) modules.push_back(entry.path);
  ASSERT_EQ(modules.size(), 1u);
  auto module = wv::lookup_asset(table, modules.front());
  ASSERT_TRUE(module);
  EXPECT_TRUE(module->starts_with("/*! @license\n"));
  EXPECT_NE(module->find("/licenses/NerdFonts-LICENSE.md"), std::string::npos);
  EXPECT_NE(module->find("23fb iec-power\n"), std::string::npos);
  EXPECT_NE(module->find("\nf1af0 md-lecturn"), std::string::npos);
  // Only the page script names it, to load it when the symbol browser first opens.
  auto page = wv::lookup_asset(table, "/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->find("nerdSymbolData"), std::string::npos);
}
#endif

}  // namespace
}  // namespace zarnwick::app
