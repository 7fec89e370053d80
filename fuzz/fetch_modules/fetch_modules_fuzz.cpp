// The user's config.jsonc is outside input to the modules writer. The bytes choose a layout and
// either an existing modules array built from entries of every sort (the user's own rows with
// comments, rows of earlier runs, odd spacing, CRLF, trailing commas) or, with the first bit
// set, a whole configuration text. Whatever the file, the result parses, a second run over it
// changes nothing, and the group rows of a built array are there exactly once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/generate_modules.hpp"
#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/json/json.hpp"

namespace ff = zarnwick::adapters::fastfetch;
namespace ds = zarnwick::design::sysinfo;
namespace dm = zarnwick::design::model;

namespace {

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  std::uint8_t next() { return pos < size ? data[pos++] : 0; }
  std::size_t pick(std::size_t n) { return n ? next() % n : 0; }
  bool bit() { return next() & 1; }
  std::string_view rest() {
    pos = std::min(pos, size);
    std::string_view out(reinterpret_cast<const char*>(data) + pos, size - pos);
    pos = size;
    return out;
  }
};

const std::vector<std::string> kModules = {"cpu",  "gpu",     "memory",  "break",  "os",     "kernel",
                                           "disk", "disk:/home", "gpudriver", "osage", "localip", "custom",
                                           "Break", "physicaldisk", "separator", "title", "battery", "CPU"};
const std::vector<std::string> kTitles = {"", "A", "Hardware", " Net ", "HardwareUebersichtNetzwerkSystem1", "Ü"};
const std::vector<std::string> kColours = {"", "blue", "#ff0000", "  ", "38;5;75"};

std::string fake_hex(Bytes& b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) out += kDigits[b.pick(16)];
  return out;
}

// One existing entry as written by a user or an earlier run.
std::string existing_entry(Bytes& b, std::size_t& serial) {
  const auto style = static_cast<ds::GroupBoxStyle>(b.pick(ds::kGroupBoxStyleCount));
  const std::string title = kTitles[b.pick(kTitles.size())];
  const std::string colour = kColours[b.pick(kColours.size())];
  auto row = [&](const std::string& format) {
    return "{\"type\": \"custom\", \"format\": " + zarnwick::platform::json::write_compact(format) + "}";
  };
  switch (b.pick(12)) {
    case 0:
      return "\"" + kModules[b.pick(kModules.size())] + "\"";
    case 1:
      return "{\"type\": \"" + kModules[b.pick(kModules.size())] + "\", \"key\": \"k\"}";
    case 2:
      return "{\"type\": \"cpu\", \"format\": \"{1}\"}";
    case 3:
      // Each row of the user's is different: rows alike have one fingerprint, so which of them
      // the design's kept rows stand for, and so where the others stay, can change between runs.
      return row("mine " + std::to_string(b.next()) + "." + std::to_string(++serial));
    case 4:
      return row(ff::wrap_in_color(colour, ff::frame_top_line(style, zarnwick::lib::trim_unicode(title) == title
                                                                         ? title
                                                                         : std::string(), b.bit())));
    case 5:
      return row(ff::wrap_in_color(colour, ff::frame_bottom_line(style, b.bit())));
    case 6:  // only the connected styles' connectors are recognised; another is a row of the user's, alike
      return row(ff::wrap_in_color(colour, ff::frame_connector_line(ff::is_connected_style(style)
                                                                        ? style
                                                                        : ds::GroupBoxStyle::ConnectedHeavy)));
    case 7:
      return title.empty() || zarnwick::lib::trim_unicode(title) != title
                 ? "\"break\""
                 : row(ff::wrap_in_color(colour, "── " + title + " ──") + "{#}{#}");
    case 8:
      return "{\"type\": \"disk\", \"folders\": \"/home\"}";
    case 9:
      return "{\"type\": \"gpu\", \"format\": \"{driver}\" /* d */}";
    case 10:
      return "{\"type\": \"memory\", \"percent\": {\"type\": " + std::to_string(b.pick(8)) + "}, \"temp\": true}";
    default:
      return "\"break\"";
  }
}

std::string built_config(Bytes& b) {
  const bool crlf = b.bit(), trailing = b.bit();
  const std::string nl = crlf ? "\r\n" : "\n";
  const std::string indent = b.bit() ? "\t" : "    ";
  std::string text = "{" + nl + "  // head" + nl + "  \"logo\": \"x\"," + nl + "  \"modules\": [" + nl;
  const std::size_t n = b.pick(14);
  std::size_t serial = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string entry = existing_entry(b, serial);
    switch (b.pick(4)) {
      case 0:
        text += indent + "// above " + std::to_string(i) + nl;
        break;
      case 1:
        text += indent + "/* block */ ";
        break;
      default:
        break;
    }
    if (!text.ends_with(' ')) text += indent;
    text += entry;
    if (i + 1 < n || trailing) text += ",";
    if (b.bit()) text += " // beside";
    text += nl;
  }
  text += "  ]" + nl + "}" + nl;
  return text;
}

