// The extra fastfetch options and the labels and icons of single lines, through the dispatcher.
#include "workbench/draft/fetch_extras.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "design/sysinfo/fetch_catalog.hpp"
#include "draft_support.hpp"
#include "fetch_support.hpp"
#include "commands/dispatcher.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace ss = design::sysinfo;
using platform::json::Json;
using workbench::test::page_record;

// Keeps the order of the lines, so comparisons with it also catch lines that changed places.
std::vector<std::string> modules_of(const ss::FetchLayout& layout) {
  std::vector<std::string> out;
  for (const auto& item : layout.items) out.push_back(item.module);
  return out;
}

// The order counts: LabelsAndIcons reaches os, cpu and memory by the indexes 0, 6 and 7.
const std::vector<std::string> kDefaults = {"os", "kernel", "uptime", "packages", "shell", "terminal", "cpu", "memory"};

class FetchExtras : public workbench::test::DraftCommandTest {
 protected:
  Json extras(const Json& e) { return run("v2_save_draft_fastfetch_extras", {{"extras", e}}); }
  Json items(const Json& a) { return run("v2_save_draft_sysinfo_items", a); }
  // Loads the saved draft anew on each call; it needs a draft that has a layout, which the
  // commands create on their first save.
  ss::FetchLayout layout() { return *stored().global.fastfetch.layout; }
};

TEST_F(FetchExtras, EmptyExtrasOnANewDraft) {
  // Even a call without options saves: the draft gets the marker and a layout, while the reply
  // stays empty because no option is set.
  EXPECT_EQ(extras(Json::object()), Json::object());
  const auto d = stored();
  EXPECT_EQ(d.extra.at("v2_ff_extras_set"), true);
  EXPECT_EQ(modules_of(*d.global.fastfetch.layout), kDefaults) << "no configuration: the default lines";
  EXPECT_EQ(d.global.fastfetch.layout->modules_policy, ss::MergePolicy::Replace);
}

TEST_F(FetchExtras, ValuesAreClampedAndClearedOptionsKept) {
  // The reply shows what was stored, not what was sent: 46 becomes 45, -90 becomes -60, 9 becomes
  // 3, and " Top " is trimmed and lower-cased.
  EXPECT_EQ(extras({{"logo_position", " Top "}, {"logo_spin_speed", 46}, {"logo_spin_tilt", -90}, {"size_ndigits", 9},
                    {"key_language", " de "}, {"size_binary_prefix", "IEC"}, {"disk_health", true}}),
            Json({{"logo_position", "top"}, {"logo_spin_speed", 45}, {"logo_spin_tilt", -60}, {"key_language", "de"},
                  {"size_binary_prefix", "IEC"}, {"size_ndigits", 3}, {"disk_health", true}}));
  // Options left out of a call keep their value, so the prefix and disk_health survive. Blank
  // strings, speed 0 and digits -1 clear theirs; the tilt -32768 leaves no entry, where a clamp
  // would have given -60.
  EXPECT_EQ(extras({{"logo_position", ""}, {"logo_spin_speed", 0}, {"logo_spin_tilt", -32768}, {"size_ndigits", -1},
                    {"key_language", "  "}}),
            Json({{"size_binary_prefix", "IEC"}, {"disk_health", true}}));
  using C = ss::ClearedFetchOption;
  // Position, language and digits are remembered as cleared; the two spin values go without such a
  // mark.
  EXPECT_EQ(layout().cleared, (std::vector<C>{C::LogoPosition, C::KeyLanguage, C::SizeNdigits}));
  extras({{"logo_position", ""}});
  EXPECT_EQ(layout().cleared.size(), 3u) << "added once";
  // Setting an option again takes it off the cleared list. For the digits 0 is a real value, and
  // only a negative number clears.
  extras({{"logo_position", "LEFT"}, {"size_ndigits", 0}});
  EXPECT_EQ(layout().cleared, (std::vector<C>{C::KeyLanguage}));
  EXPECT_EQ(layout().size_ndigits, std::optional<std::uint8_t>(0));
}

TEST_F(FetchExtras, SpinOffTurnsASpinningLogoIntoKeep) {
  auto d = design::document::new_empty_design("d", "D");
  d.global.fastfetch.layout = ss::FetchLayout{};
  d.global.fastfetch.layout->items.push_back(ss::new_fetch_item("os"));
  d.global.fastfetch.layout->logo = ss::FetchLogoSpin{.speed_per_frame = 3};
  store(d);
  // The logo already spins, so switching it on must not reset its speed of 3 to a default.
  extras({{"logo_spin", true}});
  EXPECT_EQ(layout().logo, ss::FetchLogo(ss::FetchLogoSpin{.speed_per_frame = 3}));
  EXPECT_EQ(extras({{"logo_spin", false}}), Json::object());
  EXPECT_TRUE(ss::is_keep(layout().logo));
  // The draft had a layout, so its single line stays and no default lines are added.
  EXPECT_EQ(modules_of(layout()), std::vector<std::string>{"os"});
}

TEST_F(FetchExtras, ADraftWithoutLayoutCopiesTheUsersConfiguration) {
  home_.write(".config/fastfetch/config.jsonc",
              R"({"logo": {"type": "none"}, "display": {"size": {"ndigits": 1}}, "modules": ["os", "cpu"]})");
  // The first save on a draft without a layout takes over the user's two modules instead of
  // kDefaults; the next command then works on that stored copy.
  extras({{"show_all_ips", true}});
  const auto l = layout();
  EXPECT_EQ(modules_of(l), (std::vector<std::string>{"os", "cpu"}));
  EXPECT_TRUE(l.show_all_ips);
  items({{"itemLabels", {{"os", "System"}}}});
  EXPECT_EQ(layout().items[0].label, std::optional<std::string>("System"));
}

