// A user's own starship.toml, taken over into the draft, saved once from the prompt zone the way
// the page saves it and applied onto that same file: the file changes in the keys of the edited
// setting alone, and a second save and apply change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "adapters/starship/generate.hpp"
#include "apply/helpers.hpp"
#include "apply/requests.hpp"
#include "design/model/prompt.hpp"
#include "platform/toml/toml.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::apply {
namespace {

using platform::json::Json;
namespace toml = platform::toml;
using Key = std::pair<std::string, std::string>;  // table ("" for the top level), key
using Keys = std::set<Key>;

// What the page shows for a value: the draft's, else the live one.
Json shown(const Json& view, const std::string& field) {
  const Json& d = view.value("draft_" + field, Json(nullptr));
  return d.is_null() ? view.value("live_" + field, Json(nullptr)) : d;
}

// The page's calls of one control, from the view it shows.
struct Call {
  std::string name;
  Json args;
};
Json details(Json change) {
  // The four base fields are in each call made here, null unless the change sets them. Others,
  // such as rightPrompt, appear only when given.
  Json args = {{"twoLine", nullptr}, {"symbol", nullptr}, {"rules", nullptr}, {"segmentSymbols", nullptr}};
  for (auto it = change.begin(); it != change.end(); ++it) args[it.key()] = it.value();
  return args;
}
std::vector<std::string> segments_of(const Json& view) {
  const Json s = shown(view, "segments");
  // The default list stands in only when the view has no array. An array that is empty stays
  // empty, and the controls that need a first segment then return nothing.
  return s.is_array() ? s.get<std::vector<std::string>>() : std::vector<std::string>{"user", "dir", "git"};
}
Json seg_colours_of(const Json& view) {
  const Json& d = view.value("draft_seg_colors", Json::object());
  return d.empty() ? view.value("live_seg_colors", Json::object()) : d;
}
std::string module_of(const std::string& block) {
  static const std::map<std::string, std::string> kModules = {{"user", "username"}, {"dir", "directory"},
                                                              {"git", "git_branch"}, {"time", "time"},
                                                              {"status", "status"}, {"rust", "rust"}};
  // at() throws for a block missing from the map, so a new one can't slip through with a guessed
  // module name.
  return kModules.at(block);
}
Keys style_keys(const std::string& module) {
  // username has no plain style key but one style for the user and one for root, so a colour may
  // reach both.
  if (module == "username") return {{module, "style_user"}, {module, "style_root"}};
  return {{module, "style"}};
}

// Every (table, key) whose decoded value differs, tables compared key by key.
Keys changed_keys(const std::string& before, const std::string& after) {
  auto a = toml::Document::parse(before), b = toml::Document::parse(after);
  // A file that doesn't parse is reported as a key that no control allows, so it ends as a
  // finding.
  if (!a || !b) return {{"unparsable", ""}};
  const toml::Value ra = a->root(), rb = b->root();
  Keys out;
  auto compare = [&](const toml::Value& x, const toml::Value& y, const std::string& table) {
    // First what was changed or removed, then what was added. Values are compared by their
    // formatted text and entries looked up by key, so reordered keys don't count as a change.
    for (const auto& e : x.entries) {
      const toml::Value* other = y.find(e.key);
      if (!other || toml::format_value(*other) != toml::format_value(e.value)) out.insert({table, e.key});
    }
    for (const auto& e : y.entries)
      if (!x.find(e.key)) out.insert({table, e.key});
  };
  for (const auto& e : ra.entries) {
    const toml::Value* other = rb.find(e.key);
    // A table on both sides is compared key by key. One that is gone or became a plain value is
    // reported under the top level by its own name, so a lost [time] gives {"", "time"}.
    if (e.value.is_table() && other && other->is_table())
      compare(e.value, *other, e.key);
    else if (!other || toml::format_value(*other) != toml::format_value(e.value))
      out.insert({"", e.key});
  }
  for (const auto& e : rb.entries) {
    if (ra.find(e.key)) continue;
    // A new table is compared with an empty one, so its keys are listed singly. A new [character]
    // with success_symbol gives {character, success_symbol}, the form the controls' allowed keys
    // have; a new table without keys gives nothing.
    if (e.value.is_table())
      compare(toml::Value{}, e.value, e.key);
    else
      out.insert({"", e.key});
  }
  return out;
}

// The comments of a text (what follows "#" outside strings is close enough for our shapes).
std::vector<std::string> comments(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    // find() gives npos on a last line without a line break; min() turns that into the end of the
    // text, and start then passes it and ends the loop.
    std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    if (auto at = line.find(" # "); at != std::string::npos) out.push_back(line.substr(at));
    if (line.starts_with("#")) out.push_back(line);
    start = end + 1;
  }
  return out;
}

