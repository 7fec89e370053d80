// The design catalogue through the dispatcher, in both languages, in a throw-away home.
#include "library/catalog/catalog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "design/sysinfo/fetch_catalog.hpp"
#include "commands/call.hpp"
#include "lib/lang_guard.hpp"
#include "system/scan.hpp"
#include "workbench/live/summary.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::library::catalog {
namespace {

using commands::Json;

// Returns a reference into the list, so the list must outlive the result. A missing id records a
// non-fatal failure and returns a shared static null, which stays valid after the return.
const Json& row(const Json& list, std::string_view id) {
  for (const Json& r : list)
    if (r["id"] == Json(id)) return r;
  static const Json none;
  ADD_FAILURE() << "no row " << id;
  return none;
}

std::vector<std::string> ids(const Json& list) {
  std::vector<std::string> out;
  for (const Json& r : list) out.push_back(r["id"].get<std::string>());
  return out;
}

class Catalogue : public commands::test::CommandTest {
 protected:
  // The language holds only until this returns, and the reply is handed back by value. A failed
  // call is noted without stopping the test, so a caller that needs an object must check for one
  // itself.
  Json fetch(bool english) {
    test::LanguageScope lang(english);
    auto answer = call("v2_get_catalog", Json::object());
    EXPECT_TRUE(answer->ok) << answer->value.dump();
    return answer->value;
  }
  test::TempHome home_;
};

TEST_F(Catalogue, BothLanguagesThroughTheDispatcher) {
  const Json de = fetch(false);
  const Json en = fetch(true);
  for (const Json* c : {&de, &en}) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : c->items()) keys.push_back(k);
    // The keys are compared as a sequence, so their order counts too. It is not alphabetical, so
    // Json has to keep members in insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"presets", "terminals", "starship_modules", "fastfetch_modules",
                                              "palette_presets"}));
    EXPECT_EQ((*c)["presets"].size(), 9u);
    EXPECT_EQ(ids((*c)["terminals"]),
              (std::vector<std::string>{"kitty", "konsole", "alacritty", "ghostty", "terminator", "wezterm", "foot"}));
    EXPECT_EQ((*c)["starship_modules"].size(), 17u);
    EXPECT_EQ((*c)["fastfetch_modules"].size(), 72u);
    EXPECT_EQ((*c)["palette_presets"], design::presets::palette_presets_to_json(design::presets::list_palette_presets()));
    // The catalogue must list the same module ids in the same order as the live preview's table.
    EXPECT_EQ(ids((*c)["fastfetch_modules"]),
              std::vector<std::string>(workbench::live::FASTFETCH_MODULE_IDS.begin(), workbench::live::FASTFETCH_MODULE_IDS.end()));
    for (const Json& t : (*c)["terminals"]) {
      EXPECT_EQ(t["capabilities"]["terminal_id"], t["id"]);
      EXPECT_EQ(t["capabilities"].size(), 20u);
    }
  }
  const Json& fetch_de = de["fastfetch_modules"];
  const Json& fetch_en = en["fastfetch_modules"];
  // Comparing the dumped text pins member order and the explicit null as well as the values. The
  // icon is spliced in from the row itself, so this line says nothing about its value.
  EXPECT_EQ(row(fetch_de, "poweradapter").dump(),
            R"({"id":"poweradapter","label":"Netzteil","ff_key":"Power Adapter","has_key":true,"val":"AC Verbunden",)"
            R"("pct":null,"icon":)" + row(fetch_de, "poweradapter")["icon"].dump() + "}");
  EXPECT_EQ(row(fetch_en, "poweradapter")["val"], Json("AC connected"));
  // Labels stay German in the English catalogue; only example values are translated.
  EXPECT_EQ(row(fetch_en, "poweradapter")["label"], Json("Netzteil"));
  for (const auto& [id, english] : std::vector<std::pair<std::string, std::string>>{
           {"localip", "(example: local address)"},
           {"osage", "2025-04-12 (230 days)"},
           {"physicaldisk", "NVMe SSD 500 GB · healthy"},
           {"monitor", "27\" 2560x1440 @ 144 Hz"}})
    EXPECT_EQ(row(fetch_en, id)["val"], Json(english)) << id;
  // Four rows differ although five English values are checked above, so at least one of those
  // reads the same in German. A newly translated value changes this count.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fetch_de.size(); ++i) differing += fetch_de[i] != fetch_en[i];
  EXPECT_EQ(differing, 4u);
  EXPECT_EQ(de["presets"], en["presets"]);
  EXPECT_EQ(de["starship_modules"], en["starship_modules"]);

  // A percentage of 0 is a real value and must not turn into null, which stands for a module
  // without one, as with cpu.
  EXPECT_EQ(row(fetch_de, "swap")["pct"], Json(0));
  EXPECT_TRUE(row(fetch_de, "cpu")["pct"].is_null());
  // These modules have no key: the key text is empty rather than null, while the icon is null
  // rather than empty.
  for (const char* id : {"title", "separator", "colors", "break"}) {
    const Json& r = row(fetch_de, id);
    EXPECT_EQ(r["ff_key"], Json("")) << id;
    EXPECT_EQ(r["has_key"], Json(false)) << id;
    EXPECT_TRUE(r["icon"].is_null()) << id;
  }
  EXPECT_EQ(row(fetch_de, "colors")["val"], Json(""));
  EXPECT_EQ(row(fetch_de, "break")["val"], Json(""));
  // size() counts bytes: 24 characters of three UTF-8 bytes each make 72.
  EXPECT_EQ(row(fetch_de, "separator")["val"].get<std::string>().size(), 24u * 3);
  const auto* os = design::sysinfo::fetch_catalog_find_module("os");
  // Fatal, because the icon is dereferenced in the next line.
  ASSERT_TRUE(os && os->icon);
  EXPECT_EQ(row(fetch_de, "os")["icon"], Json(*os->icon));

  const Json& prompt = de["starship_modules"];
  EXPECT_EQ(row(prompt, "character").dump(),
            R"({"id":"character","ui_id":null,"label":"Prompt-Zeichen","icon":"","text":"❯","is_chip":false})");
  EXPECT_EQ(row(prompt, "username").dump(),
            R"({"id":"username","ui_id":"user","label":"Benutzer","icon":"◆","text":"nutzer","is_chip":true})");
  // Reading ui_id as a string throws on null, so a chip must have one; "character", with a null
  // ui_id, is no chip.
  std::vector<std::string> chips;
  for (const Json& m : prompt)
    if (m["is_chip"].get<bool>()) chips.push_back(m["ui_id"].get<std::string>());
  EXPECT_EQ(chips, (std::vector<std::string>{"user", "dir", "git", "time", "rust", "status"}));
  // With 17 modules the indexes run from 0 to 16, so these two lines pin the first and the last
  // place in the prompt.
  EXPECT_EQ(prompt[0]["id"], Json("os"));
  EXPECT_EQ(prompt[16]["id"], Json("character"));
}

