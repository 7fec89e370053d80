// A user's own fastfetch file, taken over into the draft, saved once from a zone the way the
// page saves it and applied onto that same file: the file changes in the edited setting alone,
// and a second save and apply change nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/import.hpp"
#include "apply/requests.hpp"
#include "apply/helpers.hpp"
#include "page_args.hpp"
#include "user_files.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::apply {
namespace {

using platform::json::Json;
using test::page_fetch_args;

Json value_of(const std::string& text) {
  auto v = platform::jsonc::parse_value(text);
  if (!v || !*v) return Json("unreadable: " + text);
  return **v;
}

class ZoneSave : public workbench::test::DraftCommandTest {
 protected:
  std::filesystem::path file() const { return home_.config() / "fastfetch/config.jsonc"; }
  std::string text() const { return zarnwick::test::read_file(file()); }

  // The user's file taken over by the system-information zone into a draft for kitty.
  std::string take_over(const std::string& user_text) {
    home_.set_env("SHELL", "/bin/bash");
    home_.write(".config/fastfetch/config.jsonc", user_text);
    std::filesystem::remove_all(data());  // each file starts from a program that never ran
    auto d = design::document::new_empty_design("d", "Draft");
    d.extra["v2_target_terminal"] = "kitty";
    store(d);
    const Json got = run("v2_adopt_system_zone", {{"terminalId", "kitty"}, {"zone", "sysinfo"}});
    return got.is_string() && got.get<std::string>().starts_with("!") ? got.get<std::string>() : "";
  }
  Json view() { return run("v2_read_terminal_colors", {{"terminalId", "kitty"}}); }
  // One save as the page makes it, with `changes` laid over the values the page shows.
  std::string save(const Json& changes) {
    const Json got = run("v2_save_draft_fastfetch", {{"args", page_fetch_args(view(), changes)}});
    return got.is_string() && got.get<std::string>().starts_with("!") ? got.get<std::string>() : "";
  }
  // The draft written onto the user's file as the apply writes it.
  std::string apply() {
    const auto draft = stored();
    auto built = render_fastfetch_section(draft, {testing::supported("sysinfo.fastfetch"), testing::supported("logo.ascii_generator")});
    if (!built.request.layout) return "no layout";
    auto out = adapters::fastfetch::render_fetch_config_text(text(), *built.request.layout, std::nullopt);
    if (!out) return "render failed: " + out.error().text();
    home_.write(".config/fastfetch/config.jsonc", out->config_text);
    return "";
  }
  // Takes `user_text` over, saves `changes` and applies, twice: what went wrong, or nothing.
  std::string save_findings(const std::string& user_text, const Json& changes, const std::vector<std::string>& keys);
  std::string control_findings(const std::string& user_text, const struct Control& control);
  std::string undo_findings(const std::string& user_text, const struct Control& control);
  std::string preset_findings(const std::string& user_text);
  // The undo's saves back to the design `target` shows: what went wrong, or nothing.
  std::string replay(const Json& target) {
    const test::ReplaySaves saves = test::page_replay_saves(target, view());
    for (const auto& [name, args] : {std::pair{"v2_save_draft_fastfetch", Json{{"args", saves.fastfetch}}},
                                     std::pair{"v2_save_draft_sysinfo_items", saves.sysinfo_items}}) {
      const Json got = run(name, args);
      if (got.is_string() && got.get<std::string>().starts_with("!")) return std::string(name) + got.get<std::string>();
    }
    return "";
  }
};

// Top-level members whose value differs between the two texts.
std::vector<std::string> changed_members(const std::string& before, const std::string& after) {
  const Json a = value_of(before), b = value_of(after);
  std::vector<std::string> out;
  if (!a.is_object() || !b.is_object()) return {"not objects"};
  for (auto it = a.begin(); it != a.end(); ++it)
    if (!b.contains(it.key()) || b[it.key()] != it.value()) out.push_back(it.key());
  for (auto it = b.begin(); it != b.end(); ++it)
    if (!a.contains(it.key())) out.push_back(it.key());
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The lines one text has and the other has not, each marked - or +.
std::string line_changes(const std::string& before, const std::string& after) {
  const auto a = lines_of(before), b = lines_of(after);
  std::string out;
  for (const auto& l : a)
    if (std::find(b.begin(), b.end(), l) == b.end()) out += "\n    - " + l;
  for (const auto& l : b)
    if (std::find(a.begin(), a.end(), l) == a.end()) out += "\n    + " + l;
  return out.empty() ? "\n    (the same lines in another order)" : out;
}

// The line comments beside the user's entries (not beside group rows a design drew).
std::vector<std::string> comments_beside_own_entries(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t at = line.find("//");
    if (at == std::string::npos || line.find("\"modules\"") != std::string::npos) continue;
    const std::string entry = line.substr(0, at);
    const bool group_row = entry.find("\"custom\"") != std::string::npos && entry.find("mine") == std::string::npos;
    if (!group_row && entry.find_first_not_of(" ") != std::string::npos) out.push_back(line.substr(at));
  }
  return out;
}

std::string compact(const std::string& text) { return platform::json::write_compact(value_of(text)); }

std::string ZoneSave::save_findings(const std::string& user_text, const Json& changes,
                                    const std::vector<std::string>& keys) {
  if (auto failed = take_over(user_text); !failed.empty()) return "take-over: " + failed;
  if (auto failed = save(changes); !failed.empty()) return "save: " + failed;
  if (auto failed = apply(); !failed.empty()) return "apply: " + failed;
  const std::string once = text();
  std::string out;
  for (const std::string& member : changed_members(user_text, once))
    if (std::find(keys.begin(), keys.end(), member) == keys.end())
      out += "\n" + member + " changed:\n  before " + compact(user_text) + "\n  after  " + compact(once);
  for (const std::string& comment : comments_beside_own_entries(user_text))
    if (once.find(comment) == std::string::npos) out += "\nthe comment \"" + comment + "\" is gone";
  if (auto failed = save(changes); !failed.empty()) return out + "\nsecond save: " + failed;
  if (auto failed = apply(); !failed.empty()) return out + "\nsecond apply: " + failed;
  if (text() != once) out += "\na second save and apply changed it again:" + line_changes(once, text());
  return out;
}

struct Shape {
  std::string name;
  std::string text;
};

// Each shape once: a logo colour save changes the logo alone; a second one changes nothing.
TEST_F(ZoneSave, ALogoColourSaveLeavesEveryRowAsItWas) {
  const std::string top = "╭" + [] { std::string s; for (int i = 0; i < 52; ++i) s += "─"; return s; }() + "╮";
  const std::string bottom = "╰" + top.substr(3, top.size() - 6) + "╯";
  auto row = [](const std::string& f) { return R"({"type": "custom", "format": ")" + f + R"("})"; };
  const std::vector<Shape> shapes = {
      {"two entries on one line and comments beside an earlier design's frame rows", "{\n  \"display\": {\"separator\": \" \"},\n  \"modules\": [\n    {\"type\":\"custom\",\"format\":\"╔═ System ═══════════════════════════════════════════╗\"}, // = color6 #121\n    \"kernel\", // = color5 #122\n    \"os\",\n    {\"type\": \"os\", \"key\": \"\\uf303 OS\"}, {\"type\": \"os\", \"key\": \"second\"},\n    \"uptime\",\n    {\"type\":\"custom\",\"format\":\"╚════════════════════════════════════════════════════╝\"}\n  ]\n}\n"},
      {"an entry the design cannot express keeps its place",
       R"({"modules": ["os", {"type": "kernel", "format": "{release}"}, "uptime", "packages"]})"},
      {"a title with its own key keeps its place",
       R"({"modules": [{"type": "title", "key": "  \uf007 "}, "separator", "os", "kernel"]})"},
      {"a second entry of one module stays",
       R"({"modules": [{"type": "os", "key": "A"}, {"type": "os", "key": "B"}, "kernel", "uptime"]})"},
      {"named key and output colours with a comment beside them",
       "{\"modules\": [\n  {\"type\": \"os\", \"keyColor\": \"blue\"}, // = color4\n  {\"type\": \"kernel\", "
       "\"outputColor\": \"red\"},\n  {\"type\": \"cpu\", \"keyColor\": \"#89b4fa\"}\n]}"},
      {"the user's own icons",
       R"({"modules": [{"type": "os", "key": "\uf303 OS"}, {"type": "kernel", "key": "\uf17c Kernel"}, "uptime"]})"},
      {"tree marks and CJK keys with icons",
       R"({"modules": [{"type": "os", "key": "├─★"}, {"type": "cpu", "key": "│ 处理器"}, {"type": "memory", "key": "\uf303 Mem"}]})"},
      {"no default rows for a file whose every row is kept",
       R"({"modules": [{"type": "disk", "folders": "/:/home"}]})"},
      {"a module three times inside an earlier design's frame",
       R"({"modules": [{"type":"custom","format":"╔═ System ═══════════════════════════════════════════╗"}, "kernel", "os", {"type": "os", "key": "\uf303 OS"}, {"type": "os", "key": "second"}, "uptime", {"type":"custom","format":"╚════════════════════════════════════════════════════╝"}]})"},
      {"two boxes of the user's without a break",
       R"({"modules": [)" + row(top) + R"(, "os", )" + row(bottom) + ", " + row(top) + R"(, "kernel", )" +
           row(bottom) + "]}"},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    if (auto found = save_findings(s.text, {{"logoColor", "#ff0000"}}, {"logo"}); !found.empty()) ADD_FAILURE() << found;
  }
}

// The file's value with the keys a control writes taken out, and entries that say nothing but
// their type in one form.
struct Control {
  std::string zone, name;
  Json changes;
  std::function<void(Json&)> without_its_keys;
};

void drop_entry_member(Json& value, const char* member) {
  if (!value.contains("modules") || !value["modules"].is_array()) return;
  for (Json& entry : value["modules"]) {
    if (!entry.is_object()) continue;
    entry.erase(member);
    if (entry.size() == 1 && entry.contains("type") && entry["type"].is_string()) entry = entry["type"];
  }
}

const std::vector<Control>& controls() {
  static const std::vector<Control> all = {
      {"logo", "logo colour", {{"logoColor", "#ff0000"}}, [](Json& v) { v.erase("logo"); }},
      {"system information", "separator", {{"sysinfoSeparator", " > "}},
       [](Json& v) {
         if (!v.contains("display")) return;
         v["display"].erase("separator");
         if (v["display"].empty()) v.erase("display");
       }},
      {"window", "value colour cleared for a new text colour", {{"sysinfoValueColor", ""}},
       [](Json& v) { drop_entry_member(v, "outputColor"); }},
      {"system information", "key colour", {{"sysinfoColor", "#00ff00"}},
       [](Json& v) {
         drop_entry_member(v, "keyColor");
         // The group rows take their group's key colour; rows drawn anew turn the line wrap off.
         if (v.contains("display")) {
           v["display"].erase("disableLinewrap");
           if (v["display"].empty()) v.erase("display");
         }
         if (!v.contains("modules") || !v["modules"].is_array()) return;
         for (Json& entry : v["modules"])
           if (entry.is_object() && entry.size() == 2 && entry.value("type", "") == "custom" && entry["format"].is_string()) {
             auto [colour, body] = adapters::fastfetch::split_color_codes(entry["format"].get<std::string>());
             entry["format"] = body;
           }
       }},
  };
  return all;
}

// Import, one control of a zone saved as the page saves it, apply; then the same again.
std::string ZoneSave::control_findings(const std::string& user_text, const Control& control) {
  if (auto failed = take_over(user_text); !failed.empty()) return "take-over: " + failed;
  if (auto failed = save(control.changes); !failed.empty()) return "save: " + failed;
  if (auto failed = apply(); !failed.empty()) return "apply: " + failed;
  const std::string once = text();
  Json before = value_of(user_text), after = value_of(once);
  control.without_its_keys(before);
  control.without_its_keys(after);
  std::string out;
  if (before != after)
    out += "\n  differs beyond its keys:\n    before " + platform::json::write_compact(before) + "\n    after  " +
           platform::json::write_compact(after);
  for (const std::string& comment : comments_beside_own_entries(user_text))
    if (once.find(comment) == std::string::npos) out += "\n  the comment \"" + comment + "\" is gone";
  if (auto failed = save(control.changes); !failed.empty()) return out + "\n  second save: " + failed;
  if (auto failed = apply(); !failed.empty()) return out + "\n  second apply: " + failed;
  if (text() != once) out += "\n  a second save and apply change it again:" + line_changes(once, text());
  return out;
}

// A change saved in a zone, then undone as the page's undo replays the design before it, and
// applied: the file has the value it had, in its order, and a second undo and apply change
// nothing. (Once a change is applied, the file holds it as the user's own, and the design
// before it, which follows the file there, keeps it.)
std::string ZoneSave::undo_findings(const std::string& user_text, const Control& control) {
  if (auto failed = take_over(user_text); !failed.empty()) return "take-over: " + failed;
  const Json before_change = view();
  if (auto failed = save(control.changes); !failed.empty()) return "save: " + failed;
  if (auto failed = replay(before_change); !failed.empty()) return "undo: " + failed;
  if (auto failed = apply(); !failed.empty()) return "apply after the undo: " + failed;
  const std::string once = text();
  std::string out;
  if (value_of(once) != value_of(user_text))
    out += "\n  not the value it had:\n    before " + compact(user_text) + "\n    after  " + compact(once);
  for (const std::string& comment : comments_beside_own_entries(user_text))
    if (once.find(comment) == std::string::npos) out += "\n  the comment \"" + comment + "\" is gone";
  if (auto failed = replay(before_change); !failed.empty()) return out + "\n  second undo: " + failed;
  if (auto failed = apply(); !failed.empty()) return out + "\n  second apply: " + failed;
  if (text() != once) out += "\n  a second undo and apply change it again:" + line_changes(once, text());
  return out;
}

// A fastfetch preset loaded in the presets dialog whose modules are the design's and one more:
// the file gains that one row, every other entry keeps its value and place, and a second load
// and apply change nothing.
std::string ZoneSave::preset_findings(const std::string& user_text) {
  if (auto failed = take_over(user_text); !failed.empty()) return "take-over: " + failed;
  Json modules = page_fetch_args(view())["sysinfoModules"];
  if (!modules.is_array()) return "no modules in the view";
  // Inside the first group, so that it takes no group of its own.
  std::size_t at = 0;
  while (at < modules.size() && modules[at] == "break") ++at;
  modules.insert(modules.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, modules.size())), "locale");
  home_.write(".local/share/fastfetch/presets/mine.jsonc", platform::json::write_pretty(Json{{"modules", modules}}));
  const auto load = [&]() -> std::string {
    const Json reply = run("import_fastfetch_preset_cmd", {{"name", "mine.jsonc"}});
    if (reply.is_string()) return "import: " + reply.get<std::string>();
    const Json chosen = test::page_preset_modules(reply);
    if (chosen.empty()) return "the preset gave no modules";
    return save({{"showSysinfo", true}, {"sysinfoModules", chosen}});
  };
  if (auto failed = load(); !failed.empty()) return "load: " + failed;
  if (auto failed = apply(); !failed.empty()) return "apply: " + failed;
  const std::string once = text();
  Json before = value_of(user_text), after = value_of(once);
  std::size_t added = 0;
  if (after.contains("modules") && after["modules"].is_array()) {
    Json& rows = after["modules"];
    for (std::size_t j = rows.size(); j-- > 0;)
      if (rows[j] == "locale" || (rows[j].is_object() && rows[j].value("type", "") == "locale")) {
        rows.erase(j);
        ++added;
      }
  }
  std::string out;
  if (added != 1) out += "\n  " + std::to_string(added) + " locale rows added";
  if (after.contains("display")) {
    after["display"].erase("disableLinewrap");
    if (before.contains("display") && before["display"].contains("disableLinewrap"))
      after["display"]["disableLinewrap"] = before["display"]["disableLinewrap"];
    if (after["display"].empty() && !before.contains("display")) after.erase("display");
  }
  if (before != after)
    out += "\n  differs beyond the row it adds:\n    before " + platform::json::write_compact(before) +
           "\n    after  " + platform::json::write_compact(after);
  for (const std::string& comment : comments_beside_own_entries(user_text))
    if (once.find(comment) == std::string::npos) out += "\n  the comment \"" + comment + "\" is gone";
  if (auto failed = load(); !failed.empty()) return out + "\n  second load: " + failed;
  if (auto failed = apply(); !failed.empty()) return out + "\n  second apply: " + failed;
  if (text() != once) out += "\n  a second load and apply change it again:" + line_changes(once, text());
  return out;
}