// ---- generated files -----------------------------------------------------------------------
// Shapes users' files have: no format, `$all`, own formats with literals and spaces, formats
// this system writes, module tables with colour names, backgrounds, own formats and symbols,
// disabled modules, inline tables, palettes, right formats and comments.
std::string generated_file(unsigned seed) {
  // The same seed gives the same file on each run, as the sequence of mt19937 is fixed by the
  // standard and no library-dependent distribution is used. Each pick or chance takes the next
  // number, so adding one shifts the choices after it.
  std::mt19937 rng(seed);
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  std::string top = "# starship, as I like it\n";
  if (chance(30)) top += "add_newline = false\n";
  // The empty entry stands twice, so two of the nine picks write no format key. The doubled
  // backslash puts a backslash and an n into the file, an escape for the TOML parser to decode.
  const std::string format = pick({"", "", "$all", "$all$character",
                                   "$directory$git_branch$character",
                                   " $directory$git_branch$git_status\\n $status",
                                   "[┌](bold #957FB8)$username$directory$git_branch\\n[└─](bold)$character",
                                   "$username$directory$git_branch$time$character",
                                   "$os$directory[\ue0b0](fg:#da627d)$git_branch$character"});
  if (!format.empty()) top += "format = \"" + format + "\"\n";
  if (chance(25)) top += "right_format = \"" + pick({"$cmd_duration$time", "$status", "$time"}) + "\"\n";
  if (chance(20)) top += "palette = \"mine\"\n";
  // Kept apart from top and appended at the end: in TOML a key after a table header belongs to
  // that table, so the settings in top have to come first.
  std::string tables;
  const auto table = [&](const std::string& name, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    if (chance(20)) {
      std::string inner;
      for (const auto& k : keys) inner += (inner.empty() ? "" : ", ") + k;
      tables += "\n" + name + " = { " + inner + " }\n";
      return;
    }
    tables += "\n[" + name + "]\n";
    // About one key in five gets a trailing comment, which gives the lost-comment check in
    // findings() something to look for.
    for (const auto& k : keys) tables += k + (chance(20) ? "  # mine\n" : "\n");
  };
  const std::vector<std::string> styles = {"style = \"bold cyan\"", "style = \"bg:#394260\"",
                                           "style = \"fg:#aabbcc bold\"", "style = \"italic fg:#112233\"",
                                           "style = \"fg:mine_blue\"", ""};
  for (const std::string module : {"directory", "git_branch", "time", "status", "rust", "nodejs"}) {
    if (!chance(60)) continue;
    std::vector<std::string> keys;
    if (auto s = pick(styles); !s.empty()) keys.push_back(s);
    if (chance(40)) {
      if (module == "git_branch")
        keys.push_back(pick({"format = '[ ](bold #957FB8)[$branch]($style)'", "format = \"[$branch(:$remote_branch)]($style) \""}));
      else if (module == "directory")
        keys.push_back(pick({"format = \"[$path]($style) \"", "format = 'in [$path]($style)[$read_only]($read_only_style) '"}));
      else
        keys.push_back("format = '[ $symbol ($version) ]($style)'");
    }
    if (chance(30)) keys.push_back("symbol = \"" + pick({"🦀 ", "\uf418 ", "git:"}) + "\"");
    // Starship leaves time and status off by default, so their tables say explicitly whether they
    // are on; the other modules are sometimes switched off.
    if (module == "time" || module == "status")
      keys.push_back(chance(50) ? "disabled = false" : "disabled = true");
    else if (chance(15))
      keys.push_back("disabled = true");
    if (module == "directory" && chance(30)) keys.push_back("truncation_length = 3");
    table(module, keys);
  }
  if (chance(40)) table("username", {chance(50) ? "disabled = true" : "show_always = true",
                                     "style_user = \"bold fg:#ff8800\""});
  if (chance(70)) {
    std::vector<std::string> keys;
    // Styled glyphs, bare ones and ones with a trailing blank, since a save has to put a colour or
    // glyph into each of these forms.
    keys.push_back("success_symbol = \"" +
                   pick({"[➜](bold green)", ">", "[→](bold blue) ", "🦄 ", "╰─ ", "[❯](fg:#4e9a06)", "[λ](bold fg:#88c0d0)"}) +
                   "\"");
    if (chance(60)) keys.push_back("error_symbol = \"" + pick({"[x](bold red)", "[✗](red)", "💥 "}) + "\"");
    if (chance(10)) keys.push_back("disabled = true");
    table("character", keys);
  }
  // Starship looks the palette up by name, so a file with palette = "mine" gets the matching
  // table.
  if (top.find("palette") != std::string::npos) tables += "\n[palettes.mine]\nmine_blue = \"#5588ff\"\n";
  return top + tables;
}

