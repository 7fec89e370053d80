/*
 * Answers a page request for lettered logos: the text is rendered in the soft style at two sizes,
 * and each non-empty result with new lines becomes an item carrying its measurements and whether
 * it fits the requested width.
 */
#include "logo_gen/commands.hpp"

#include <algorithm>

#include "lib/utf8.hpp"
#include "logo_gen/text_logo.hpp"

namespace zarnwick::logo_gen {
namespace {

using commands::Json;
using design::logo::LogoSize;

constexpr std::uint32_t kDefaultMaxWidth = 40;
constexpr std::uint32_t kMinMaxWidth = 8;
constexpr std::uint32_t kMaxMaxWidth = 80;

}  // namespace

commands::Outcome generate_logo_suggestions_cmd(const commands::Args& args) {
  const std::string text = args.text("text");
  // A missing maxWidth counts as 40, 5 is raised to 8 and 200 is cut to 80, the widest line an
  // unframed logo can have.
  const std::uint32_t max_width = std::clamp(args.opt_u32("maxWidth").value_or(kDefaultMaxWidth), kMinMaxWidth, kMaxMaxWidth);

  Json items = Json::array();
  Json unsupported = Json::array();
  Json folded = Json::array();
  bool truncated = false;
  std::vector<std::vector<std::string>> seen;
  for (auto [size, name] : {std::pair{LogoSize::Medium, "medium"}, std::pair{LogoSize::Small, "small"}}) {
    const auto r = render_text_logo(text, design::logo::LogoStyle::Soft, size);
    // The notes on characters and truncation belong to the first rendering that yields an item; as
    // long as there is none, the next size overwrites them.
    if (items.empty()) {
      unsupported = Json::array();
      for (char32_t c : r.unsupported) unsupported.push_back(lib::encode_utf8(c));
      folded = Json::array();
      for (const auto& [c, base] : r.folded) folded.push_back(Json::array({lib::encode_utf8(c), base}));
      truncated = r.truncated;
    }
    if (r.lines.empty() || std::find(seen.begin(), seen.end(), r.lines) != seen.end()) continue;
    seen.push_back(r.lines);
    Json item = Json::object();
    item["id"] = std::string("soft-") + name;
    item["style"] = "soft";
    item["size"] = name;
    item["lines"] = r.lines;
    item["width"] = r.width;
    item["height"] = r.height;
    // An item that is too wide is still offered, only marked.
    item["fits"] = !r.nothing_fits && r.width <= max_width;
    items.push_back(std::move(item));
  }
  Json reply = Json::object();
  reply["items"] = std::move(items);
  reply["unsupported"] = std::move(unsupported);
  reply["folded"] = std::move(folded);
  reply["truncated"] = truncated;
  return commands::ok(std::move(reply));
}

}  // namespace zarnwick::logo_gen
