// A user's own config.jsonc, imported and written back with no edit in between (the way an
// apply onto the user's file does), shows exactly what it had: the same JSON values under both
// modules policies, and a second write-back changes no byte.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/import.hpp"
#include "design/sysinfo/fetch_catalog.hpp"
#include "platform/json/json.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using design::sysinfo::MergePolicy;
namespace pj = platform::json;

// Repeats a whole UTF-8 sequence rather than one byte, so n counts characters: rep("─", 40) is 40
// line characters but 120 bytes.
std::string rep(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The format goes into the JSON text as it is, with no escaping, so a caller may pass only text
// without quotes, backslashes or control characters.
std::string row(std::string_view format) { return R"({"type": "custom", "format": ")" + std::string(format) + "\"}"; }

// Reads the text as JSONC, so comments and trailing commas drop out and two texts can be compared
// by value. If it does not parse, the running test is marked as failed and an empty value comes
// back, which lets the caller go on to its other checks.
pj::Json value_of(const std::string& text) {
  auto v = platform::jsonc::parse_value(text);
  EXPECT_TRUE(v && *v) << text;
  return v && *v ? **v : pj::Json();
}

// Import, write back under each policy, write back again: the findings, empty when all is well.
std::string write_back_findings(const std::string& text) {
  // One import serves both policies. Each round of the loop copies the layout and sets its own
  // policy on the copy, so the first round cannot colour the second.
  auto imported = import_fetch_config(text);
  if (!imported) return "import failed: " + imported.error().text();
  const pj::Json before = value_of(text);
  std::string findings;
  for (MergePolicy policy : {MergePolicy::Preserve, MergePolicy::Replace}) {
    const std::string name = policy == MergePolicy::Preserve ? "preserve" : "replace";
    auto layout = imported->layout;
    layout.modules_policy = policy;
    auto once = render_fetch_config_text(text, layout, std::nullopt);
    if (!once) return name + ": write-back failed: " + once.error().text();
    const pj::Json after = value_of(once->config_text);
    // The first write-back is compared by value, because its spacing or escapes may differ from
    // the input. The later passes compare bytes, as by then the text is the writer's own.
    if (after != before)
      findings += "\n" + name + ": values differ\n  before " + pj::write_compact(before) + "\n  after  " +
                  pj::write_compact(after);
    // The same layout is applied to its own output. Anything added on each pass, such as padding
    // on a key or another frame row, would show up here.
    auto twice = render_fetch_config_text(once->config_text, layout, std::nullopt);
    if (!twice || twice->config_text != once->config_text) findings += "\n" + name + ": a second write-back changes";
    // This pass takes its layout from a fresh import of the written text. It catches an entry that
    // is written correctly but read back as something else. The policy has to be set again because
    // the fresh layout does not carry the one from this round.
    auto again = import_fetch_config(once->config_text);
    if (!again) return name + ": the written text does not import";
    auto relayout = again->layout;
    relayout.modules_policy = policy;
    auto third = render_fetch_config_text(once->config_text, relayout, std::nullopt);
    if (!third || third->config_text != once->config_text)
      findings += "\n" + name + ": its own import written back changes";
  }
  // Differences are gathered so that both policies are reported together. Only a step that yields
  // no text or layout to go on with returns early, and the remaining policy is then not tried.
  return findings;
}

// The text is a complete configuration document, and the name only labels a failure in the trace.
struct Case {
  std::string name;
  std::string text;
};

