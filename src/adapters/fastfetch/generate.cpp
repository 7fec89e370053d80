/*
 * Edits single properties of a JSONC tree and works out the logo part of a fetch layout. The edit
 * functions compare the decoded value first and write only on a difference, which is what lets a
 * repeated run leave the text alone. For the logo, resolve_fetch_logo carries the design's choice
 * into the layout, and build_logo_color_text later turns the lines and colours into the literal
 * text with its colour slots. Colours travel as ColorRef, become text through fetch_color_text,
 * and are packed into one integer only while a gradient is mixed.
 */
#include "adapters/fastfetch/generate.hpp"

#include <charconv>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/logos.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

// Reads the number's own text as a whole integer, so no digit is lost through a double. A missing
// key, another kind of value, an overflow or a spelling such as 5.0 gives nothing: there
// from_chars stops after the 5 and the end check fails. set_integer then writes its number anew.
std::optional<std::int64_t> as_i64(const jsonc::Node* value) {
  if (!value) return std::nullopt;
  auto text = value->number_text();
  if (!text) return std::nullopt;
  std::string_view t = *text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  std::int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

// A key that is present with null counts as taken, not as missing, and gives nullptr too.
jsonc::Node* object_at_key(jsonc::Node& object, std::string_view key) {
  jsonc::Node* value = object.get(key);
  if (!value) return object.append(key, jsonc::Json::object());
  return value->is_object() ? value : nullptr;
}

void set_or_remove_string(jsonc::Node& object, std::string_view key, std::optional<std::string_view> text) {
  if (!text) {
    object.remove(key);
    return;
  }
  // A missing key or a value that is no string reads as an empty optional, which equals no text,
  // so both go on to be written.
  if (jsonc_as_string(object.get(key)) == *text) return;
  object.set(key, jsonc::Json(std::string(*text)));
}

void set_or_remove_number(jsonc::Node& object, std::string_view key, std::optional<std::uint64_t> number) {
  if (!number) {
    object.remove(key);
    return;
  }
  if (jsonc_as_u64(object.get(key)) == *number) return;
  object.set(key, jsonc::Json(*number));
}

void set_integer(jsonc::Node& object, std::string_view key, std::int64_t number) {
  if (as_i64(object.get(key)) == number) return;
  object.set(key, jsonc::Json(number));
}

void set_flag(jsonc::Node& object, std::string_view key, bool value) {
  const jsonc::Node* current = object.get(key);
  // Only a real true counts; a missing key or a value of another kind gives an empty optional or
  // no node and compares as not true.
  bool is_true = current && current->bool_value() == true;
  if (value) {
    if (!is_true) object.set(key, jsonc::Json(true));
  } else if (is_true) {
    object.remove(key);
  }
}

// With the path display, size, ndigits the chain holds the root, display and size, so chain[i] is
// the object reached through path[i - 1]. If ndigits was the last entry of size, size goes out of
// display, and display out of the root if that emptied it as well.
bool remove_key_path(jsonc::Node& root, std::span<const std::string_view> path) {
  if (path.empty()) return false;
  std::vector<jsonc::Node*> chain{&root};
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    jsonc::Node* next = jsonc_as_object(chain.back()->get(path[i]));
    if (!next) return false;
    chain.push_back(next);
  }
  // Returning here when the last key is missing also keeps parents that were empty beforehand.
  if (!chain.back()->remove(path.back())) return false;
  // Runs from the deepest parent upwards, because a parent can only become empty once its child is
  // gone, and stops at the first one that still holds something.
  for (std::size_t i = chain.size() - 1; i > 0 && chain[i]->size() == 0; --i) chain[i - 1]->remove(path[i - 1]);
  return true;
}

bool remove_key_path(jsonc::Node& root, std::initializer_list<std::string_view> path) {
  return remove_key_path(root, std::span<const std::string_view>(path.begin(), path.size()));
}

namespace {

using design::model::ColorRef;
using design::model::ColorRgb;

// Red goes into the lowest byte: r 0x12, g 0x34, b 0x56 packs to 0x563412. packed_hex must take
// the bytes apart in the same order.
std::uint32_t pack_rgb(const ColorRgb& c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b) << 16;
}

