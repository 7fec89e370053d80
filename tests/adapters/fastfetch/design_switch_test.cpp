// Designs of different frame styles applied one after another onto one user's file: at every
// step the file holds exactly the last design's rows and the user's own, as if that design had
// been the first, and applying it again changes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/import.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "apply/zone_save/user_files.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

namespace ds = design::sysinfo;
using platform::json::Json;

// The rows of a file, an entry that names nothing but its type in one form.
Json rows_of(const std::string& text) {
  auto v = platform::jsonc::parse_value(text);
  if (!v || !*v || !(**v).contains("modules")) return Json("unreadable");
  Json rows = (**v)["modules"];
  for (Json& entry : rows)
    if (entry.is_object() && entry.size() == 1 && entry.contains("type")) entry = Json(entry["type"]);
  return rows;
}

ds::FetchLayout design_of(std::mt19937& rng, ds::GroupBoxStyle style) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  static const std::vector<std::string> modules = {"os", "kernel", "cpu", "memory", "uptime", "shell", "break"};
  static const std::vector<std::string> titles = {"", "System", "Hardware", "Net"};
  static const std::vector<std::string> colours = {"", "blue", "#ff8800"};
  ds::FetchLayout layout;
  layout.modules_policy = ds::MergePolicy::Replace;
  layout.group_box = style;
  for (std::size_t n = 1 + pick(7); n > 0; --n) layout.items.push_back(ds::new_fetch_item(modules[pick(modules.size())]));
  for (std::size_t n = pick(4); n > 0; --n) layout.group_titles.push_back(titles[pick(titles.size())]);
  for (std::size_t n = pick(3); n > 0; --n) layout.group_colors.push_back(colours[pick(colours.size())]);
  return layout;
}

bool users_row(const Json& entry) { return entry.is_object() && entry.value("format", "").starts_with("mine "); }
bool group_row(const Json& entry) { return entry.is_object() && entry.value("type", "") == "custom" && !users_row(entry); }

// The user's own custom rows, and the design's module entries, each in their order.
std::pair<Json, Json> user_and_design_rows(const Json& rows) {
  Json user = Json::array(), design = Json::array();
  if (!rows.is_array()) return {rows, rows};
  for (const Json& entry : rows) {
    if (users_row(entry)) user.push_back(entry);
    else if (!group_row(entry) && entry != Json("break")) design.push_back(entry);
  }
  return {user, design};
}

// The file with every group row taken out (a connector back to the break it stands for).
std::string without_group_rows(const std::string& text) {
  auto v = platform::jsonc::parse_value(text);
  if (!v || !*v) return text;
  Json root = **v;
  Json rows = Json::array();
  for (const Json& entry : root["modules"]) {
    if (!group_row(entry)) rows.push_back(entry);
    else if (split_color_codes(entry.value("format", "")).second.find_first_not_of(' ') == 27) rows.push_back("break");
  }
  root["modules"] = rows;
  return platform::json::write_compact(root);
}

std::string written(const std::string& onto, const ds::FetchLayout& layout) {
  auto out = render_fetch_config_text(onto, layout, std::nullopt);
  return out ? out->config_text : "render failed: " + out.error().text();
}

