// The zone-file import through the dispatcher: what a pasted starship.toml or fastfetch config
// puts into the draft, the three reply lists, and every refusal leaving both draft files as they
// were.
#include "import/zone/zone.hpp"

#include <gtest/gtest.h>

#include "design/model/color.hpp"
#include "commands/spec.hpp"
#include "commands/dispatch_internal.hpp"
#include "lib/lang_guard.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::import::zone {
namespace {

namespace model = design::model;
namespace sysinfo = design::sysinfo;
using design::document::DesignModel;
using commands::Json;
using model::ColorRgb;
using zarnwick::test::LanguageScope;

constexpr std::string_view kTwelveMarkers[] = {
    "v2_item_icons",      "v2_item_key_colors", "v2_item_value_colors", "v2_sysinfo_color",
    "v2_sysinfo_value_color", "v2_sysinfo_icons", "v2_sysinfo_style",   "v2_tree_prefixes_set",
    "v2_group_box_set",   "v2_align_values_set", "v2_show_temps_set",   "v2_bar_traffic_light_set",
};

// A kitty draft with a lettered logo beside its system information, a transient prompt, the
// system-information markers, a logo marker and the apply-all choice.
DesignModel kitty_draft() {
  DesignModel d = design::document::new_empty_design("draft", "Draft");
  d.extra["v2_target_terminal"] = "kitty";
  d.extra["v2_apply_all"] = true;
  d.extra["v2_logo_style"] = "letters";
  for (std::string_view key : kTwelveMarkers) d.extra[std::string(key)] = true;
  d.global.prompt.transient = true;
  d.global.prompt.preset = "pastel";
  sysinfo::FetchLayout layout;
  layout.items = {sysinfo::new_fetch_item("os")};
  layout.logo = sysinfo::FetchLogoCustom{{" _  _ ", "| \\| |", "|_|\\_|"}, ColorRgb{0xff, 0x80, 0x00}, std::nullopt, {}};
  layout.logo_color = ColorRgb{0x12, 0x34, 0x56};
  layout.logo_padding = sysinfo::LogoPadding{2, 3, 1};
  layout.logo_position = sysinfo::LogoSide::Right;
  layout.logo_padding_bottom = 2;
  layout.logo_spin = true;
  d.global.fastfetch.layout = layout;
  return d;
}

class ZoneFileImport : public workbench::test::DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    store(kitty_draft());
  }
  Json import(std::string_view zone, const std::string& content, std::string terminal = "kitty") {
    return run("v2_import_zone_file", Json{{"terminalId", terminal}, {"zone", zone}, {"content", content}});
  }
  // The reply's three lists as one line each.
  static std::string lists(const Json& reply) {
    std::string out;
    for (const char* key : {"taken", "simplified", "left_out"}) {
      out += key;
      out += ":";
      for (const auto& v : reply.at(key)) out += " " + v.get<std::string>();
      out += "\n";
    }
    return out;
  }
  const model::LayoutItem* prompt_item(const DesignModel& d, std::string_view module) {
    if (!d.global.prompt.layout) return nullptr;
    for (const auto& line : d.global.prompt.layout->lines)
      for (const auto& item : line)
        if (item.module == module) return &item;
    return nullptr;
  }

  LanguageScope english_{true};
};

// ---- refusals -------------------------------------------------------------------------------

std::string padded_toml(std::size_t size) {
  std::string text = "format = \"$directory\"\n#";
  text.resize(size - 1, 'x');
  text += '\n';
  return text;
}

