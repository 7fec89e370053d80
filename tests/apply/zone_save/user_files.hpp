#pragma once
// Users' own fastfetch files, generated: modules with keys, icons, tree marks and CJK labels,
// key and value colours in fastfetch's several spellings, formats, a module twice, custom rows
// with comments beside them, and the group rows an earlier design drew in any frame style.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "adapters/fastfetch/generate_config.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::apply::test {

class UserFiles {
 public:
  // `framed`: some files are an earlier design's framed output with the user's rows among its
  // entries; otherwise every file is the user's own array.
  explicit UserFiles(std::uint32_t seed, bool framed = true) : rng_(seed), framed_(framed) {}

  std::string next() {
    std::vector<std::string> entries;
    if (framed_ && pick(3) == 0) {
      const std::string drawn = framed_design();
      // The drawn array's entries, then the user's own at random places.
      auto value = platform::json::Json::parse(drawn, nullptr, false);
      for (const auto& e : value["modules"]) entries.push_back(platform::json::write_compact(e));
      for (std::size_t n = pick(3); n > 0; --n)
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(pick(entries.size() + 1)), user_entry());
    } else {
      for (std::size_t n = 1 + pick(7); n > 0; --n) entries.push_back(user_entry());
    }
    std::string text = "{\n";
    if (pick(2)) text += "  // mine\n";
    if (pick(3) == 0) text += "  \"display\": {\"separator\": \" \"},\n";
    text += "  \"modules\": [\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      text += "    " + entries[i] + (i + 1 < entries.size() ? "," : "");
      if (pick(4) == 0) text += " // = color" + std::to_string(pick(8)) + " #" + std::to_string(++serial_);
      text += "\n";
    }
    text += "  ]\n}\n";
    return text;
  }

 private:
  std::size_t pick(std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_) : 0; }
  template <typename T>
  const T& one(const std::vector<T>& from) { return from[pick(from.size())]; }

  std::string user_entry() {
    static const std::vector<std::string> modules = {"os",  "kernel", "uptime", "packages", "shell", "terminal",
                                                     "cpu", "memory", "gpu",    "host",     "disk",  "localip"};
    static const std::vector<std::string> colours = {"blue", "red", "#89b4fa", "#89B4FA", "1;34", "38;5;75",
                                                     "magenta"};
    static const std::vector<std::string> keys = {"\\uf303 OS", "├─★", "│ 处理器", "Kernel", "K> ", "\\uf17c Linux",
                                                  "└ Mem", "A", "B"};
    const std::string module = one(modules);
    switch (pick(8)) {
      case 7:
        return R"({"type": ")" + std::string(pick(2) ? "memory" : "disk") + R"(", "percent": {"type": )" +
               std::to_string(one(std::vector<int>{1, 2, 3, 6})) + "}}";
      case 0:
        return "\"" + module + "\"";
      case 1:
        return R"({"type": ")" + module + R"(", "key": ")" + one(keys) + "\"}";
      case 2:
        return R"({"type": ")" + module + R"(", "keyColor": ")" + one(colours) + "\"}";
      case 3:
        return R"({"type": ")" + module + R"(", "outputColor": ")" + one(colours) + R"(", "key": ")" + one(keys) + "\"}";
      case 4:
        return R"({"type": ")" + module + R"(", "format": "{1}"})";
      case 5:
        return R"({"type": "custom", "format": "mine )" + std::to_string(++serial_) + "\"}";
      default:
        return R"({"type": "os", "key": ")" + one(keys) + R"("}, {"type": "os", "key": "second"})";
    }
  }

  // What an earlier design wrote: its items in groups, framed in some style.
  std::string framed_design() {
    design::sysinfo::FetchLayout layout;
    layout.modules_policy = design::sysinfo::MergePolicy::Replace;
    layout.group_box = static_cast<design::sysinfo::GroupBoxStyle>(pick(design::sysinfo::kGroupBoxStyleCount));
    static const std::vector<std::string> modules = {"os", "kernel", "cpu", "memory", "uptime", "break"};
    for (std::size_t n = 2 + pick(6); n > 0; --n) layout.items.push_back(design::sysinfo::new_fetch_item(one(modules)));
    if (pick(2)) layout.group_titles = {"System", "Hardware"};
    auto out = adapters::fastfetch::render_fetch_config_text(std::nullopt, layout, std::nullopt);
    return out ? out->config_text : "{\"modules\": []}";
  }

  std::mt19937 rng_;
  bool framed_;
  std::size_t serial_ = 0;
};

}  // namespace zarnwick::apply::test
