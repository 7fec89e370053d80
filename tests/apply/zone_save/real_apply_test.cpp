// A user's fastfetch file taken over, saved as the page saves it and written by the real
// v2_apply_draft (applyAll): what the view reports afterwards is what the next save sends back,
// every kept entry passes the apply's checks, a row's text edit is applied whatever the file
// holds, and gallery designs in turn leave the file as the first of them wrote it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "lib/lang_guard.hpp"
#include "page_args.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "support/gallery_colours.hpp"
#include "system/scan.hpp"
#include "user_files.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::apply {
namespace {

namespace fs = std::filesystem;
using platform::json::Json;
using test::page_fetch_args;

Json value_of(const std::string& text) {
  auto v = platform::jsonc::parse_value(text);
  if (!v || !*v) return Json("unreadable: " + text);
  return **v;
}

// The value with every object's members in one order: the same settings in another order are
// the same file to fastfetch.
nlohmann::json settled(const std::string& text) { return nlohmann::json::parse(platform::json::write_compact(value_of(text))); }

bool failed(const Json& got) { return got.is_string() && got.get<std::string>().starts_with("!"); }

class RealApply : public workbench::test::DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    home_.set_env("SHELL", "/bin/bash");
  }
  void TearDown() override {
    DraftCommandTest::TearDown();
    system::testing::reset_scan_cache();
  }
  fs::path file() const { return home_.config() / "fastfetch/config.jsonc"; }
  std::string text() const { return zarnwick::test::read_file(file()); }

  // A home whose program never ran, with the user's fastfetch file and start files.
  void fresh_home(const std::string& user_text) {
    fs::remove_all(data());
    fs::remove_all(home_.home() / "Zarnwick-Sicherung");
    fs::remove_all(home_.config() / "kitty");
    system::testing::reset_scan_cache();
    home_.write(".bashrc", "# mine\n");
    home_.write(".config/kitty/kitty.conf", "font_size 11\n");
    home_.write(".config/fastfetch/config.jsonc", user_text);
    auto d = design::document::new_empty_design("d", "Draft");
    d.extra["v2_target_terminal"] = "kitty";
    store(d);
  }
  // The user's file taken over by the logo and system-information zones.
  std::string take_over(const std::string& user_text) {
    fresh_home(user_text);
    for (const char* zone : {"sysinfo", "logo"})
      if (const Json got = run("v2_adopt_system_zone", {{"terminalId", "kitty"}, {"zone", zone}}); failed(got))
        return std::string(zone) + ": " + got.get<std::string>();
    return "";
  }
  Json view() { return run("v2_read_terminal_colors", {{"terminalId", "kitty"}}); }
  std::string save(const Json& changes) {
    const Json got = run("v2_save_draft_fastfetch", {{"args", page_fetch_args(view(), changes)}});
    return failed(got) ? got.get<std::string>() : "";
  }
  std::string save_items(const Json& args) {
    const Json got = run("v2_save_draft_sysinfo_items", args);
    return failed(got) ? got.get<std::string>() : "";
  }
  // The real apply of every part of the draft; what failed, or nothing.
  std::string apply() {
    Json args = {{"terminalId", "kitty"}, {"applyAll", true}};
    // The user confirmed overwriting the file they changed, as the page asks them to.
    if (confirmed_) args["overwriteDrifted"] = Json::array({file().string()});
    confirmed_ = false;
    last_reply_ = run("v2_apply_draft", args);
    if (failed(last_reply_)) return last_reply_.get<std::string>();
    for (const Json& c : last_reply_["components"])
      if (c["result"] == "failed") return "component failed: " + c.dump();
    return "";
  }
  // The page's calls that load a gallery design (its golden log), in order.
  std::string load_gallery(const std::string& id) {
    for (const Json& c : gallery_[id]) {
      const Json got = run(c["cmd"].get<std::string>(), c.contains("args") ? c["args"] : Json::object());
      if (failed(got)) return c["cmd"].get<std::string>() + got.get<std::string>();
    }
    return "";
  }
  // The designs loaded and applied in this order onto the file as it stands: for each design
  // applied again, where the file differs from the file its first apply gave.
  std::vector<std::string> designs_in_turn(const std::vector<std::string>& order) {
    std::map<std::string, std::string> first;
    std::vector<std::string> found;
    std::string done;
    for (const std::string& id : order) {
      done += " " + id;
      if (auto f = load_gallery(id); !f.empty()) return {done + ": " + f};
      if (auto f = apply(); !f.empty()) return {done + ": " + f};
      if (!first.contains(id)) {
        first[id] = text();
        continue;
      }
      if (settled(text()) != settled(first[id]))
        found.push_back("after" + done + ":\n  first  " + platform::json::write_compact(value_of(first[id])) +
                        "\n  now    " + platform::json::write_compact(value_of(text())));
    }
    return found;
  }
  std::vector<std::string> gallery_ids() const {
    std::vector<std::string> out;
    for (const auto& [id, calls] : gallery_.items())
      if (id != "no-such-look") out.push_back(id);
    return out;
  }

  Json last_reply_;
  bool confirmed_ = false;
  Json gallery_ = zarnwick::test::golden_preset_calls();
  zarnwick::test::LanguageScope english_{true};
};