TEST_F(ZoneFileImport, RefusalsLeaveBothDraftFilesByteIdentical) {
  struct Case {
    const char* what;
    std::string terminal, zone, content;
    bool english;
    std::string message;
  };
  std::string nul_toml = "format = \"$directory\"\n";
  nul_toml += '\0';
  nul_toml += "\n";
  std::string many_modules = "format = \"";
  for (int i = 0; i < 25; ++i) many_modules += "$directory";
  many_modules += "\"\n";
  const std::vector<Case> cases = {
      {"capital P, English", "kitty", "Prompt", "format = \"$directory\"", true, "Unbekannter Bereich: Prompt"},
      {"capital P, German", "kitty", "Prompt", "format = \"$directory\"", false, "Unbekannter Bereich: Prompt"},
      {"the window zone takes no file", "kitty", "window", "x", true, "Unbekannter Bereich: window"},
      {"unknown terminal before the zone", "nope", "Prompt", "x", true, "Unknown terminal: nope"},
      {"512 KiB plus one byte", "kitty", "prompt", padded_toml(kZoneFileCap + 1), true,
       "The file is too large (over 512 KiB)."},
      {"512 KiB plus one byte, German", "kitty", "sysinfo", std::string(kZoneFileCap + 1, ' '), false,
       "Die Datei ist zu groß (über 512 KiB)."},
      {"NUL in valid TOML", "kitty", "prompt", nul_toml, true, "This is not a text file."},
      {"not TOML", "kitty", "prompt", "format = [", true, "The file is not a valid starship.toml (TOML error)."},
      {"not TOML, German", "kitty", "prompt", "= 1", false,
       "Die Datei ist keine gültige starship.toml (TOML-Fehler)."},
      {"no module the editor knows", "kitty", "prompt", "format = \"$all$kubernetes[>](red)\"\n", true,
       "The file contains no prompt block that Zarnwick knows."},
      {"no format at all", "kitty", "prompt", "add_newline = false\n[directory]\nstyle = \"red\"\n", false,
       "In der Datei steht kein Prompt-Baustein, den Zarnwick kennt."},
      {"more blocks on a line than the editor holds", "kitty", "prompt", many_modules, true,
       "The prompt from the file is invalid."},
      {"not JSON", "kitty", "sysinfo", "{\"modules\": [", true,
       "The file is not a valid fastfetch.jsonc (JSON error)."},
      {"not an object", "kitty", "sysinfo", "[\"cpu\"]", false,
       "Die Datei ist keine gültige fastfetch.jsonc (JSON-Fehler)."},
      {"only commands and network", "kitty", "sysinfo",
       R"({"modules": ["command", "publicip", {"type": "weather"}, "break"]})", true,
       "The file contains no system info line that Zarnwick knows."},
      {"no modules", "kitty", "sysinfo", R"({"logo": "arch"})", false,
       "In der Datei steht keine Systeminfo-Zeile, die Zarnwick kennt."},
  };
  const std::string autosave_before = autosave_text();
  const std::string parked_before = zarnwick::test::read_file(parked("kitty"));
  for (const auto& c : cases) {
    LanguageScope language(c.english);
    EXPECT_EQ(import(c.zone, c.content, c.terminal), Json("!" + c.message)) << c.what;
    EXPECT_EQ(autosave_text(), autosave_before) << c.what;
    EXPECT_EQ(zarnwick::test::read_file(parked("kitty")), parked_before) << c.what;
  }
}

// Without a layout of its own the draft takes the file's logo settings, which are checked.
TEST_F(ZoneFileImport, InvalidSystemInformationIsRefused) {
  DesignModel d = kitty_draft();
  d.global.fastfetch.layout.reset();
  store(d);
  const std::string before = autosave_text();
  for (bool english : {true, false}) {
    LanguageScope language(english);
    EXPECT_EQ(import("sysinfo", R"({"logo": {"padding": {"left": 40}}, "modules": ["os"]})"),
              Json(english ? "!The system info from the file is invalid." : "!Die Systeminfo aus der Datei ist ungültig."));
  }
  EXPECT_EQ(autosave_text(), before);
}