// One control of the prompt zone: the page's calls for the view shown, and the keys it may
// change (none: a value sent back as shown).
struct Control {
  std::string name;
  // Is given the view taken before the save. findings() asks this first and goes on to keys only
  // when there are calls, which lets keys rely on what was checked here, such as a first segment.
  std::function<std::optional<std::vector<Call>>(const Json& view)> calls;  // nothing: not offered
  std::function<Keys(const Json& view)> keys;
};

// Eight controls: the first five change something, and their key sets say what; the last three
// send back what is shown and have an empty set, so any changed key is a failure.
std::vector<Control> controls() {
  std::vector<Control> out;
  out.push_back({"segment colour",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const auto segs = segments_of(v);
                   if (segs.empty()) return std::nullopt;
                   const Json current = seg_colours_of(v).value(segs.front(), "");
                   // Picks a colour other than the one shown, so the save is a real change:
                   // #123456 becomes #654321, anything else becomes #123456.
                   const std::string colour = current == "#123456" ? "#654321" : "#123456";
                   return std::vector<Call>{{"v2_save_draft_prompt_colors",
                                             {{"accentHex", nullptr}, {"segColors", {{segs.front(), colour}}}}}};
                 },
                 [](const Json& v) {
                   Keys k = style_keys(module_of(segments_of(v).front()));
                   // With filled separators the glyphs of the prompt line carry the colour too.
                   if (shown(v, "separator").is_string() && shown(v, "separator") != "none") k.insert({"", "format"});
                   return k;
                 }});
  out.push_back({"accent colour",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const Json symbol = v.value("symbol_color", Json(nullptr));
                   const std::string colour = symbol == "#123456" ? "#654321" : "#123456";
                   return std::vector<Call>{{"v2_save_draft_prompt_colors", {{"accentHex", colour}, {"segColors", Json::object()}}}};
                 },
                 [](const Json&) { return Keys{{"character", "success_symbol"}}; }});
  out.push_back({"input character chip",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const Json symbol = v["draft_prompt"].value("symbol", Json(nullptr));
                   return std::vector<Call>{{"v2_save_draft_prompt_details", details({{"symbol", symbol == "λ" ? "»" : "λ"}})}};
                 },
                 [](const Json&) { return Keys{{"character", "success_symbol"}, {"character", "error_symbol"}}; }});
  out.push_back({"right-prompt chip",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const Json right = shown(v, "right_prompt");
                   // Sends time unless it is shown already, then status. Both modules' disabled
                   // keys are allowed, as the move can involve either of them.
                   const std::string next = right == "time" ? "status" : "time";
                   return std::vector<Call>{{"v2_save_draft_prompt_details", details({{"rightPrompt", next}})}};
                 },
                 [](const Json&) {
                   return Keys{{"", "right_format"}, {"time", "disabled"}, {"status", "disabled"}};
                 }});
  out.push_back({"segment symbol",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const auto segs = segments_of(v);
                   if (segs.empty()) return std::nullopt;
                   return std::vector<Call>{
                       {"v2_save_draft_prompt_details", details({{"segmentSymbols", {{segs.front(), "◆"}}}})}};
                 },
                 [](const Json& v) {
                   const std::string m = module_of(segments_of(v).front());
                   // Three places are open to the symbol. The git case of the last test shows one:
                   // there only the symbol key changes and the user's format stays.
                   return Keys{{m, "format"}, {m, "symbol"}, {m, "home_symbol"}};
                 }});
  out.push_back({"separator chip clicked again",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const Json sep = shown(v, "separator");
                   return std::vector<Call>{{"v2_save_draft_prompt_options",
                                             {{"addNewline", nullptr}, {"transient", nullptr},
                                              {"separator", sep.is_string() ? sep : Json("none")}}}};
                 },
                 [](const Json&) { return Keys{}; }});
  out.push_back({"segment list sent again",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const auto segs = segments_of(v);
                   if (segs.empty()) return std::nullopt;
                   return std::vector<Call>{{"v2_save_draft_prompt", {{"segments", segs}}}};
                 },
                 [](const Json&) { return Keys{}; }});
  out.push_back({"reset with the values shown",
                 [](const Json& v) -> std::optional<std::vector<Call>> {
                   const auto segs = segments_of(v);
                   const Json& prompt = v["draft_prompt"];
                   Json symbols = Json::object();
                   const Json own = prompt.value("segment_symbols", Json::object());
                   // A segment without a symbol of its own is sent as an empty string, not left
                   // out, so the reset covers every segment shown.
                   for (const auto& s : segs) symbols[s] = own.value(s, "");
                   Json rules = prompt.value("rules", Json::array());
                   std::vector<Call> calls;
                   if (!segs.empty()) calls.push_back({"v2_save_draft_prompt", {{"segments", segs}}});
                   calls.push_back({"v2_save_draft_prompt_colors", {{"accentHex", nullptr}, {"segColors", seg_colours_of(v)}}});
                   calls.push_back({"v2_save_draft_prompt_options",
                                    {{"addNewline", nullptr}, {"transient", nullptr}, {"separator", nullptr}}});
                   const Json right = shown(v, "right_prompt");
                   const Json short_dir = shown(v, "short_dir");
                   // Written out in full and not through details(), as here each field gets the
                   // value shown or its empty form: no symbol gives "", no rules null, no
                   // short_dir false.
                   calls.push_back({"v2_save_draft_prompt_details",
                                    {{"twoLine", prompt.value("two_line", false)},
                                     {"symbol", prompt.value("symbol", Json(nullptr)).is_null() ? Json("") : prompt["symbol"]},
                                     {"rules", rules.empty() ? Json(nullptr) : rules},
                                     {"segmentSymbols", symbols.empty() ? Json(nullptr) : symbols},
                                     {"shortDir", short_dir.is_boolean() ? short_dir : Json(false)},
                                     {"rightPrompt", right.is_string() ? right : Json("")}}});
                   return calls;
                 },
                 [](const Json&) { return Keys{}; }});
  return out;
}