TEST(FetchImportWriteBack, EachShapeComesBackAsItWas) {
  // The number is the fill between the corners, so a row of box40 is 42 columns wide.
  const std::string box40 = "└" + rep("─", 40) + "┘", top40 = "┌" + rep("─", 40) + "┐";
  const std::string top52 = "╭" + rep("─", 52) + "╮", bottom52 = "╰" + rep("─", 52) + "╯";
  const std::vector<Case> cases = {
      {"the bar in colours with its numbers, for all and for one module",
       R"({"display": {"percent": {"type": 2}}, "modules": ["memory", {"type": "swap", "percent": {"type": 2}}]})"},
      {"a box bottom of 40 after each group",
       R"({"modules": [")" + std::string("os") + R"(", )" + row(box40) + R"(, "break", "cpu", )" + row(box40) + "]}"},
      {"a whole box of 40", R"({"modules": [)" + row(top40) + R"(, "os", "kernel", )" + row(box40) + "]}"},
      {"keys with their spaces",
       R"({"modules": [{"type": "os", "key": "K> "}, {"type": "shell", "key": " Shell> "}, {"type": "cpu", "key": "CPU"}]})"},
      {"an aligned key with leading spaces",
       R"({"modules": [{"type": "uptime", "key": "   Uptime "}, {"type": "os", "key": "OS        "}]})"},
      {"tree marks in icon keys with the tree off",
       R"({"modules": [{"type": "os", "key": "├─★"}, {"type": "kernel", "key": "└─★"}, {"type": "cpu", "key": "│ ★ CPU"}]})"},
      {"one disk entry for several folders", R"({"modules": [{"type": "disk", "folders": "/:/home"}]})"},
      {"a folder without a key", R"({"modules": [{"type": "disk", "folders": "/srv"}]})"},
      {"aligned keys beside a wider kept key",
       R"({"modules": [{"type": "os", "key": "OS         "}, {"type": "display", "key": "Resolution ", "format": "{1}x{2}"}, {"type": "kernel", "key": "Kernel     "}]})"},
      {"kept keys wider than the design's, padded once",
       R"({"modules": [{"type": "os", "key": "Distribution   "}, {"type": "kernel", "key": "Kernel version ", "format": "{1}"}]})"},
      {"a bar colour that inherits", R"({"display": {"bar": {"color": {"total": null}, "width": 10}}, "modules": ["memory"]})"},
      {"a bar colour that inherits beside one of the user's",
       R"({"display": {"bar": {"color": {"elapsed": "green", "total": null}}}, "modules": ["memory"]})"},
      {"a title with its own key", R"({"modules": [{"type": "title", "key": "  \uf007 "}, "separator", "os"]})"},
      {"a title colour only in the entry", R"({"modules": [{"type": "title", "outputColor": "red"}, "os"]})"},
      {"a box of this system's shape with a title longer than a design holds",
       R"({"modules": [)" + row("┌─ HardwareUebersichtNetzwerkSystem1 ────────────────┐") + R"(, "os", )" +
           row("└" + rep("─", 52) + "┘") + "]}"},
      {"two boxes of 52 without a break, no colours",
       R"({"modules": [)" + row(top52) + R"(, {"type": "os", "keyColor": "red"}, )" + row(bottom52) + ", " + row(top52) +
           R"(, "cpu", )" + row(bottom52) + "]}"},
      {"colours spelt otherwise", R"({"modules": [{"type": "os", "keyColor": "#FF8800"}, {"type": "cpu", "keyColor": "1;31"}]})"},
      {"keys equal to the default, with a tree",
       R"({"modules": [{"type": "cpu", "key": "CPU"}, {"type": "gpu", "key": "├GPU"}, {"type": "memory", "key": "└Memory"}]})"},
      {"comments and trailing commas",
       "// mine\n{\n  \"modules\": [\n    \"os\", // the system\n    {\"type\": \"cpu\", \"key\": \"C \",},\n  ],\n}\n"},
      {"the design's own names for entries of a shape, written as types",
       R"({"modules": [{"type": "osage", "key": "Age"}, "gpudriver", {"type": "gpu", "format": "{driver}"}]})"},
  };
  // A failed expectation does not end the loop, so one run reports every shape that fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_back_findings(c.text), "") << c.text;
  }
}