TEST_F(ZoneFileImport, ArgumentsAreReadBeforeAnyWork) {
  EXPECT_EQ(run("v2_import_zone_file", Json{{"terminalId", "kitty"}, {"zone", "prompt"}}),
            Json("!invalid args `content` for command `v2_import_zone_file`: command v2_import_zone_file missing "
                 "required key content"));
  EXPECT_EQ(run("v2_import_zone_file", Json{{"terminalId", "kitty"}, {"zone", 1}, {"content", "x"}}),
            Json("!invalid args `zone` for command `v2_import_zone_file`: invalid type: integer `1`, expected a "
                 "string"));
}

TEST_F(ZoneFileImport, JoinFailureIsGermanInBothLanguages) {
  for (bool english : {true, false}) {
    LanguageScope language(english);
    commands::cancel_next_blocking_for_test(1);
    auto answer = CommandTest::run(*commands::find_command("v2_import_zone_file"),
                                   Json{{"terminalId", "kitty"}, {"zone", "prompt"}, {"content", "x"}});
    ASSERT_FALSE(answer->ok);
    EXPECT_TRUE(answer->value.get<std::string>().starts_with("Einlesen fehlgeschlagen: task ")) << answer->value;
  }
}

// ---- the prompt zone ------------------------------------------------------------------------

TEST_F(ZoneFileImport, ExactlyTheCapIsImported) {
  const Json reply = import("prompt", padded_toml(kZoneFileCap));
  ASSERT_TRUE(reply.is_object()) << reply;
  EXPECT_EQ(lists(reply), "taken: directory\nsimplified: directory\nleft_out:\n");
}

TEST_F(ZoneFileImport, PromptCases) {
  struct Case {
    const char* what;
    std::string toml;
    std::string lists;
  };
  const std::vector<Case> cases = {
      {"a module named twice is listed once",
       "format = \"$directory$git_branch$directory$character\"\n[directory]\nformat = \"[$path]($style)\"\n"
       "[git_branch]\nformat = \"[$branch(:$remote_branch)]($style)\"\n",
       "taken: directory git_branch character\nsimplified: directory git_branch character\nleft_out:\n"},
      // A module the file does not configure (or whose own format the merge would write
      // otherwise) reads as starship's own: it is simplified when the zone takes it over.
      {"keep_native is taken and simplified, findings left out once",
       "format = \"$username > $directory$kubernetes$kubernetes\"\n[directory]\ntruncation_length = 2\n",
       "taken: username directory\nsimplified: username directory\nleft_out: > kubernetes 2\n"},
  };
  for (const auto& c : cases) {
    store(kitty_draft());
    const Json reply = import("prompt", c.toml);
    ASSERT_TRUE(reply.is_object()) << c.what << ": " << reply;
    EXPECT_EQ(lists(reply), c.lists) << c.what;
    const DesignModel d = stored();
    for (const auto& line : d.global.prompt.layout->lines)
      for (const auto& item : line) EXPECT_FALSE(item.keep_native) << c.what << " " << item.module;
  }
}

TEST_F(ZoneFileImport, DefaultColoursBySeparator) {
  struct Case {
    const char* what;
    std::string format;
    std::optional<model::ColorValue> branch_fg, branch_bg;
  };
  const ColorRgb module_colour{0xfc, 0xa1, 0x7d}, text_colour{0x1e, 0x1e, 0x2e};
  const std::vector<Case> cases = {
      {"powerline", "$directory[\ue0b0](fg:#da627d bg:#fca17d)$git_branch[\ue0b0](fg:#fca17d)$character",
       text_colour, module_colour},
      {"none", "$directory$git_branch$character", module_colour, std::nullopt},
  };
  for (const auto& c : cases) {
    store(kitty_draft());
    const std::string toml = "format = \"" + c.format +
                             "\"\n[git_branch]\nformat = \"[$branch(:$remote_branch)]($style)\"\n"
                             "[character]\nsuccess_symbol = \"[>](bold)\"\n";
    ASSERT_TRUE(import("prompt", toml).is_object()) << c.what;
    const DesignModel d = stored();
    const auto* branch = prompt_item(d, "git_branch");
    ASSERT_NE(branch, nullptr) << c.what;
    EXPECT_EQ(branch->fg, c.branch_fg) << c.what;
    EXPECT_EQ(branch->bg, c.branch_bg) << c.what;
    const auto* character = prompt_item(d, "character");
    ASSERT_NE(character, nullptr) << c.what;
    EXPECT_EQ(character->fg, std::nullopt) << c.what;
    EXPECT_EQ(character->bg, std::nullopt) << c.what;
  }
}