std::string packed_hex(std::uint32_t packed) {
  return design::model::format_hex(ColorRgb{static_cast<std::uint8_t>(packed & 0xFF),
                                            static_cast<std::uint8_t>(packed >> 8 & 0xFF),
                                            static_cast<std::uint8_t>(packed >> 16 & 0xFF)});
}

std::optional<ColorRef> as_ref(const std::optional<ColorRgb>& c) {
  if (!c) return std::nullopt;
  return ColorRef(*c);
}

// A single "$" in the art would be read as the start of a colour switch, so "a$1" becomes "a$$1".
std::string doubled_dollars(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    out += c;
    if (c == '$') out += '$';
  }
  return out;
}

// Lines joined by line feeds, each after "$" and its colour index when indices are given.
std::string coloured_text(const std::vector<std::string>& lines, const std::vector<std::size_t>& indices) {
  // Indices are either empty or one per line. Lines "ab" and "c$" with indices 1 and 2 give
  // "$1ab", a line feed, then "$2c$$"; the switches are added outside the doubling so that they
  // stay single.
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    if (!indices.empty()) out += fmt::format("${}", indices[i]);
    out += doubled_dollars(lines[i]);
  }
  return out;
}

// Half of the surplus information lines goes above the logo: 21 lines beside a logo of 8 give (21
// - 8) / 2 = 6. A logo as tall as the information or taller gets 0, which also keeps the unsigned
// subtraction from wrapping, and 16 is the upper limit. The optional returned is always filled.
std::optional<design::sysinfo::LogoPadding> centred_padding(std::size_t info, std::size_t height) {
  const std::size_t pad = info > height ? (info - height) / 2 : 0;
  return design::sysinfo::LogoPadding{0, 3, static_cast<std::uint8_t>(std::min<std::size_t>(pad, 16))};
}

}  // namespace

std::optional<logo_gen::RenderedTextLogo> resolve_fetch_logo(design::sysinfo::FetchLayout& layout,
                                                             const design::logo::LogoModel& logo) {
  using design::logo::LogoMode;
  // Cleared before the Off check, so a colour left from an earlier choice does not survive any
  // mode. The rest of the layout is untouched when the mode is Off.
  layout.logo_color.reset();
  if (logo.mode == LogoMode::Off) return std::nullopt;
  std::optional<logo_gen::RenderedTextLogo> rendered;
  auto centre = [&](std::size_t height) {
    if (!logo.manual_align) layout.logo_padding = centred_padding(logo_gen::count_fetch_info_lines(layout.items), height);
  };
  switch (logo.mode) {
    case LogoMode::Off:
      break;
    case LogoMode::Distro:
      // One colour for the whole logo applies only when there are no colours per line.
      if (logo.line_colors.empty()) layout.logo_color = as_ref(logo.color_override);
      if (logo.distro) {
        layout.logo = design::sysinfo::FetchLogoBuiltin{*logo.distro};
        if (!logo.manual_align) {
          // Without a known height there is nothing to centre against, and the padding already in
          // the layout stays.
          if (auto height = builtin_logo_height(fastfetch_context().runner(), *logo.distro)) {
            const auto padding = centred_padding(logo_gen::count_fetch_info_lines(layout.items), *height);
            // A built-in logo that needs no rows above it gets no padding at all, whereas the
            // centring of drawn logos stores its result even with a top of 0.
            if (padding->top > 0) layout.logo_padding = padding;
            else layout.logo_padding.reset();
          }
        }
      }
      break;
    case LogoMode::Generated:
      rendered = logo_gen::render_text_logo(logo.text.value_or(""),
                                            logo.style.value_or(design::logo::LogoStyle::Soft), logo.size);
      // A rendering without lines leaves the layout's logo as it was, but is still returned to the
      // caller.
      if (!rendered->lines.empty()) {
        layout.logo = design::sysinfo::FetchLogoCustom{rendered->lines, as_ref(logo.color_override),
                                                       as_ref(logo.gradient_to), {}};
        centre(rendered->lines.size());
      }
      break;
    case LogoMode::Custom:
      if (!logo.custom_art.empty()) {
        std::vector<ColorRef> line_colors;
        // Colours that do not match the art line for line are dropped here, since
        // build_logo_color_text refuses such a list; the art then falls back to the single colour
        // or gradient.
        if (logo.line_colors.size() == logo.custom_art.size())
          for (const auto& c : logo.line_colors) line_colors.emplace_back(c);
        layout.logo = design::sysinfo::FetchLogoCustom{logo.custom_art, as_ref(logo.color_override),
                                                       as_ref(logo.gradient_to), std::move(line_colors)};
        centre(logo.custom_art.size());
      }
      break;
  }
  // Manual alignment without a padding of its own keeps whatever the layout already had.
  if (logo.manual_align && logo.padding) layout.logo_padding = logo.padding;
  if (logo.position) layout.logo_position = logo.position;
  return rendered;
}