std::size_t case_count() {
  const char* asked = std::getenv("ZW_ZONE_SAVE_CASES");
  return asked ? std::strtoul(asked, nullptr, 10) : 40;
}

// Each generated user's file with each control: the findings of `check` (what `done` to the
// control found), and the counts.
void over_generated_files(const std::string& done,
                          const std::function<std::string(const std::string&, const Control&)>& check) {
  test::UserFiles files(89);
  std::size_t failed = 0, runs = 0;
  const std::size_t cases = case_count();
  for (std::size_t c = 0; c < cases; ++c) {
    const std::string file = files.next();
    for (const Control& control : controls()) {
      ++runs;
      if (auto found = check(file, control); !found.empty()) {
        ++failed;
        ADD_FAILURE() << control.zone << " zone, " << control.name << " " << done << ", file:\n" << file << found;
      }
    }
  }
  std::printf("%zu files, %zu controls %s, %zu with findings\n", cases, runs, done.c_str(), failed);
}

// Generated users' files, one control of each zone at a time: the file changes in that
// control's keys alone, and a second save and apply change nothing.
TEST_F(ZoneSave, OneControlChangesItsOwnKeysAloneInGeneratedFiles) {
  over_generated_files("saved", [&](const std::string& file, const Control& c) { return control_findings(file, c); });
}