TEST_F(ZoneFileImport, PromptZoneChangesOnlyThePromptAndTheMarkersOfTheImport) {
  const DesignModel before = stored();
  const Json reply = import("prompt", "add_newline = false\nformat = \"$directory$character\"\n");
  ASSERT_TRUE(reply.is_object()) << reply;
  DesignModel after = stored();
  const model::PromptModel& p = after.global.prompt;
  EXPECT_EQ(p.modules, (std::vector<std::string>{"directory", "character"}));
  EXPECT_EQ(p.preset, std::nullopt);
  EXPECT_EQ(p.prompt_type, model::PromptType::Starship);
  EXPECT_EQ(p.add_newline, false);
  EXPECT_EQ(p.transient, true);
  ASSERT_TRUE(p.layout);
  EXPECT_EQ(p.layout->format_policy, model::MergePolicy::Replace);
  EXPECT_EQ(after.extra.at("v2_target_terminal"), Json("kitty"));
  EXPECT_FALSE(after.extra.contains("v2_apply_all"));
  // The system-information markers belong to the other zone.
  for (std::string_view key : kTwelveMarkers) EXPECT_TRUE(after.extra.contains(std::string(key))) << key;
  after.global.prompt = before.global.prompt;
  after.extra["v2_apply_all"] = true;
  EXPECT_EQ(after, before);
  EXPECT_EQ(autosave_text(), zarnwick::test::read_file(parked("kitty")));
}

TEST_F(ZoneFileImport, LookAlikesOfPublishedStarshipPresets) {
  struct Case {
    const char* what;
    std::string toml;
    std::string lists;
    model::PromptSeparator separator;
    std::optional<std::string> right_prompt;
  };
  const std::vector<Case> cases = {
      {"powerline segments",
       "format = \"\"\"\n[\ue0b2](#9a348e)$os$username[\ue0b0](bg:#da627d fg:#9a348e)$directory"
       "[\ue0b0](fg:#da627d bg:#fca17d)$git_branch$git_status[\ue0b0](fg:#fca17d bg:#86bbd8)$nodejs$rust"
       "[\ue0b0](fg:#86bbd8 bg:#33658a)$time[\ue0b0 ](fg:#33658a)\"\"\"\n"
       "[username]\nshow_always = true\nstyle_user = \"bg:#9a348e\"\nstyle_root = \"bg:#9a348e\"\n"
       "format = '[$user ]($style)'\n"
       "[os]\nstyle = \"bg:#9a348e\"\ndisabled = true\n"
       "[directory]\nstyle = \"bg:#da627d\"\nformat = \"[ $path ]($style)\"\ntruncation_length = 3\n"
       "[git_branch]\nsymbol = \"\uf418\"\nstyle = \"bg:#fca17d\"\nformat = '[ $symbol $branch ]($style)'\n"
       "[git_status]\nstyle = \"bg:#fca17d\"\nformat = '[$all_status$ahead_behind ]($style)'\n"
       "[nodejs]\nsymbol = \"\ue718\"\nstyle = \"bg:#86bbd8\"\nformat = '[ $symbol ($version) ]($style)'\n"
       "[rust]\nsymbol = \"\ue7a8\"\nstyle = \"bg:#86bbd8\"\nformat = '[ $symbol ($version) ]($style)'\n"
       "[time]\ndisabled = false\ntime_format = \"%R\"\nstyle = \"bg:#33658a\"\nformat = '[ \u2665 $time ]($style)'\n",
       "taken: os username directory git_branch git_status nodejs rust time\nsimplified: os username directory "
       "git_branch git_status nodejs rust time\nleft_out: [\ue0b0 ](fg:#33658a)\n",
       model::PromptSeparator::PowerlineArrow, std::nullopt},
      {"Nerd Font symbols",
       "format = \"$directory$git_branch$python$golang$docker_context$package$character\"\n"
       "[directory]\nread_only = \" \U000f033e\"\n"
       "[git_branch]\nsymbol = \"\uf418 \"\n"
       "[python]\nsymbol = \"\ue235 \"\n"
       "[golang]\nsymbol = \"\ue627 \"\n"
       "[docker_context]\nsymbol = \"\uf308 \"\n"
       "[package]\nsymbol = \"\U000f03d7 \"\n",
       "taken: directory git_branch python golang docker_context package character\nsimplified: directory "
       "git_branch python golang docker_context package character\nleft_out:\n",
       model::PromptSeparator::None, std::nullopt},
      {"a right prompt",
       "add_newline = true\nformat = \"$directory$git_branch\\n$character\"\nright_format = \"$time\"\n"
       "[time]\ndisabled = false\nformat = \"[$time]($style)\"\n",
       "taken: directory git_branch character\nsimplified: directory git_branch character\nleft_out:\n",
       model::PromptSeparator::None, "time"},
  };
  for (const auto& c : cases) {
    store(kitty_draft());
    const Json reply = import("prompt", c.toml);
    ASSERT_TRUE(reply.is_object()) << c.what << ": " << reply;
    EXPECT_EQ(lists(reply), c.lists) << c.what;
    const DesignModel d = stored();
    const auto& layout = *d.global.prompt.layout;
    EXPECT_EQ(layout.separator, c.separator) << c.what;
    EXPECT_EQ(layout.right_prompt, c.right_prompt) << c.what;
  }
}