struct Shape {
  std::string name, text;
};

// A frame drawn in the colour a key shows in fastfetch's own spelling: after the apply the view
// reports the frame's colour as the file holds it, the page sends it back, and every save
// passes and keeps that spelling.
TEST_F(RealApply, AFrameColourInFastfetchsSpellingPassesEveryLaterSave) {
  for (const std::string colour : {"blue", "yellow", "magenta", "31", "1;34", "38;5;208", "#89B4FA"}) {
    SCOPED_TRACE(colour);
    ASSERT_EQ(take_over(R"({"modules":[{"type":"os","keyColor":")" + colour + R"("},"uptime"]})"), "");
    ASSERT_EQ(save({{"groupBox", "rounded"}, {"groupTitles", {"Sys"}}}), "");
    ASSERT_EQ(apply(), "");
    EXPECT_NE(text().find("{#" + colour + "}╭─ Sys"), std::string::npos) << text();
    const Json seen = view();
    EXPECT_EQ(page_fetch_args(seen)["groupColors"], Json::array({colour})) << seen.dump();
    for (const Json& changes : {Json::object(), Json{{"logoColor", "#ff0000"}}, Json{{"sysinfoSeparator", " > "}}})
      EXPECT_EQ(save(changes), "") << changes.dump();
    ASSERT_EQ(apply(), "");
    EXPECT_NE(text().find("{#" + colour + "}╭─ Sys"), std::string::npos) << text();
  }
}

// Entries the take-over keeps as the user's, applied with no edit: every one passes the apply's
// checks and the file keeps its value.
TEST_F(RealApply, EveryKeptEntryPassesTheApply) {
  const std::vector<Shape> shapes = {
      {"a disk entry with folders", R"({"modules":["os",{"type":"disk","folders":"/"}]})"},
      {"a disk entry with two folders and a key", R"({"modules":[{"type":"disk","folders":"/:/home","key":"D"},"os"]})"},
      {"a disk entry with folders and a format", R"({"modules":[{"type":"disk","folders":"/","format":"{1}"}]})"},
      {"a disk entry with folders and an unknown member", R"({"modules":[{"type":"disk","folders":"/","mine":1},"os"]})"},
      {"a disk entry with folders in capitals", R"({"modules":[{"type":"Disk","folders":"/boot/efi"},"os"]})"},
      {"two disk entries of one folder", R"({"modules":[{"type":"disk","folders":"/"},{"type":"disk","folders":"/","key":"again"}]})"},
      {"a type with a dot", R"({"modules":[{"type":"my.module"},"os"]})"},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(take_over(s.text), "");
    ASSERT_EQ(save(Json::object()), "");
    EXPECT_EQ(apply(), "");
    EXPECT_EQ(value_of(text()), value_of(s.text)) << text();
  }
}

