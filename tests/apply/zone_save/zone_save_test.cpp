// A user's own fastfetch file, taken over into the draft, saved once from a zone the way the
// page saves it and applied onto that same file: the file changes in the edited setting alone,
// and a second save and apply change nothing.
#include <gtest/gtest.h>

#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/import.hpp"
#include "apply/requests.hpp"
#include "apply/helpers.hpp"
#include "page_args.hpp"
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
  if (auto failed = save(changes); !failed.empty()) return out + "\nsecond save: " + failed;
  if (auto failed = apply(); !failed.empty()) return out + "\nsecond apply: " + failed;
  if (text() != once) out += "\na second save and apply changed it again:\n  " + compact(once) + "\n  " + compact(text());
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
      {"two boxes of the user's without a break",
       R"({"modules": [)" + row(top) + R"(, "os", )" + row(bottom) + ", " + row(top) + R"(, "kernel", )" +
           row(bottom) + "]}"},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    if (auto found = save_findings(s.text, {{"logoColor", "#ff0000"}}, {"logo"}); !found.empty()) ADD_FAILURE() << found;
  }
}

}  // namespace
}  // namespace zarnwick::apply