// Runs one user file through the whole path: take_over() writes it and adopts its prompt into a
// new draft, view() reads what the page would show, send() makes the calls, and apply() merges the
// draft into the file. findings() strings these together and has to run them in that order, as
// each step works on the draft and file that the one before has left.
class PromptSave : public workbench::test::DraftCommandTest {
 protected:
  std::filesystem::path file() const { return home_.config() / "starship.toml"; }
  std::string text() const { return zarnwick::test::read_file(file()); }

  std::string take_over(const std::string& user_text) {
    home_.set_env("SHELL", "/bin/bash");
    home_.write(".config/starship.toml", user_text);
    // Many cases share one fixture, so the stored data of the case before is removed here. It must
    // happen before store(), or the new draft would go with it.
    std::filesystem::remove_all(data());
    auto d = design::document::new_empty_design("d", "Draft");
    d.extra["v2_target_terminal"] = "kitty";
    store(d);
    const Json got = run("v2_adopt_system_zone", {{"terminalId", "kitty"}, {"zone", "prompt"}});
    // A reply that is a string starting with an exclamation mark is taken as a failure and passed
    // on; an empty string means success.
    return got.is_string() && got.get<std::string>().starts_with("!") ? got.get<std::string>() : "";
  }
  Json view() { return run("v2_read_terminal_colors", {{"terminalId", "kitty"}}); }
  std::string send(const std::vector<Call>& calls) {
    for (const Call& c : calls) {
      const Json got = run(c.name, c.args);
      if (got.is_string() && got.get<std::string>().starts_with("!")) return c.name + got.get<std::string>();
    }
    return "";
  }
  // The draft written onto the user's file as the apply writes it.
  std::string apply() {
    const auto built = build_prompt_request(stored(), {testing::supported("prompt.starship")});
    // A draft without a prompt layout has nothing to write, so the file stays as it is and this
    // counts as success.
    if (!built.request.layout) return "";
    // Two layers: the outer result is empty when the merge failed, the inner one when there is no
    // new text to write.
    auto out = adapters::starship::merge_starship_toml(built.request, text());
    if (!out) return "merge failed: " + out.error().text();
    if (*out) home_.write(".config/starship.toml", **out);
    return "";
  }