bool has_component(const Json& reply, const std::string& name) {
  if (!reply.is_object() || !reply["components"].is_array()) return false;
  return std::ranges::any_of(reply["components"], [&](const Json& c) { return c["component"] == name; });
}

// A row's text, icon or colour saved on its own is written by the next apply, whatever else the
// file holds (a custom row of the user's, a kept entry, a frame).
TEST_F(RealApply, ARowEditIsAppliedWhateverTheFileHolds) {
  struct Case {
    std::string name, text;
    Json items;   // v2_save_draft_sysinfo_items
    Json fetch;   // or changes of v2_save_draft_fastfetch
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a label beside a custom row", R"([{"type":"custom","format":"x"},"host","cpu"])", {{"itemLabels", {{"host", "Zed"}}}},
       nullptr, R"("key": "Zed")"},
      {"an icon beside a custom row", R"(["os",{"type":"custom","format":"mine"},"kernel"])", {{"itemIcons", {{"kernel", "K"}}}},
       nullptr, R"("key": "K )"},
      {"a label beside a kept entry", R"(["os",{"type":"kernel","format":"{release}"},"cpu"])", {{"itemLabels", {{"cpu", "Chip"}}}},
       nullptr, R"("key": "Chip")"},
      {"a key colour beside a custom row", R"([{"type":"custom","format":"x"},"host"])", nullptr,
       {{"itemKeyColors", {{"host", "#123456"}}}}, R"("keyColor": "#123456")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(take_over(R"({"modules":)" + c.text + "}"), "");
    if (!c.items.is_null()) ASSERT_EQ(save_items(c.items), "");
    if (!c.fetch.is_null()) ASSERT_EQ(save(c.fetch), "");
    ASSERT_EQ(apply(), "");
    EXPECT_TRUE(has_component(last_reply_, "fastfetch")) << last_reply_.dump();
    EXPECT_NE(text().find(c.written), std::string::npos) << text();
    const Json after = value_of(text())["modules"];
    for (const Json& own : value_of(c.text))
      if (own.is_object()) EXPECT_NE(std::ranges::find(after, own), after.end()) << own.dump() << " is gone: " << text();
  }
}

// Gallery designs applied in turn onto one user's file: A, B, A leaves the file as the first A
// did: no key padding of B's grows into A's labels, no logo colour of B's stays behind.
TEST_F(RealApply, GalleryDesignsInTurnLeaveTheFileAsTheFirstWroteIt) {
  const std::vector<Shape> files = {
      {"a titled user row and a plain one", R"({"modules":[{"type":"title","key":"User","format":"{user-name}"},"kernel"]})"},
      {"no modules at all", "{}"},
      {"a key colour and a custom row", R"({"modules":[{"type":"os","keyColor":"blue"},{"type":"custom","format":"mine"},"uptime"]})"},
  };
  // A lettered logo of four colours and a distribution logo of nine, framed in two styles, keys
  // aligned in one and not in the other.
  const std::vector<std::pair<std::string, std::string>> turns = {{"nordic-ember", "catppuccin-mocha"}};
  for (const Shape& f : files)
    for (const auto& [a, b] : turns) {
      SCOPED_TRACE(f.name + ": " + a + ", " + b + ", " + a);
      fresh_home(f.text);
      ASSERT_EQ(load_gallery(a), "");
      ASSERT_EQ(apply(), "");
      const std::string first = text();
      ASSERT_EQ(load_gallery(b), "");
      ASSERT_EQ(apply(), "");
      ASSERT_EQ(load_gallery(a), "");
      ASSERT_EQ(apply(), "");
      EXPECT_EQ(settled(text()), settled(first));
    }
}