TEST(FetchImportWriteBack, OwnFramesAreStillRedrawn) {
  // What a run wrote with frames comes back as a framed layout, and is written as it was.
  design::sysinfo::FetchLayout layout;
  layout.modules_policy = MergePolicy::Replace;
  // The "break" splits the items into two groups, which the two titles below match in order.
  for (const char* m : {"os", "kernel", "break", "cpu", "memory"}) layout.items.push_back(design::sysinfo::new_fetch_item(m));
  layout.group_box = design::sysinfo::GroupBoxStyle::ConnectedRounded;
  layout.group_titles = {"System", "Hardware"};
  // With no existing text to write onto, the whole document comes from the layout.
  auto written = render_fetch_config_text(std::nullopt, layout, std::nullopt);
  ASSERT_TRUE(written);
  auto imported = import_fetch_config(written->config_text);
  ASSERT_TRUE(imported);
  // The import gets only the text, so the style and both titles have to be recovered from the
  // written rows.
  EXPECT_EQ(imported->layout.group_box, design::sysinfo::GroupBoxStyle::ConnectedRounded);
  EXPECT_EQ(imported->layout.group_titles, (std::vector<std::string>{"System", "Hardware"}));
  EXPECT_TRUE(imported->report.kept_native.empty());
  EXPECT_EQ(write_back_findings(written->config_text), "");
}

TEST(FetchImportWriteBack, OwnFramesComeBackWhateverTheTitle) {
  // Wider than the fill, spaces and line characters inside, and longer than a design holds
  // (such rows are the user's on import, and stay as they are).
  std::string wide;
  // Each of these characters takes two columns, so the title is 32 characters, 64 columns and 96
  // bytes long. Code that mixes up the three measures gets the frame wrong.
  for (int i = 0; i < 32; ++i) wide += "漢";
  const std::vector<std::vector<std::string>> titles = {
      {wide, "A  B"}, {"Net ─ Wi-Fi ═", "🖥️ Rechner"}, {"HardwareUebersichtNetzwerkSystem1", "Net"}};
  // Counts through the styles by number and skips the one with value 0. A style added inside the
  // count is covered without a change here, provided the enumerators stay consecutive.
  for (std::size_t s = 1; s < design::sysinfo::kGroupBoxStyleCount; ++s)
    for (const auto& t : titles) {
      design::sysinfo::FetchLayout layout;
      layout.modules_policy = MergePolicy::Replace;
      // Two breaks make three groups, while each title list has two entries, so the last group is
      // drawn without a title of its own.
      for (const char* m : {"os", "kernel", "break", "cpu", "break", "memory"})
        layout.items.push_back(design::sysinfo::new_fetch_item(m));
      layout.group_box = static_cast<design::sysinfo::GroupBoxStyle>(s);
      layout.group_titles = t;
      layout.group_colors = {"", "#ff0000"};
      SCOPED_TRACE(std::to_string(s) + " / " + t[0]);
      auto written = render_fetch_config_text(std::nullopt, layout, std::nullopt);
      ASSERT_TRUE(written);
      EXPECT_EQ(write_back_findings(written->config_text), "");
      // Here the first layout, not an imported one, is applied onto its own output. The frames
      // already in the text must be replaced by identical ones, not kept beside the new ones.
      auto again = render_fetch_config_text(written->config_text, layout, std::nullopt);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->config_text, written->config_text);
    }
}

// ---- generated configurations --------------------------------------------------------------

class ConfigMaker {
 public:
  // The module ids come from the catalogue, so new modules join the generated texts by themselves.
  // A change in their number also changes which texts a given seed produces.
  explicit ConfigMaker(unsigned seed) : rng_(seed) {
    for (const auto& m : design::sysinfo::fetch_module_catalog()) modules_.push_back(m.id);
  }