ds::FetchLayout layout_from(Bytes& b, const zarnwick::platform::jsonc::Node* existing) {
  ds::FetchLayout layout;
  layout.group_box = static_cast<ds::GroupBoxStyle>(b.pick(ds::kGroupBoxStyleCount));
  layout.modules_policy = b.pick(8) == 0 ? dm::MergePolicy::Preserve : dm::MergePolicy::Replace;
  layout.tree_prefixes = b.bit();
  layout.align_values = b.bit();
  layout.align_gap = b.next() % 16;
  layout.show_temps = b.bit();
  layout.show_all_ips = b.bit();
  for (std::size_t i = b.pick(5); i > 0; --i) layout.group_titles.push_back(kTitles[b.pick(kTitles.size())]);
  for (std::size_t i = b.pick(5); i > 0; --i) layout.group_colors.push_back(kColours[b.pick(kColours.size())]);
  for (std::size_t i = b.pick(12); i > 0; --i) {
    ds::FetchItem item = ds::new_fetch_item(kModules[b.pick(kModules.size())]);
    const std::uint8_t f = b.next();
    item.enabled = (f & 7) != 0;
    if (f & 8) item.label = std::vector<std::string>{"", "OS", "├ Net", "Disk"}[b.pick(4)];
    if (f & 16) item.key_color = dm::NativeColor{"red"};
    if (f & 32) item.bar = static_cast<ds::BarMode>(b.pick(4));
    if (f & 64) {
      item.keep_native = true;
      const std::size_t size = existing && existing->is_array() ? existing->size() : 0;
      // The fingerprint of the entry the item was read from, of one that is gone, or none.
      switch (b.pick(4)) {
        case 0:
          break;
        case 1:
          item.fingerprint = fake_hex(b);
          break;
        default:
          // The import keeps the entries the design cannot express: objects, never the plain
          // names its own items write. Entries alike cannot be told apart by a fingerprint.
          if (size) {
            const std::size_t j = b.pick(size);
            const std::string fp = ff::fetch_fingerprint(*existing, j);
            bool alike = false;
            for (std::size_t other = 0; other < size; ++other)
              alike = alike || (other != j && ff::fetch_fingerprint(*existing, other) == fp);
            if (existing->element(j)->is_object() && !alike) {
              item.fingerprint = fp;
              if (b.bit()) item.origin = static_cast<std::uint32_t>(j);
            }
          }
      }
    }
    if (f & 128) item.origin = static_cast<std::uint32_t>(b.pick(16));
    // A design holds custom rows only as the user's own, kept as they are.
    if (item.module == "custom") item.keep_native = true;
    // The import keeps only entries it cannot express; a break, in any spelling, it always can.
    if (item.module == "break" || item.module == "Break") item.keep_native = false;
    layout.items.push_back(std::move(item));
  }
  return layout;
}

struct Outcome {
  std::string text;
  std::vector<ff::GenerationNote> notes;
};

Outcome run(std::string_view text, const ds::FetchLayout& layout) {
  auto doc = ff::parse_fetch_config_root(text);
  if (!doc) std::abort();
  Outcome out;
  if (!ff::write_modules_array(*doc->root(), layout, out.notes)) std::abort();
  out.text = doc->print();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes b{data, size};
  const bool raw = b.bit();
  std::string text;
  Bytes layout_bytes = b;
  if (raw) {
    b.pos += 24;  // the layout's bytes
    text = zarnwick::lib::lossy_utf8(b.rest());
  } else {
    text = built_config(b);
    layout_bytes = b;
  }
  auto parsed = ff::parse_fetch_config_root(text);
  if (!parsed) {
    if (!raw) std::abort();
    return 0;
  }
  const ds::FetchLayout layout = layout_from(layout_bytes, parsed->root()->get("modules"));

  const Outcome first = run(text, layout);
  auto reparsed = ff::parse_fetch_config_root(first.text);
  if (!reparsed) std::abort();
  const Outcome second = run(first.text, layout);
  if (second.text != first.text) std::abort();

  auto* existing = parsed->root()->get("modules");
  if (existing && existing->is_array() && layout.modules_policy == dm::MergePolicy::Preserve) {
    if (first.text != text) std::abort();
    return 0;
  }
  if (!raw) {
    // The group rows are exactly those the entries call for: the run's own rows (rows of the
    // user's in the same shapes stay) taken out, a connector back to the break it replaced, and
    // drawn again, the array comes out the same.
    auto doc = ff::parse_fetch_config_root(first.text);
    auto* array = doc->root()->get("modules");
    if (!array || !array->is_array()) std::abort();
    const std::vector<bool> ours = ff::layout_group_rows(*array, layout);
    for (std::size_t i = array->size(); i-- > 0;) {
      if (!ours[i]) continue;
      const auto kind = ff::classify_generated_entry(*array->element(i), i ? array->element(i - 1) : nullptr);
      if (kind == ff::GeneratedRowKind::connector_line) array->replace(i, zarnwick::platform::json::Json("break"));
      else if (kind != ff::GeneratedRowKind::not_generated) array->erase(i);
    }
    ff::write_group_rows(*array, layout);
    if (zarnwick::platform::jsonc::parse_value(doc->print()).value() !=
        zarnwick::platform::jsonc::parse_value(first.text).value())
      std::abort();
  }
  return 0;
}