// A name given to one row leaves the other rows' keys as the file spells them: keys that end in
// one space alike are the keys' own, not an alignment to widen; keys padded to one width are.
TEST_F(RealApply, ALabelEditLeavesOtherRowsKeysAsTheyWere) {
  struct Case {
    std::string name, text, kernel_key;
  };
  const std::vector<Case> cases = {
      {"keys of one width ending in a space", R"({"modules":[{"type":"os","key":"A "},{"type":"kernel","key":"B "}]})",
       "B "},
      {"keys padded to one width", R"({"modules":[{"type":"os","key":"OS    "},{"type":"kernel","key":"Kernel"}]})",
       "Kernel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(take_over(c.text), "");
    ASSERT_EQ(save_items({{"itemLabels", {{"os", "Zed"}}}}), "");
    ASSERT_EQ(apply(), "");
    const Json rows = value_of(text())["modules"];
    ASSERT_EQ(rows.size(), 2u) << text();
    EXPECT_EQ(rows[1]["key"], c.kernel_key) << text();
    EXPECT_TRUE(rows[0]["key"].get<std::string>().starts_with("Zed")) << text();
  }
}

// A row's colour set to the colour it showed and undone as the page's undo replays the design
// before it: the row keeps the colour the user's file gives it.
TEST_F(RealApply, AnUndoOfARowColourKeepsTheFilesColour) {
  struct Case {
    std::string name, modules;
    Json change;
    Json row;
  };
  const Json red_key = {{"type", "os"}, {"keyColor", "#ff0000"}};
  const Json red_value = {{"type", "os"}, {"outputColor", "#ff0000"}};
  const std::vector<Case> cases = {
      {"the key colour, one row", R"([{"type":"os","keyColor":"#ff0000"}])", {{"sysinfoColor", "#ff0000"}}, red_key},
      {"the row's key colour, one row", R"([{"type":"os","keyColor":"#ff0000"}])", {{"itemKeyColors", {{"os", "#ff0000"}}}}, red_key},
      {"the row's key colour, two rows", R"([{"type":"os","keyColor":"#ff0000"},"kernel"])", {{"itemKeyColors", {{"os", "#ff0000"}}}}, red_key},
      {"the value colour, one row", R"([{"type":"os","outputColor":"#ff0000"}])", {{"sysinfoValueColor", "#ff0000"}}, red_value},
      {"the row's value colour, one row", R"([{"type":"os","outputColor":"#ff0000"}])", {{"itemValueColors", {{"os", "#ff0000"}}}}, red_value},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(take_over(R"({"modules":)" + c.modules + "}"), "");
    const Json before = view();
    ASSERT_EQ(save(c.change), "");
    const test::ReplaySaves undo = test::page_replay_saves(before, view());
    ASSERT_FALSE(failed(run("v2_save_draft_fastfetch", {{"args", undo.fastfetch}})));
    ASSERT_FALSE(failed(run("v2_save_draft_sysinfo_items", undo.sysinfo_items)));
    ASSERT_EQ(apply(), "");
    EXPECT_EQ(value_of(text())["modules"][0], c.row) << text();
  }
}

// An image logo taken over and saved: a width the file never set is not filled in with the
// default (fastfetch then sizes the picture from its height), one the file set is kept, and a
// width the user picks is written.
TEST_F(RealApply, AnImageLogoKeepsTheWidthTheFileGaveIt) {
  struct Case {
    std::string name, logo;
    Json changes;
    Json width;  // the written logo's width, null for none
  };
  const std::vector<Case> cases = {
      {"only a height, no edit", R"({"type":"kitty","source":"/pics/me.png","height":10})", Json::object(), nullptr},
      {"only a height, another edit", R"({"type":"kitty","source":"/pics/me.png","height":10})",
       {{"sysinfoSeparator", " > "}}, nullptr},
      {"nothing but its source", R"({"type":"sixel","source":"/pics/me.png"})", Json::object(), nullptr},
      {"a width", R"({"type":"kitty","source":"/pics/me.png","width":40})", Json::object(), 40},
      {"a width changed by the user", R"({"type":"kitty","source":"/pics/me.png","height":10})", {{"logoWidth", 34}}, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(take_over(R"({"logo":)" + c.logo + R"(,"modules":["os"]})"), "");
    ASSERT_EQ(save(c.changes), "");
    ASSERT_EQ(apply(), "");
    const Json logo = value_of(text())["logo"];
    EXPECT_EQ(logo.contains("width") ? logo["width"] : Json(nullptr), c.width) << text();
    EXPECT_EQ(logo.contains("height"), value_of(c.logo).contains("height")) << text();
  }
}

std::string dashes(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "─";
  return out;
}

// Box rows the user drew, which the take-over reads as the design's frame: a key colour on one
// of the rows inside leaves the boxes in the colour the user gave them.
TEST_F(RealApply, ARowsKeyColourLeavesTheUsersOwnBoxAsTheUserColouredIt) {
  const std::string top = "╭" + dashes(52) + "╮", bottom = "╰" + dashes(52) + "╯";
  auto box = [&](const std::string& colour, const std::string& rows) {
    return R"({"type":"custom","format":")" + colour + top + R"("},)" + rows + R"(,{"type":"custom","format":")" +
           colour + bottom + R"("})";
  };
  struct Case {
    std::string name, modules;
    Json changes;
  };
  const std::vector<Case> cases = {
      {"two plain boxes, a key colour in the file", "[" + box("", R"({"type":"os","keyColor":"#ff0000"},"kernel")") + "," +
                                                     box("", R"("cpu","memory")") + "]",
       Json::object()},
      {"two plain boxes, a key colour saved", "[" + box("", R"("os","kernel")") + "," + box("", R"("cpu","memory")") + "]",
       {{"itemKeyColors", {{"os", "#ff0000"}}}}},
      {"two coloured boxes, a key colour in the file",
       "[" + box("{#blue}", R"({"type":"os","keyColor":"#ff0000"},"kernel")") + "," + box("{#blue}", R"("cpu")") + "]",
       Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(take_over(R"({"modules":)" + c.modules + "}"), "");
    ASSERT_EQ(save(c.changes), "");
    ASSERT_EQ(apply(), "");
    const std::string now = text();
    EXPECT_EQ(now.find("ff0000}╭"), std::string::npos) << now;
    EXPECT_EQ(now.find("ff0000}╰"), std::string::npos) << now;
    // What the page sends next from the view keeps the boxes as they are.
    ASSERT_EQ(save(Json::object()), "");
    ASSERT_EQ(apply(), "");
    EXPECT_EQ(settled(text()), settled(now));
  }
}

// The user's own logo taken over and written back: its padding stays as the file gives it, none
// included; a logo the user then draws anew is centred again by the apply.
TEST_F(RealApply, ATakenOverLogoKeepsItsPadding) {
  struct Case {
    std::string name, logo;
    Json changes;
    Json padding;  // the written logo's padding, null for none
  };
  const std::string art = R"("source":"AB\nCD","type":"data")";
  const std::vector<Case> cases = {
      {"a right padding, no edit", "{" + art + R"(,"padding":{"right":2}})", Json::object(), {{"right", 2}}},
      {"a right padding, another edit", "{" + art + R"(,"padding":{"right":2}})", {{"sysinfoSeparator", " > "}},
       {{"right", 2}}},
      {"a top and a left padding, a key colour", "{" + art + R"(,"padding":{"top":1,"left":2}})",
       {{"sysinfoColor", "#00ff00"}}, {{"top", 1}, {"left", 2}}},
      {"no padding, another edit", "{" + art + "}", {{"sysinfoSeparator", " > "}}, nullptr},
      {"a right padding, then letters drawn", "{" + art + R"(,"padding":{"right":2}})",
       {{"logoStyle", "generated"}, {"logoText", "ZW"}, {"logoLetters", "ZW"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(take_over(R"({"logo":)" + c.logo + R"(,"modules":["os","kernel"]})"), "");
    ASSERT_EQ(save(c.changes), "");
    ASSERT_EQ(apply(), "");
    const Json logo = value_of(text())["logo"];
    const Json padding = logo.contains("padding") ? logo["padding"] : Json(nullptr);
    // Letters drawn anew: their top padding follows the rows' count, the right one is the design's.
    if (c.changes.contains("logoLetters")) EXPECT_EQ(padding.value("right", 0), 3) << text();
    else EXPECT_EQ(padding, c.padding) << text();
  }
}

std::size_t real_apply_cases() {
  const char* asked = std::getenv("ZW_REAL_APPLY_CASES");
  return asked ? std::strtoul(asked, nullptr, 10) : 10;
}

// The controls of the zones as the page saves them, one at a time.
const std::vector<std::pair<std::string, Json>>& zone_controls() {
  static const std::vector<std::pair<std::string, Json>> all = {
      {"logo colour", {{"logoColor", "#ff0000"}}},
      {"separator", {{"sysinfoSeparator", " > "}}},
      {"value colour cleared", {{"sysinfoValueColor", ""}}},
      {"key colour", {{"sysinfoColor", "#00ff00"}}},
      {"frame", {{"groupBox", "rounded"}, {"groupTitles", {"Sys"}}}},
  };
  return all;
}

// Generated users' files: taken over, one control saved, the real apply; then what the page
// sends next from the view after that apply, saved and applied: the save passes and the file
// stays as the first apply wrote it.
TEST_F(RealApply, WhatThePageSendsAfterAnApplyPassesAndChangesNothingInGeneratedFiles) {
  test::UserFiles files(89);
  std::size_t runs = 0, found = 0;
  const std::size_t cases = real_apply_cases();
  for (std::size_t c = 0; c < cases; ++c) {
    const std::string user = files.next();
    for (const auto& [name, changes] : zone_controls()) {
      ++runs;
      std::string out;
      if (auto f = take_over(user); !f.empty()) out = "take-over: " + f;
      else if (auto f = save(changes); !f.empty()) out = "save: " + f;
      else if (auto f = apply(); !f.empty()) out = "apply: " + f;
      else {
        const std::string once = text();
        if (auto f = save(Json::object()); !f.empty()) out = "the save after the apply: " + f;
        else if (auto f = apply(); !f.empty()) out = "the second apply: " + f;
        else if (settled(text()) != settled(once))
          out = "changed again:\n  after the first  " + platform::json::write_compact(value_of(once)) +
                "\n  after the second " + platform::json::write_compact(value_of(text()));
      }
      if (out.empty()) continue;
      ++found;
      ADD_FAILURE() << name << ", file:\n" << user << out;
    }
  }
  std::printf("%zu files, %zu saves each applied, saved from the view and applied again, %zu with findings\n", cases,
              runs, found);
}

// The nine gallery designs in a random order of twelve onto one user's file, then the first
// again: each design applied again gives the file it gave the first time. The seed is fixed;
// ZW_REAL_APPLY_CASES sets how many files (a quarter of it) are tried.
TEST_F(RealApply, GalleryDesignsInARandomOrderGiveTheFileEachGaveFirst) {
  test::UserFiles files(31, false);
  const std::vector<std::string> ids = gallery_ids();
  ASSERT_EQ(ids.size(), 9u);
  std::mt19937 rng(7);
  std::size_t runs = 0, found = 0;
  const std::size_t cases = std::max<std::size_t>(1, real_apply_cases() / 4);
  for (std::size_t c = 0; c < cases; ++c) {
    const std::string user = c == 0 ? "{}" : files.next();
    fresh_home(user);
    std::vector<std::string> order;
    for (int i = 0; i < 12; ++i) order.push_back(ids[std::uniform_int_distribution<std::size_t>(0, 8)(rng)]);
    order.push_back(order.front());
    runs += order.size() - std::set<std::string>(order.begin(), order.end()).size();
    for (const std::string& finding : designs_in_turn(order)) {
      ++found;
      ADD_FAILURE() << "file:\n" << user << "\n" << finding;
    }
  }
  std::printf("%zu files, %zu designs applied again, %zu with findings\n", cases, runs, found);
}

// Files in the shapes an earlier design's rows were taken as the user's: the designs in turn
// give the file each gave first, and what the user wrote stays.
TEST_F(RealApply, AnEarlierDesignsRowsMarksAndLogoPaddingAreTheDesigns) {
  struct Case {
    std::string name, file;
    std::vector<std::string> order;
    std::string kept;  // a text of the user's the file still holds at the end
    std::string edit{};  // the user's own change after the first design, as a merge patch
    std::string also_kept{};
  };
  const std::vector<Case> cases = {
      {"a user's key holding a tree mark, beside an earlier design's tree",
       R"({"modules":[{"type":"memory","percent":{"type":2}},{"type":"shell","key":"├─★"}]})",
       {"catppuccin-mocha", "nordic-ember", "nordic-ember", "catppuccin-mocha"}, R"("percent":{"type":2})"},
      {"a user's key holding a mark, one design again and again",
       R"({"modules":[{"type":"shell","key":"├─★"},"os"]})",
       {"catppuccin-mocha", "catppuccin-mocha", "catppuccin-mocha"}, R"("type":"os")"},
      {"a distribution logo after an earlier design's centred logo", "{}",
       {"catppuccin-mocha", "nordic-ember", "catppuccin-mocha", "gruv-amber", "catppuccin-mocha"}, ""},
      {"the user's own padding of a distribution logo", R"({"logo":{"padding":{"top":5}},"modules":["os"]})",
       {"catppuccin-mocha", "solarized-light", "catppuccin-mocha"}, R"("top":5)"},
      {"rows an earlier design added beside a user's own row",
       R"({"modules":[{"type":"custom","format":"mine"}]})",
       {"nordic-ember", "tokyo-slate", "nordic-ember", "tokyo-slate"}, R"("format":"mine")"},
      {"a design without a bar style after one with its own bar", R"({"display":{"bar":{"width":7}},"modules":["memory"]})",
       {"solarized-light", "nordic-ember", "warm-paper", "solarized-light"}, R"("bar":{"width":7})"},
      {"a frameless design after a framed one", R"({"modules":["os","kernel"]})",
       {"mint-void", "catppuccin-mocha", "mint-void", "gruv-amber", "mint-void"}, ""},
      {"a short design's rows after a design's own, on a user's rows",
       R"({"modules":["os","kernel",{"type":"memory","percent":{"type":2}},"uptime","shell","cpu"]})",
       {"solarized-light", "nordic-ember", "solarized-light", "warm-paper", "solarized-light"},
       R"({"type":"memory","percent":{"type":2})"},
      {"the user's padding of a distribution logo, a drawn logo between",
       R"({"logo":{"padding":{"top":5}},"modules":["os"]})",
       {"solarized-light", "nordic-ember", "solarized-light", "catppuccin-mocha", "solarized-light"}, R"("top":5)"},
      {"what the user changed after an apply stays the user's", R"({"modules":["os","memory"]})",
       {"nordic-ember", "mint-void", "solarized-light", "mint-void", "solarized-light"},
       R"("disableLinewrap":false)", R"({"display":{"disableLinewrap":false},"general":{"thread":false}})",
       R"("general":{"thread":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_home(c.file);
    std::vector<std::string> order = c.order;
    if (!c.edit.empty()) {
      for (const std::string& finding : designs_in_turn({order.front()})) ADD_FAILURE() << finding;
      order.erase(order.begin());
      Json edited = value_of(text());
      edited.merge_patch(Json::parse(c.edit));
      home_.write(".config/fastfetch/config.jsonc", platform::json::write_pretty(edited));
      confirmed_ = true;
    }
    for (const std::string& finding : designs_in_turn(order)) ADD_FAILURE() << finding;
    const std::string now = platform::json::write_compact(value_of(text()));
    for (const std::string& kept : {c.kept, c.also_kept})
      if (!kept.empty()) {
        EXPECT_NE(now.find(kept), std::string::npos) << kept << " in " << now;
      }
  }
}

}  // namespace
}  // namespace zarnwick::apply