  // Builds one random JSONC document. The entries are collected first and written out afterwards,
  // because aligned keys can only be padded once the widest is known. Each round of the loop adds
  // exactly one entry, so the module list is never empty.
  std::string make() {
    const bool aligned = chance(3), tree = chance(3);
    const std::size_t n = pick(1, 14);
    std::vector<std::string> keys;
    struct Entry {
      std::string type;
      std::optional<std::string> key;
      // Each member is a finished piece of JSON, name and value together, and is joined with
      // commas at the end.
      std::vector<std::string> members;
    };
    std::vector<Entry> entries;
    // Counts the entries since the last break, custom rows included, so that tree marks are put
    // only on entries that have another above them in the group.
    std::size_t in_group = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // The first entry is never a break, but breaks may follow each other or end the list.
      if (i > 0 && chance(6)) {
        entries.push_back({"break", std::nullopt, {}});
        in_group = 0;
        continue;
      }
      if (chance(8)) {
        entries.push_back({"custom", std::nullopt, {"\"format\": " + quoted(custom_format())}});
        ++in_group;
        continue;
      }
      Entry e{modules_[pick(0, modules_.size() - 1)], std::nullopt, {}};
      if (chance(2)) {
        std::string key = label();
        // The mark is drawn without regard to position, so a "└" can also stand in the middle of a
        // group, as in a hand-written file.
        if (tree && in_group > 0) key = (chance(3) ? "└" : "├") + key;
        e.key = key;
      }
      if (chance(3)) e.members.push_back("\"keyColor\": " + quoted(colour()));
      if (chance(5)) e.members.push_back("\"outputColor\": " + quoted(colour()));
      if (chance(5)) e.members.push_back("\"percent\": {\"type\": " + std::to_string(pick(0, 7)) + (chance(4) ? ", \"green\": 40" : "") + "}");
      if (chance(6)) e.members.push_back(std::string("\"format\": ") + quoted(chance(2) ? "{1}" : "{2} ({1})"));
      if (chance(8)) e.members.push_back(std::string("\"temp\": ") + (chance(2) ? "true" : "false"));
      if (e.type == "disk" && chance(3)) e.members.push_back("\"folders\": " + quoted(chance(2) ? "/home" : "/:/srv"));
      entries.push_back(std::move(e));
      ++in_group;
    }
    // Pads all keys to one width, with up to four extra columns and at least one trailing space.
    // With "OS" and "Kernel" and 2 extra, width is 8: "OS" gets 7 spaces and "Kernel" 3, and both
    // end at 9 columns. The subtraction cannot wrap, since width is at least that of the widest
    // key.
    if (aligned) {
      std::size_t width = 0;
      for (const auto& e : entries)
        if (e.key) width = std::max(width, columns(*e.key));
      width += pick(0, 4);
      for (auto& e : entries)
        if (e.key) e.key->append(width - columns(*e.key) + 1, ' ');
    }
    std::string out = "{\n";
    if (chance(2)) out += "  \"display\": " + display() + ",\n";
    out += "  // generated\n  \"modules\": [\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      // A module with nothing but its type is written half the time as a bare string and otherwise
      // as an object, so both spellings get imported.
      if (e.type == "break" || (!e.key && e.members.empty() && e.type != "custom" && chance(2))) {
        out += "    " + quoted(e.type);
      } else {
        out += "    {\"type\": " + quoted(e.type);
        if (e.key) out += ", \"key\": " + quoted(*e.key);
        for (const auto& m : e.members) out += ", " + m;
        out += "}";
      }
      // The last entry gets a trailing comma one time in three. With the comment line above the
      // list, this makes the text JSONC and not plain JSON.
      out += i + 1 < entries.size() || chance(3) ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
  }

 private:
  // True once in one_in draws on average. The argument must be at least 1, as the distribution
  // needs its lower bound not to exceed the upper.
  bool chance(unsigned one_in) { return std::uniform_int_distribution<unsigned>(1, one_in)(rng_) == 1; }
  // Both ends are included, which is why callers picking an index pass the size minus one.
  std::size_t pick(std::size_t lo, std::size_t hi) { return std::uniform_int_distribution<std::size_t>(lo, hi)(rng_); }
  template <std::size_t N>
  std::string any(const std::array<std::string_view, N>& list) {
    return std::string(list[pick(0, N - 1)]);
  }

  // Goes through the JSON writer, so the text is escaped properly, unlike in row().
  static std::string quoted(std::string_view text) { return pj::write_compact(pj::Json(std::string(text))); }
  // Counts code points by skipping UTF-8 continuation bytes: "├─★" has 9 bytes and gives 3. This
  // is enough for the labels used here, as none holds a double-width or combining character.
  static std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
      if ((c & 0xc0) != 0x80) ++n;
    return n;
  }

  std::string label() {
    // "─★" behind a tree mark gives keys like "├─★", and the labels with outer spaces check that
    // these are not trimmed.
    static constexpr std::array<std::string_view, 12> kLabels = {
        "OS", "Kernel", "CPU", "Memory", "Disk (/)", " Shell> ", "K> ", "Uptime", "\uf007", "\uf007 Host", "─★", "Net"};
    return any(kLabels);
  }
  std::string colour() {
    // The list mixes hex in both cases, number codes and names with a text that is no colour,
    // which must also come back unchanged.
    static constexpr std::array<std::string_view, 8> kColours = {"red", "blue", "#FF8800", "#00aa11", "1;31", "38;5;12",
                                                                 "bright_green", "not a colour"};
    return any(kColours);
  }
  std::string custom_format() {
    static constexpr std::array<std::string_view, 6> kRows = {"hello", "{#red}world{#}", "", "───", "│ x │", "{#}{#}"};
    // The corners are drawn separately from each other, so rows that only resemble a box edge,
    // such as "└" with "╮", turn up beside real ones.
    if (chance(3)) return (chance(2) ? "└" : "╭") + rep("─", chance(2) ? 40 : 52) + (chance(2) ? "┘" : "╮");
    return any(kRows);
  }
  // Each member is drawn on its own, so an empty display object, or an empty bar inside it, is a
  // possible result.
  std::string display() {
    std::vector<std::string> members;
    if (chance(2)) members.push_back("\"percent\": {\"type\": " + std::to_string(pick(0, 6)) + "}");
    if (chance(2)) {
      std::vector<std::string> bar;
      if (chance(2)) bar.push_back(R"("char": {"elapsed": "■", "total": "-"})");
      if (chance(2)) bar.push_back("\"width\": " + std::to_string(pick(0, 50)));
      if (chance(2)) bar.push_back(R"("border": {"left": "[ ", "right": " ]"})");
      if (chance(2)) {
        static constexpr std::array<std::string_view, 4> kBarColours = {R"({"total": null})", R"({"elapsed": "green"})",
                                                                        R"({"elapsed": "green", "total": null, "border": "97"})",
                                                                        R"({"total": "not a colour"})"};
        bar.push_back("\"color\": " + any(kBarColours));
      }
      std::string b = "{";
      for (std::size_t i = 0; i < bar.size(); ++i) b += (i ? ", " : "") + bar[i];
      members.push_back("\"bar\": " + b + "}");
    }
    if (chance(3)) members.push_back(R"("separator": " -> ")");
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i) out += (i ? ", " : "") + members[i];
    return out + "}";
  }

  // One generator runs on through all calls of make(), so each document depends on every draw
  // before it. An added or removed draw changes all later documents.
  std::mt19937 rng_;
  std::vector<std::string> modules_;
};

TEST(FetchImportWriteBack, GeneratedConfigurationsComeBackAsTheyWere) {
  constexpr std::size_t kCases = 300;
  // The fixed seed gives the same documents on each run with the same standard library. Case i can
  // be rebuilt only by calling make() for the earlier cases too.
  ConfigMaker maker(20261227);
  std::size_t failed = 0;
  for (std::size_t i = 0; i < kCases; ++i) {
    const std::string text = maker.make();
    const std::string findings = write_back_findings(text);
    if (findings.empty()) continue;
    // Only the first five failures print their text, so that a broad breakage stays readable. The
    // total is checked after the loop.
    if (++failed <= 5) ADD_FAILURE() << "case " << i << ":\n" << text << findings;
  }
  EXPECT_EQ(failed, 0u) << "of " << kCases;
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