  // What went wrong for one file and one control, or nothing.
  std::string findings(const std::string& user_text, const Control& control) {
    if (auto failed = take_over(user_text); !failed.empty()) return "take-over: " + failed;
    // Taken once, before the save. Both the calls and the allowed keys come from it, since
    // afterwards the view would already show the new value.
    const Json shown_view = view();
    const auto calls = control.calls(shown_view);
    if (!calls) return "";
    ++cases_;
    if (auto failed = send(*calls); !failed.empty()) return "save: " + failed;
    if (auto failed = apply(); !failed.empty()) return failed;
    const std::string once = text();
    const Keys allowed = control.keys(shown_view);
    std::string out;
    for (const Key& k : changed_keys(user_text, once))
      if (!allowed.contains(k)) out += " [" + k.first + "]." + k.second;
    if (!out.empty()) return "changed beyond the control:" + out + "\n--- before\n" + user_text + "--- after\n" + once;
    for (const auto& c : comments(user_text))
      if (once.find(c) == std::string::npos) return "comment lost: " + c + "\n" + once;
    // The very same calls go out again. Calls built from a new view would pick the other colour or
    // symbol and change the file for good reason.
    if (auto failed = send(*calls); !failed.empty()) return "second save: " + failed;
    if (auto failed = apply(); !failed.empty()) return failed;
    // Compared as whole text, so even a blank or a line added on the second round counts.
    if (text() != once) return "the second save changed the file\n--- first\n" + once + "--- second\n" + text();
    return "";
  }

  int cases_ = 0;
};

TEST_F(PromptSave, EachControlChangesOnlyItsKeysInGeneratedFiles) {
  const auto all = controls();
  // Failures are gathered and reported once at the end, so a run shows how often each control
  // failed and not just the first case.
  std::map<std::string, int> failed;
  std::map<std::string, std::string> first;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const std::string user = generated_file(seed);
    for (const Control& c : all) {
      const std::string f = findings(user, c);
      if (f.empty()) continue;
      ++failed[c.name];
      // try_emplace() keeps the first entry, so each control shows the lowest seed it failed with;
      // generated_file() builds that file again from the seed.
      first.try_emplace(c.name, "seed " + std::to_string(seed) + ": " + f);
    }
  }
  std::string summary, examples;
  for (const auto& [name, n] : failed) summary += fmt::format(" {}: {}", name, n);
  for (const auto& [name, f] : first) examples += "\n== " + name + ", " + f;
  EXPECT_TRUE(failed.empty()) << cases_ << " cases; failures:" << summary << examples;
  RecordProperty("cases", cases_);
  std::printf("[ prompt save ] %d cases\n", cases_);
}

}  // namespace
}  // namespace zarnwick::apply