TEST_F(FetchExtras, HiddenLinesStayHidden) {
  // The zone save with the system information hidden leaves a layout without lines.
  ASSERT_TRUE(run("v2_save_draft_fastfetch", {{"args", page_record({{"showSysinfo", false}})}}).is_object());
  ASSERT_TRUE(layout().items.empty());
  // A layout with no lines is not the same as no layout: filling in the defaults here would bring
  // back what the user has hidden.
  extras({{"logo_position", "right"}});
  EXPECT_TRUE(layout().items.empty());
  items({{"itemLabels", {{"cpu", "Prozessor"}}}, {"itemIcons", {{"cpu", "C"}}}});
  EXPECT_TRUE(layout().items.empty());
  EXPECT_EQ(stored().extra.at("v2_item_icons"), Json({{"cpu", "C"}})) << "the icon waits for a cpu line";
  // Once the zone shows cpu again, the stored icon is used.
  run("v2_save_draft_fastfetch", {{"args", page_record({{"sysinfoModules", {"cpu"}}})}});
  EXPECT_EQ(layout().items.at(0).icon, std::optional<std::string>("C"));
}

TEST_F(FetchExtras, LabelsAndIcons) {
  // The line command answers null on success, yet it too gives a new draft its default lines.
  EXPECT_EQ(items(Json::object()), nullptr);
  EXPECT_EQ(modules_of(layout()), kDefaults);
  // Labels and icons are trimmed. There is no gpu line among the defaults, so that label has
  // nothing to attach to and must not disturb the others.
  items({{"itemLabels", {{"cpu", " Prozessor "}, {"os", "it's mine"}, {"gpu", "unused"}}},
         {"itemIcons", {{"cpu", " C "}, {"memory", "M"}}}});
  auto l = layout();
  EXPECT_EQ(l.items[6].label, std::optional<std::string>("Prozessor"));
  EXPECT_EQ(l.items[0].label, std::optional<std::string>("it's mine"));
  EXPECT_EQ(l.items[6].icon, std::optional<std::string>("C"));
  EXPECT_EQ(stored().extra.at("v2_item_icons"), Json({{"cpu", "C"}, {"memory", "M"}}));

  // Blank text removes the entry. The memory icon is not named in this call and stays, so the maps
  // are merged, not replaced.
  items({{"itemLabels", {{"cpu", "   "}}}, {"itemIcons", {{"cpu", ""}}}});
  l = layout();
  EXPECT_FALSE(l.items[6].label);
  EXPECT_FALSE(l.items[6].icon) << "no icon without the icons switch";
  EXPECT_EQ(stored().extra.at("v2_item_icons"), Json({{"memory", "M"}}));

  auto d = stored();
  // The icons switch is set straight in the draft, since the line command only reads it.
  d.extra["v2_sysinfo_icons"] = true;
  store(d);
  items({{"itemIcons", {{"memory", ""}}}});
  d = stored();
  EXPECT_FALSE(d.extra.contains("v2_item_icons")) << "the last entry takes the key with it";
  EXPECT_EQ(d.global.fastfetch.layout->items[7].icon, ss::fetch_catalog_find_module("memory")->icon)
      << "with the switch on, a removed icon falls back to the catalogue's";
}


// Two writers change the same draft file at once. Each must hold the lock from its load to its
// save; otherwise one would save over a copy read before the other's change, and a marker or an
// icon would be gone.
TEST_F(FetchExtras, NoLostUpdateBetweenTheZoneSaveAndTheLineCommand) {
  // Each change is paired with the marker it leaves in the draft, so a lost save can be named.
  const std::vector<std::pair<std::string, Json>> zone_changes = {
      {"v2_tree_prefixes_set", {{"treePrefixes", true}}}, {"v2_group_box_set", {{"groupBox", "rounded"}}},
      {"v2_align_values_set", {{"alignValues", true}}},   {"v2_show_temps_set", {{"showTemps", true}}},
      {"v2_bar_traffic_light_set", {{"barTrafficLight", true}}}, {"v2_run_at_start_set", {{"runAtStart", true}}},
  };
  constexpr int kIcons = 12;
  // Calls the command function directly on this thread, alongside the dispatched saves. Every
  // round uses a new key, m0 to m11, so each lost update lowers the final count.
  std::thread lines([] {
    for (int i = 0; i < kIcons; ++i) {
      const auto done = v2_save_draft_sysinfo_items(
          commands::Args(Json{{"itemIcons", {{"m" + std::to_string(i), "i" + std::to_string(i)}}}}));
      EXPECT_TRUE(done) << i;
    }
  });
  std::vector<std::shared_ptr<commands::test::Answer>> answers;
  for (const auto& [marker, change] : zone_changes) {
    auto [channel, answer] = commands::test::fake_reply();
    // All six saves are handed over before any answer is awaited, which lets them overlap with the
    // thread above.
    commands::dispatch_command(
        {"v2_save_draft_fastfetch", Json{{"args", page_record(change)}}, std::move(channel), false});
    answers.push_back(answer);
  }
  // Both sides have to be finished before the draft is read, or a save still under way would look
  // like a lost one.
  pump_until(answers);
  lines.join();
  for (const auto& a : answers) EXPECT_TRUE(a->ok) << a->value.dump();
  const auto d = stored();
  for (const auto& [marker, change] : zone_changes) EXPECT_EQ(d.extra.at(marker), true) << marker;
  ASSERT_TRUE(d.extra.contains("v2_item_icons"));
  EXPECT_EQ(d.extra.at("v2_item_icons").size(), static_cast<std::size_t>(kIcons));
}

}  // namespace
}  // namespace zarnwick::workbench::draft