// Colours per line win over the single colour, and a gradient needs that single colour as its
// start. With neither, indices stays empty and the text carries no switches.
lib::Result<FetchLogoSettings> build_logo_color_text(const std::vector<std::string>& lines,
                                                     const std::optional<ColorRef>& color,
                                                     const std::optional<ColorRef>& gradient_to,
                                                     const std::vector<ColorRef>& line_colors) {
  FetchLogoSettings out;
  out.data = true;
  std::vector<std::size_t> indices;
  if (!line_colors.empty()) {
    if (line_colors.size() != lines.size())
      return std::unexpected(lib::AppError::invalid_input(lib::lang_text(
          "ein eigenes Logo braucht genau eine Farbe pro Zeile", "a custom logo needs exactly one color per line")));
    // Slots are shared by colour text: red, blue, red gives the indices 1, 2, 1 and just two
    // slots. A tenth different colour is refused because the slots run from 1 to 9.
    std::vector<std::string> distinct;
    for (const auto& c : line_colors) {
      auto text = fetch_color_text(c);
      if (!text) return std::unexpected(text.error());
      auto at = std::find(distinct.begin(), distinct.end(), *text);
      if (at == distinct.end()) {
        if (distinct.size() == 9)
          return std::unexpected(lib::AppError::invalid_input(
              lib::lang_text("ein eigenes Logo hat höchstens neun verschiedene Farben",
                             "a custom logo has at most nine different colors")));
        distinct.push_back(*text);
        at = distinct.end() - 1;
      }
      indices.push_back(static_cast<std::size_t>(at - distinct.begin()) + 1);
    }
    for (std::size_t i = 0; i < distinct.size(); ++i) out.colors.emplace_back(std::to_string(i + 1), distinct[i]);
  } else if (color) {
    auto text = fetch_color_text(*color);
    if (!text) return std::unexpected(text.error());
    const auto* from = std::get_if<ColorRgb>(&*color);
    const auto* to = gradient_to ? std::get_if<ColorRgb>(&*gradient_to) : nullptr;
    // Both ends must be RGB, as a native colour text has no channels to mix; otherwise the start
    // colour fills the whole logo. At least two lines also keep n - 1 from being zero in the
    // division below.
    if (from && to && lines.size() >= 2) {
      const std::size_t n = std::min<std::size_t>(lines.size(), 9);
      for (std::size_t u = 0; u < n; ++u)
        out.colors.emplace_back(std::to_string(u + 1),
                                packed_hex(mix_rgb(pack_rgb(*from), pack_rgb(*to),
                                                   static_cast<double>(u) / static_cast<double>(n - 1))));
      for (std::size_t i = 0; i < lines.size(); ++i) indices.push_back(i * n / lines.size() + 1);
    } else {
      out.colors.emplace_back("1", std::move(*text));
      indices.assign(lines.size(), 1);
    }
  }
  out.source = coloured_text(lines, indices);
  return out;
}

lib::Result<std::string> fetch_color_text(const ColorRef& color) {
  if (const auto* rgb = std::get_if<ColorRgb>(&color)) return design::model::format_hex(*rgb);
  if (const auto* native = std::get_if<design::model::NativeColor>(&color)) return native->text;
  return std::unexpected(lib::AppError::invalid_input("palette roles must be resolved to colors before generating"));
}

std::uint32_t mix_rgb(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double ca = static_cast<double>(a >> shift & 0xFF), cb = static_cast<double>(b >> shift & 0xFF);
    // Mixing 0 and 255 at t = 0.5 gives 127.5, rounded to 128.
    double v = std::round(ca + (cb - ca) * t);
    // Written as a negated comparison because every comparison with NaN is false; converting NaN
    // to an integer below would be undefined.
    if (!(v >= 0)) v = 0;  // also NaN
    if (v > 255) v = 255;
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace zarnwick::adapters::fastfetch