namespace zarnwick::apply {
namespace {

// One small file per fault seen in users' files, one save as the page sends it, and the file the
// apply leaves.
TEST_F(PromptSave, EachFaultShapeKeepsTheUsersPrompt) {
  const Json accent = {{"accentHex", "#123456"}, {"segColors", Json::object()}};
  const auto segment = [](const char* block) {
    return Json{{"accentHex", nullptr}, {"segColors", {{block, "#123456"}}}};
  };
  struct Case {
    const char* fault;
    std::string file;
    Call call;
    std::string after;
  };
  // The after texts pin down where a change may land. An accent on "[➜](bold green)" swaps the
  // colour and keeps the weight, giving "[➜](bold fg:#123456)"; a background stays one, from
  // bg:#394260 to bg:#123456; a bare "🦄 " gets brackets with its blank left outside; and a
  // disabled character isn't touched at all. A missing table is added at the end of the file.
  const std::vector<Case> cases = {
      {"no format: an accent colours the character alone",
       "[directory]\nstyle = \"bold cyan\"\n",
       {"v2_save_draft_prompt_colors", accent},
       "[directory]\nstyle = \"bold cyan\"\n\n[character]\nsuccess_symbol = \"[❯](fg:#123456)\"\n"},
      {"no format: the input character changes its symbols alone",
       "add_newline = false\n[username]\ndisabled = true\n",
       {"v2_save_draft_prompt_details", details({{"symbol", "λ"}})},
       "add_newline = false\n[username]\ndisabled = true\n\n[character]\nsuccess_symbol = \"[λ](fg:#4e9a06)\"\n"
       "error_symbol = \"[λ](red)\"\n"},
      {"$all: a segment colour goes into that module's style",
       "format = \"$all\"\n[directory]\ntruncation_length = 2\n",
       {"v2_save_draft_prompt_colors", segment("dir")},
       "format = \"$all\"\n[directory]\ntruncation_length = 2\nstyle = \"fg:#123456\"\n"},
      {"own formats, a background and $symbol stay",
       "format = ' $directory$git_branch$git_status\\n $status'\n[git_branch]\nstyle = \"bg:#394260\"\n"
       "format = '[ ](bold #957FB8)[$branch]($style)'\n[nodejs]\nformat = '[ $symbol ($version) ]($style)'\n",
       {"v2_save_draft_prompt_colors", segment("git")},
       "format = ' $directory$git_branch$git_status\\n $status'\n[git_branch]\nstyle = \"bg:#123456\"\n"
       "format = '[ ](bold #957FB8)[$branch]($style)'\n[nodejs]\nformat = '[ $symbol ($version) ]($style)'\n"},
      {"a segment colour leaves the character alone",
       "format = \"$directory$character\"\n[character]\nsuccess_symbol = \"[➜](bold green)\"\n",
       {"v2_save_draft_prompt_colors", segment("dir")},
       "format = \"$directory$character\"\n[character]\nsuccess_symbol = \"[➜](bold green)\"\n\n[directory]\n"
       "style = \"fg:#123456\"\n"},
      {"an accent keeps the user's glyph, weight and error symbol",
       "[character]\nsuccess_symbol = \"[➜](bold green)\"\nerror_symbol = \"[✗](bold red)\"  # mine\n",
       {"v2_save_draft_prompt_colors", accent},
       "[character]\nsuccess_symbol = \"[➜](bold fg:#123456)\"\nerror_symbol = \"[✗](bold red)\"  # mine\n"},
      {"a disabled character stays disabled",
       "[character]\ndisabled = true\nsuccess_symbol = \"[>](bold green)\"\n",
       {"v2_save_draft_prompt_colors", accent},
       "[character]\ndisabled = true\nsuccess_symbol = \"[>](bold green)\"\n"},
      {"a bare glyph of the user's keeps its glyph and spaces",
       "[character]\nsuccess_symbol = \"🦄 \"\nerror_symbol = \"╰─ \"\n",
       {"v2_save_draft_prompt_colors", accent},
       "[character]\nsuccess_symbol = \"[🦄](fg:#123456) \"\nerror_symbol = \"╰─ \"\n"},
      {"a user's symbol in a format of their own: the symbol key changes",
       "format = \"$git_branch$character\"\n[git_branch]\nformat = '[$symbol$branch]($style) '\nsymbol = \"\uf418 \"\n",
       {"v2_save_draft_prompt_details", details({{"segmentSymbols", {{"git", "⎇"}}}})},
       "format = \"$git_branch$character\"\n[git_branch]\nformat = '[$symbol$branch]($style) '\nsymbol = \"⎇ \"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(take_over(c.file), "");
    ASSERT_EQ(send({c.call}), "");
    ASSERT_EQ(apply(), "");
    // The whole text is compared, so order, blank lines, quotes and comments have to survive too.
    EXPECT_EQ(text(), c.after);
    // The call is sent again without a new take-over, so it meets a draft and a file that already
    // hold the change.
    ASSERT_EQ(send({c.call}), "");
    ASSERT_EQ(apply(), "");
    EXPECT_EQ(text(), c.after) << "a second save";
  }
}

}  // namespace
}  // namespace zarnwick::apply