TEST(DesignSwitch, EachStepHoldsTheLastDesignsRowsAndTheUsers) {
  // The user's own rows; the earlier designs' rows come from the designs applied before.
  apply::test::UserFiles files(1089, false);
  std::mt19937 rng(7);
  std::size_t steps = 0, wrong = 0, unsteady = 0, placed_otherwise = 0;
  constexpr std::size_t kFiles = 30;
  for (std::size_t f = 0; f < kFiles; ++f) {
    const std::string user = files.next();
    std::string file = user;
    // Every style once, in a shuffled order.
    std::vector<std::size_t> order(ds::kGroupBoxStyleCount);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t s : order) {
      const ds::FetchLayout layout = design_of(rng, static_cast<ds::GroupBoxStyle>(s));
      ++steps;
      const std::string previous = file;
      file = written(previous, layout);
      const std::string first_time = written(user, layout);
      const Json rows = rows_of(file), first_rows = rows_of(first_time);
      if (user_and_design_rows(rows) != user_and_design_rows(first_rows)) {
        ++wrong;
        ADD_FAILURE() << "style " << s << " onto\n" << previous << "\ngives\n" << file << "\nbut as the first design\n"
                      << first_time;
        break;
      }
      // The group rows are the design's alone: drawn again for the entries as they stand, they
      // come out the same, so nothing of an earlier design is left or doubled.
      if (rows_of(written(without_group_rows(file), layout)) != rows) {
        ++wrong;
        ADD_FAILURE() << "style " << s << ": rows of an earlier design left in\n" << file;
        break;
      }
      // Where the user's rows stand among the design's follows the entries they stood beside.
      if (rows != first_rows) ++placed_otherwise;
      if (written(file, layout) != file) {
        ++unsteady;
        ADD_FAILURE() << "style " << s << ": applying again changes\n" << file;
        break;
      }
    }
  }
  std::printf(
      "%zu files, %zu designs applied, %zu not holding exactly the design's rows and the user's, %zu changed by a "
      "second apply, %zu with the user's rows placed otherwise among the design's\n",
      kFiles, steps, wrong, unsteady, placed_otherwise);
}

// An earlier design's heavy connected rows and a break, applied over with a connected double
// design of four breaks that keeps the user's disk entry and custom row: the file settles at
// the first apply.
TEST(DesignSwitch, ConnectedStylesOverEachOtherSettleAtOnce) {
  const std::string user = R"({"modules": [{"type": "disk", "folders": "/:/home"}, "os", {"type": "custom", "format": "mine 1"}]})";
  auto imported = import_fetch_config(user);
  ASSERT_TRUE(imported);
  // A design keeps the entries the import kept as the user's, and brings its own lines.
  auto design = [&](ds::GroupBoxStyle style, std::vector<std::string> modules) {
    ds::FetchLayout layout = imported->layout;
    layout.modules_policy = ds::MergePolicy::Replace;
    layout.group_box = style;
    for (const std::string& m : modules) layout.items.push_back(ds::new_fetch_item(m));
    return layout;
  };
  const std::string text = written(user, design(ds::GroupBoxStyle::ConnectedHeavy, {"kernel", "break", "cpu"}));
  ASSERT_NE(text.find("┃"), std::string::npos) << text;
  const ds::FetchLayout doubled = design(ds::GroupBoxStyle::ConnectedDouble,
                                         {"break", "kernel", "break", "cpu", "break", "memory", "break", "uptime"});
  const std::string once = written(text, doubled);
  EXPECT_EQ(written(once, doubled), once);
  const std::string twice = written(once, doubled);
  EXPECT_EQ(written(twice, doubled), once);
  const Json rows = rows_of(once);
  EXPECT_EQ(rows_of(written(without_group_rows(once), doubled)), rows) << once;
  EXPECT_NE(once.find("/:/home"), std::string::npos);
  EXPECT_NE(once.find("mine 1"), std::string::npos);
  EXPECT_EQ(once.find("┃"), std::string::npos) << "the heavy design's rows are gone";
}