TEST_F(Catalogue, ATerminalWhoseReportFailsKeepsItsEntry) {
  const auto registry = adapters::build_adapter_registry();
  const auto snapshot = system::scan_system();
  ASSERT_FALSE(registry.terminals.empty());
  for (const bool english : {false, true}) {
    test::LanguageScope lang(english);
    // The failure is passed in directly, so the test does not depend on a terminal that really
    // fails. The text "kaputt" must not reach the reply, which carries the translated reason
    // instead.
    const CatalogTerminal entry = catalog_terminal_entry_with_report(*registry.terminals.front(), snapshot,
                                                                     std::unexpected(std::string("kaputt")));
    // Relies on kitty being the first terminal in the registry.
    EXPECT_EQ(entry.id, "kitty");
    DesignCatalog one;
    one.terminals = {entry};
    const Json caps = design_catalog_to_json(one)["terminals"][0]["capabilities"];
    ASSERT_EQ(caps.size(), 20u);
    EXPECT_EQ(caps["terminal_id"], Json("kitty"));
    const std::string reason = english ? "Capability could not be determined" : "Fähigkeit nicht ermittelbar";
    // Each report member is still present and carries the same partial status, so a reader finds
    // the usual shape even when nothing could be determined.
    for (const auto& m : adapters::capabilities::report_members())
      EXPECT_EQ(caps[std::string(m.member)], (Json{{"status", "partial"}, {"reason", reason}})) << m.member;
  }
  // An id the registry does not know gives no entry at all, unlike a known terminal whose report
  // fails.
  EXPECT_FALSE(catalog_terminal_entry("xterm", registry, snapshot));
  auto kitty = catalog_terminal_entry("kitty", registry, snapshot);
  ASSERT_TRUE(kitty);
  EXPECT_EQ(kitty->capabilities, *adapters::registry::terminal_capability_report(registry, snapshot, "kitty"));
}

// Everything but the terminals, which depend on the machine, against the stored compact text.
TEST_F(Catalogue, GoldenWithoutTheTerminals) {
  for (const bool english : {false, true}) {
    Json c = fetch(english);
    ASSERT_TRUE(c.is_object());
    c.erase("terminals");
    // The newline is part of the comparison, so the stored file has to end with one.
    const std::string text = c.dump() + "\n";
    const auto path = test::source_dir() / "tests/library/catalog/golden" / (english ? "catalog_en.json" : "catalog_de.json");
    // With the variable set, the file is rewritten before it is read, so the comparison below then
    // checks the text against itself. The temporary stream closes at the end of the statement,
    // which flushes it in time.
    if (std::getenv("ZW_WRITE_GOLDEN")) std::ofstream(path) << text;
    EXPECT_EQ(text, test::read_file(path)) << path;
  }
}

// Empty lists must be written as [] and not left out or sent as null. No dispatcher or home is
// needed, hence no fixture.
TEST(CatalogueEncoding, AnEmptyCatalogueIsCompact) {
  EXPECT_EQ(encode_design_catalog(DesignCatalog{}),
            R"({"presets":[],"terminals":[],"starship_modules":[],"fastfetch_modules":[],"palette_presets":[]})");
}

}  // namespace
}  // namespace zarnwick::library::catalog