// ---- the system-information zone ------------------------------------------------------------

TEST_F(ZoneFileImport, SysinfoCases) {
  struct Case {
    const char* what;
    std::string config;
    std::string lists;
    std::vector<std::string> items;  // modules of the stored layout
  };
  const std::vector<Case> cases = {
      {"cpu, command and break", R"({"modules": ["cpu", {"type": "command", "text": "rm -rf ~"}, "break"]})",
       "taken: cpu\nsimplified:\nleft_out: command\n", {"cpu", "break"}},
      {"keep_native is taken and simplified", R"({"modules": ["os", {"type": "cpu", "format": "{1}"}]})",
       "taken: os cpu\nsimplified: cpu\nleft_out:\n", {"os", "cpu"}},
      {"a module named twice is listed once", R"({"modules": ["memory", "break", "memory"]})",
       "taken: memory\nsimplified:\nleft_out:\n", {"memory", "break", "memory"}},
      {"unknown and invalid entries", R"({"modules": ["cpu", "frobnicate", 7]})",
       "taken: cpu\nsimplified:\nleft_out: frobnicate entry 2 is neither a string nor an object\n", {"cpu"}},
  };
  for (const auto& c : cases) {
    store(kitty_draft());
    const Json reply = import("sysinfo", c.config);
    ASSERT_TRUE(reply.is_object()) << c.what << ": " << reply;
    EXPECT_EQ(lists(reply), c.lists) << c.what;
    const DesignModel d = stored();
    ASSERT_TRUE(d.global.fastfetch.layout);
    std::vector<std::string> modules;
    for (const auto& item : d.global.fastfetch.layout->items) {
      modules.push_back(item.module);
      EXPECT_FALSE(item.keep_native) << c.what;
      EXPECT_EQ(item.origin, std::nullopt) << c.what;
      EXPECT_EQ(item.fingerprint, std::nullopt) << c.what;
    }
    EXPECT_EQ(modules, c.items) << c.what;
  }
}