// Rows the generator marked are its own; once a file holds one, every unmarked row is the
// user's, however much it looks like a frame.
TEST(DesignSwitch, MarkedRowsAreTheWritersAndNoOtherOnce) {
  const std::string mark = "{#39;49}";
  const std::string top = frame_top_line(ds::GroupBoxStyle::Heavy, "", false);
  const std::string bottom = frame_bottom_line(ds::GroupBoxStyle::Heavy, false);
  auto row = [](const std::string& f) { return R"({"type": "custom", "format": ")" + f + R"("})"; };
  const std::string text = R"({"modules": [)" + row(mark + top) + R"(, "os", )" + row(top) + R"(, "kernel", )" +
                           row(bottom) + ", " + row(mark + bottom) + "]}";
  auto doc = parse_fetch_config_root(text);
  ASSERT_TRUE(doc);
  EXPECT_EQ(our_group_rows(*doc->root()->get("modules")), (std::vector<bool>{true, false, false, false, false, true}));

  ds::FetchLayout layout;
  layout.modules_policy = ds::MergePolicy::Replace;
  layout.group_box = ds::GroupBoxStyle::Double;
  for (const char* m : {"os", "kernel"}) layout.items.push_back(ds::new_fetch_item(m));
  const Json rows = rows_of(written(text, layout));
  const Json expected = Json::parse(R"([")" + frame_top_line(ds::GroupBoxStyle::Double, "", false) + R"(", "os", ")" + top +
                                    R"(", "kernel", ")" + bottom + R"(", ")" +
                                    frame_bottom_line(ds::GroupBoxStyle::Double, false) + R"("])");
  ASSERT_EQ(rows.size(), expected.size()) << rows.dump();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string got = rows[i].is_object() ? split_color_codes(rows[i]["format"].get<std::string>()).second
                                                : rows[i].get<std::string>();
    // The generator's own rows may carry the mark; the user's stand as they were.
    EXPECT_EQ(got.ends_with(expected[i].get<std::string>()), true) << i << ": " << rows.dump();
  }
}

// A file without the mark, under designs that draw no group row: rows of the user's in group
// row shapes that come to frame or head a group only once the design's entries stand in place
// of the file's stay, at the next apply too; an earlier run's rows go once the design writes
// anything else than the file holds.
TEST(DesignSwitch, UnmarkedRowsWhereADesignDrawsNone) {
  const std::string top = frame_top_line(ds::GroupBoxStyle::Rounded, "", false);
  const std::string bottom = frame_bottom_line(ds::GroupBoxStyle::Rounded, false);
  auto row = [](const std::string& f) { return R"({"type": "custom", "format": ")" + f + R"("})"; };
  auto heading = [&](const std::string& title) { return row(wrap_in_color("blue", "── " + title + " ──") + "{#}{#}"); };
  struct Case {
    std::string name, modules;
    std::vector<std::string> design;
    std::string after;  // the rows after the first apply
  };
  const std::vector<Case> cases = {
      {"a heading of the user's that a new break puts at a group start",
       R"("kernel", "cpu", )" + heading("Notes") + R"(, "os")", {"kernel", "break", "os"},
       R"("kernel", "break", )" + heading("Notes") + R"(, "os")"},
      {"a box of the user's that comes to frame the group once the entry after it goes",
       row(top) + R"(, "os", )" + row(bottom) + R"(, "cpu")", {"os"}, row(top) + R"(, "os", )" + row(bottom)},
      {"headings of the user's that come to a group start one after another",
       R"("cpu", )" + heading("A") + ", " + heading("A") + ", " + heading("A"), {},
       heading("A") + ", " + heading("A") + ", " + heading("A")},
      {"an earlier run's boxes, the design's entries otherwise",
       row(top) + R"(, "os", )" + row(bottom) + R"(, "break", )" + row(top) + R"(, "cpu", )" + row(bottom),
       {"os", "break", "kernel"}, R"("os", "break", "kernel")"},
      {"an earlier run's headings, an entry added",
       heading("System") + R"(, "os", "break", )" + heading("Hardware") + R"(, "cpu")", {"os", "kernel", "break", "cpu"},
       R"("os", "kernel", "break", "cpu")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds::FetchLayout layout;
    layout.modules_policy = ds::MergePolicy::Replace;
    for (const std::string& m : c.design) layout.items.push_back(ds::new_fetch_item(m));
    const std::string once = written(R"({"modules": [)" + c.modules + "]}", layout);
    EXPECT_EQ(rows_of(once), Json::parse("[" + c.after + "]")) << once;
    EXPECT_EQ(written(once, layout), once);
  }
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
