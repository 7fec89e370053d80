// The fastfetch configuration sanitiser and the start-file override scanner never crash. A
// sanitised copy is compact JSON with one line feed, only the four kept root keys, and
// nothing that starts programs; turning lines off only inserts the marker.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/fastfetch/override_check/override_check.hpp"
#include "adapters/fastfetch/test_run.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace ff = zarnwick::adapters::fastfetch;

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Numbers keep their literal text (beyond a double's range too), so the copy is read back with
// the syntax tree, not as plain values.
void check_clean(const zarnwick::platform::jsonc::Node& v) {
  if (v.is_object()) {
    for (const std::string& key : v.keys()) {
      const std::string k = lower(key);
      if (k == "lua" || k == "preload" || k == "prerun" || k == "exec" || k == "command" || k == "shell") std::abort();
      check_clean(*v.get(key));
    }
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) check_clean(*v.element(i));
  } else if (auto text = v.string_value(); text && lower(*text).find("lua:") != std::string::npos) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto sanitized = ff::sanitize_fetch_config(text)) {
    const std::string& out = sanitized->text;
    if (out.empty() || out.back() != '\n' || out.size() > ff::kFetchConfigCap) std::abort();
    auto parsed = zarnwick::platform::jsonc::parse(std::string_view(out).substr(0, out.size() - 1));
    if (!parsed || !parsed->root() || !parsed->root()->is_object()) std::abort();
    for (const std::string& key : parsed->root()->keys())
      if (key != "modules" && key != "logo" && key != "display" && key != "general") std::abort();
    check_clean(*parsed->root());
    for (char c : out.substr(0, out.size() - 1))
      if (c == '\n' || c == '\r' || c == '\t') std::abort();
  }

  const auto findings = ff::find_logo_overrides({{"/home/u/.bashrc", std::string(text)}}, "/home/u");
  std::vector<std::size_t> lines;
  for (const auto& f : findings) {
    if (f.line == 0 || f.line > size + 1) std::abort();
    lines.push_back(f.line);
  }
  const auto [rebuilt, replaced] = ff::disable_override_lines(text, lines);
  if (rebuilt.size() != size + replaced.size() * ff::kOverrideDisabledMark.size()) std::abort();
  return 0;
}