// Each shape once: the change undone gives the file back.
TEST_F(ZoneSave, AnUndoGivesTheFileBack) {
  const Control& logo = controls()[0];
  const Control& value = controls()[2];
  const Control& key = controls()[3];
  const Control nothing{"any", "no change", Json::object(), [](Json&) {}};
  const std::vector<std::pair<Shape, const Control*>> shapes = {
      {{"a key colour the design never showed is no colour to take from the lines",
        R"({"modules": [{"type": "packages", "keyColor": "blue"}, "os"]})"},
       &nothing},
      {{"a colour name of the user's comes back when the chosen key colour is undone",
        R"({"modules": [{"type": "packages", "keyColor": "blue"}, {"type": "os", "keyColor": "#89b4fa"}]})"},
       &key},
      {{"one line's key colour, which the design shows as the key colour, stays that line's",
        R"({"modules": ["localip", {"type": "cpu", "keyColor": "#89b4fa"}, "os"]})"},
       &key},
      {{"two entries of one module with keys of their own keep them",
        R"({"modules": ["os", {"type": "os", "key": "│ 处理器"}, {"type": "os", "key": "second"}]})"},
       &logo},
      {{"a key with a space at its end keeps it", R"({"modules": [{"type": "uptime", "key": "K> "}, "os"]})"}, &logo},
      {{"a line's own value colour comes back when clearing the value colour is undone",
        R"({"modules": [{"type": "uptime", "outputColor": "#89B4FA"}, {"type": "memory", "percent": {"type": 2}}]})"},
       &value},
  };
  for (const auto& [s, control] : shapes) {
    SCOPED_TRACE(s.name);
    if (auto found = undo_findings(s.text, *control); !found.empty()) ADD_FAILURE() << found;
  }
}

// The same generated files: each control changed and undone comes back to the file it was.
TEST_F(ZoneSave, AChangeAndItsUndoGiveTheFileBackInGeneratedFiles) {
  over_generated_files("changed and undone",
                       [&](const std::string& file, const Control& c) { return undo_findings(file, c); });
}

// The same generated files: a preset of the design's modules and one more adds that row alone.
TEST_F(ZoneSave, APresetWithOneMoreModuleAddsThatRowAloneInGeneratedFiles) {
  test::UserFiles files(89);
  std::size_t failed = 0;
  const std::size_t cases = case_count();
  for (std::size_t c = 0; c < cases; ++c) {
    const std::string file = files.next();
    if (auto found = preset_findings(file); !found.empty()) {
      ++failed;
      ADD_FAILURE() << "presets dialog, one more module, file:\n" << file << found;
    }
  }
  std::printf("%zu files, %zu preset loads, %zu with findings\n", cases, cases, failed);
}

// The views of a few taken-over files and the record the page builds from each. The page's
// own test reads the same file (ui/src/design/fastfetchArgs.fixtures.test.ts), so this builder
// and the page's cannot drift apart. ZW_WRITE_PAGE_ARGS=1 writes it again from real views.
TEST_F(ZoneSave, TheRecordIsTheOneThePageBuilds) {
  const auto path = zarnwick::test::source_dir() / "tests/apply/zone_save/fixtures/page_args.json";
  if (std::getenv("ZW_WRITE_PAGE_ARGS")) {
    Json records = Json::array();
    test::UserFiles files(5);
    const std::vector<Json> changes = {Json::object(), {{"logoColor", "#ff0000"}}, {{"sysinfoSeparator", " > "}},
                                       {{"sysinfoValueColor", ""}}, {{"logoStyle", "minimal"}}};
    for (std::size_t i = 0; i < changes.size(); ++i) {
      ASSERT_EQ(take_over(files.next()), "");
      if (i == 2) ASSERT_EQ(save({{"sysinfoColor", "#123456"}, {"groupBox", "rounded"}}), "");
      const Json seen = view();
      records.push_back({{"view", seen}, {"changes", changes[i]}, {"args", page_fetch_args(seen, changes[i])}});
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << platform::json::write_pretty(records) << "\n";
  }
  const Json records = Json::parse(zarnwick::test::read_file(path));
  ASSERT_FALSE(records.empty());
  for (const Json& r : records) EXPECT_EQ(page_fetch_args(r["view"], r["changes"]), r["args"]);
}

// The undo's saves and the presets dialog's modules, as this builder makes them from real
// views and replies; the page's own test reads the same file. ZW_WRITE_PAGE_ARGS=1 writes it
// again.
TEST_F(ZoneSave, TheUndoAndPresetSavesAreTheOnesThePageBuilds) {
  const auto path = zarnwick::test::source_dir() / "tests/apply/zone_save/fixtures/page_saves.json";
  if (std::getenv("ZW_WRITE_PAGE_ARGS")) {
    Json replays = Json::array(), presets = Json::array();
    test::UserFiles files(7);
    const std::vector<Json> changes = {{{"logoColor", "#ff0000"}},
                                       {{"sysinfoSeparator", " > "}, {"sysinfoColor", "#123456"}},
                                       {{"groupBox", "rounded"}, {"groupTitles", {"Mine"}}, {"barMode", "bar"}},
                                       {{"sysinfoValueColor", ""}, {"logoGradientTo", "#00ff00"}}};
    for (std::size_t i = 0; i < changes.size(); ++i) {
      ASSERT_EQ(take_over(files.next()), "");
      if (i % 2 == 1)
        run("v2_save_draft_sysinfo_items", {{"itemLabels", {{"os", "System"}}}, {"itemIcons", {{"kernel", "K"}}}});
      const Json target = view();
      ASSERT_EQ(save(changes[i]), "");
      if (i % 2 == 0)
        run("v2_save_draft_sysinfo_items", {{"itemLabels", {{"cpu", "Chip"}}}, {"itemIcons", {{"os", "O"}}}});
      const Json current = view();
      const test::ReplaySaves saves = test::page_replay_saves(target, current);
      replays.push_back({{"target", target}, {"current", current}, {"fastfetch", saves.fastfetch},
                         {"sysinfo_items", saves.sysinfo_items}});
    }
    home_.write(".local/share/fastfetch/presets/mine.jsonc",
                R"({"modules": ["title", "os", {"type": "kernel", "key": "K"}, "break", "custom", "colors"]})");
    const Json reply = run("import_fastfetch_preset_cmd", {{"name", "mine.jsonc"}});
    presets.push_back({{"reply", reply}, {"modules", test::page_preset_modules(reply)}});
    std::ofstream(path) << platform::json::write_pretty(Json{{"replays", replays}, {"presets", presets}}) << "\n";
  }
  const Json records = Json::parse(zarnwick::test::read_file(path));
  ASSERT_FALSE(records["replays"].empty());
  for (const Json& r : records["replays"]) {
    const test::ReplaySaves saves = test::page_replay_saves(r["target"], r["current"]);
    EXPECT_EQ(saves.fastfetch, r["fastfetch"]);
    EXPECT_EQ(saves.sysinfo_items, r["sysinfo_items"]);
  }
  for (const Json& r : records["presets"]) EXPECT_EQ(test::page_preset_modules(r["reply"]), r["modules"]);
}

}  // namespace
}  // namespace zarnwick::apply