TEST_F(ZoneFileImport, SysinfoKeepsTheLetteredLogoAndDropsTheMarkers) {
  const DesignModel before = stored();
  const Json reply = import(
      "sysinfo", R"({"logo": {"type": "builtin", "source": "debian", "color": {"1": "red"},
                              "padding": {"left": 9, "bottom": 5}, "position": "top", "preserveAspectRatio": true},
                     "modules": ["title", "os", "kernel"]})");
  ASSERT_TRUE(reply.is_object()) << reply;
  DesignModel after = stored();
  const auto& layout = *after.global.fastfetch.layout;
  const auto& old = *before.global.fastfetch.layout;
  EXPECT_EQ(layout.logo, old.logo);
  EXPECT_EQ(layout.logo_color, old.logo_color);
  EXPECT_EQ(layout.logo_padding, old.logo_padding);
  EXPECT_EQ(layout.logo_position, old.logo_position);
  // The settings beyond those four are the logo's too.
  EXPECT_EQ(layout.logo_padding_bottom, 2);
  EXPECT_TRUE(layout.logo_spin);
  EXPECT_FALSE(layout.logo_preserve_aspect_ratio);
  EXPECT_EQ(layout.modules_policy, model::MergePolicy::Replace);
  EXPECT_EQ(after.global.fastfetch.modules, (std::vector<std::string>{"title", "os", "kernel"}));
  for (std::string_view key : kTwelveMarkers) EXPECT_FALSE(after.extra.contains(std::string(key))) << key;
  EXPECT_TRUE(after.extra.contains("v2_logo_style"));
  EXPECT_FALSE(after.extra.contains("v2_apply_all"));
  // Nothing outside the system-information section changed.
  after.global.fastfetch = before.global.fastfetch;
  EXPECT_EQ(after.global, before.global);
}

TEST_F(ZoneFileImport, SysinfoWithoutADraftLayoutKeepsTheLogo) {
  DesignModel d = kitty_draft();
  d.global.fastfetch.layout.reset();
  store(d);
  ASSERT_TRUE(import("sysinfo", R"({"logo": "arch", "modules": ["os"]})").is_object());
  const DesignModel after = stored();
  EXPECT_EQ(after.global.fastfetch.layout->logo, sysinfo::FetchLogo(sysinfo::FetchLogoKeep{}));
}

TEST_F(ZoneFileImport, LookAlikesOfPublishedFastfetchPresets) {
  struct Case {
    const char* what;
    std::string config;
    std::string lists;
  };
  const std::vector<Case> cases = {
      {"a grouped preset with a command, the public address and the weather",
       R"jsonc({
         // our own look: boxes of facts with two lines that call out
         "$schema": "https://github.com/fastfetch-cli/fastfetch/raw/dev/doc/json_schema.json",
         "logo": {"padding": {"top": 1}},
         "display": {"separator": " -> "},
         "modules": [
           "title", "separator",
           {"type": "os", "key": "OS"},
           {"type": "kernel", "key": "Kernel"},
           {"type": "command", "key": "Uptime", "text": "uptime -p"},
           "break",
           {"type": "publicip", "timeout": 1000},
           {"type": "weather", "location": "Berlin"},
           "memory", "colors"
         ]
       })jsonc",
       "taken: title separator os kernel memory colors\nsimplified:\nleft_out: command publicip weather\n"},
      {"a minimal preset", R"({"modules": ["os", "host", "kernel", "uptime", "packages", "shell"]})",
       "taken: os host kernel uptime packages shell\nsimplified:\nleft_out:\n"},
  };
  for (const auto& c : cases) {
    store(kitty_draft());
    const Json reply = import("sysinfo", c.config);
    ASSERT_TRUE(reply.is_object()) << c.what << ": " << reply;
    EXPECT_EQ(lists(reply), c.lists) << c.what;
  }
}

}  // namespace
}  // namespace zarnwick::import::zone
