// The pictures of the start-up animation: six kinds computed from the logo, and custom frames.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/import.hpp"
#include "adapters/fastfetch/logos.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "animation/animation.hpp"
#include "design/validation/issue.hpp"
#include "foundation/ansi.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::animation {

namespace {

namespace ff = adapters::fastfetch;
namespace sysinfo = design::sysinfo;
using design::logo::AnimationTransition;
using design::logo::AnimationType;
using design::logo::LogoMode;
using design::model::PaletteRole;

using Result = std::variant<AnimationFrames, AnimationNotice>;

AnimationNotice invalid(AnimationError e) { return AnimationInvalid{std::move(e)}; }

// Saturating, with NaN as 0, so no value reaches an undefined conversion.
std::uint32_t saturate_u32(double v) {
  // Written as a negated comparison because every comparison with NaN is false; `v <= 0` would let
  // NaN through to the cast.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}
std::size_t saturate_size(double v) {
  if (!(v > 0)) return 0;
  // The limit is 2^64 - 2048, the largest double below 2^64. The maximum of size_t itself has no
  // exact double and would round up to 2^64, which the cast cannot take.
  if (v >= 18446744073709549568.0) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

// round(60 / speed) in 32-bit floating point, halves away from zero.
std::uint32_t frame_ms_for_speed(float speed) { return saturate_u32(std::round(60.0f / speed)); }

// Code points of a line; a byte that is not UTF-8 counts as U+FFFD.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  // A code point takes at least one byte, so the byte count is an upper bound and the vector does
  // not grow in the loop.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // On success decode_utf8_at has to move pos on itself; only the failing branch steps it here,
    // by one byte, so the loop still ends on broken text.
    if (auto cp = lib::decode_utf8_at(text, pos)) {
      out.push_back(*cp);
    } else {
      out.push_back(U'\uFFFD');
      ++pos;
    }
  }
  return out;
}

// Reverses code_points, except that a byte replaced there comes back as an encoded U+FFFD and not
// as the original byte.
std::string utf8(const std::vector<char32_t>& cps) {
  std::string out;
  out.reserve(cps.size());
  // A logo is mostly ASCII, written here without a call per character.
  for (char32_t cp : cps) {
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else lib::append_utf8(out, cp);
  }
  return out;
}

// Red goes into the lowest byte: {0x10, 0x20, 0x30} becomes 0x302010. unpacked must keep the same
// order, or blend would swap channels.
std::uint32_t packed(ColorRgb c) { return c.r | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16); }
ColorRgb unpacked(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8 & 0xFF),
          static_cast<std::uint8_t>(v >> 16 & 0xFF)};
}
// From `from` towards `to` at the fraction t.
ColorRgb blend(ColorRgb from, ColorRgb to, double t) { return unpacked(ff::mix_rgb(packed(from), packed(to), t)); }

// A reference that holds something other than an RGB value gives no colour, the same as a missing
// one, so the caller sees only usable RGB or nothing.
std::optional<ColorRgb> rgb_of(const std::optional<design::model::ColorRef>& ref) {
  if (!ref) return std::nullopt;
  if (const auto* rgb = std::get_if<ColorRgb>(&*ref)) return *rgb;
  return std::nullopt;
}

bool blank(std::string_view line) { return lib::trim_unicode(line).empty(); }

FrameLine blank_line(std::size_t width) { return {FrameSpan{std::string(width, ' '), std::nullopt}}; }

// The logo as the computed kinds see it.
struct LogoSource {
  std::vector<std::string> lines;
  // Without a colour the finished picture carries none, while the kinds that blend fall back to
  // the palette's foreground.
  std::optional<ColorRgb> color;
  // Has an effect only when `color` is set and the logo has more than one line.
  std::optional<ColorRgb> gradient_to;
};

// Steps 4 and 5 of the generation: the logo's lines and colours, or the notice.
std::variant<LogoSource, AnimationNotice> logo_source(const DesignModel& design, sysinfo::FetchLayout& layout,
                                                      const std::vector<FeatureSupport>& capabilities) {
  const auto& logo = design.global.logo;
  if (logo.mode == LogoMode::Off) return LogoNotAnimatable{};
  if (logo.mode == LogoMode::Generated && !has_capability(capabilities, "logo.ascii_generator"))
    return CapabilityMissing{"logo.ascii_generator"};
  // The layout is the caller's own copy and is changed in place; from here on layout.logo, not the
  // design, decides which logo is drawn.
  ff::resolve_fetch_logo(layout, logo);
  // If no distribution logo is detected, the layout stays at "keep", matches neither branch below
  // and ends as LogoNotAnimatable.
  if (logo.mode == LogoMode::Distro && sysinfo::is_keep(layout.logo)) {
    if (auto name = ff::detect_distro_logo(ff::fastfetch_context()).logo) layout.logo = sysinfo::FetchLogoBuiltin{*name};
  }
  if (const auto* builtin = std::get_if<sysinfo::FetchLogoBuiltin>(&layout.logo)) {
    // A built-in logo is drawn only in Distro mode; any other mode that resolves to one gives the
    // notice.
    if (logo.mode != LogoMode::Distro) return LogoNotAnimatable{};
    auto program = system::process::find_executable("fastfetch");
    if (!program) return LogoNotAnimatable{};
    auto lines = ff::render_builtin_logo(ff::FastfetchRunner{*program, std::chrono::seconds(10)}, builtin->name);
    if (!lines || lines->empty()) return LogoNotAnimatable{};
    const auto& palette = design.global.palette;
    // The override wins over the palette's accent, so a built-in logo has a colour in either case.
    // Its gradient comes from the design, whereas a custom logo takes both from the layout.
    return LogoSource{std::move(*lines),
                      logo.color_override ? logo.color_override
                                          : std::optional(workbench::draft::resolve_palette_role(palette, PaletteRole::Accent)),
                      logo.gradient_to};
  }
  if (const auto* custom = std::get_if<sysinfo::FetchLogoCustom>(&layout.logo))
    return LogoSource{custom->lines, rgb_of(custom->color), rgb_of(custom->gradient_to)};
  return LogoNotAnimatable{};
}

// Holds the logo measured in code points. Once generate_animation_frames has filled it, `lines`
// and `colors` have the same length and each line has exactly `width` characters; loop_pictures
// indexes both without checks and relies on that.
struct Canvas {
  std::size_t left = 0;
  std::size_t top = 0;
  std::size_t width = 0;  // W, without the padding
  std::vector<std::vector<char32_t>> lines;  // padded to W
  std::vector<std::optional<ColorRgb>> colors;

  // top blank lines, then per logo line the padding span and one text span.
  AnimationFrame picture(const std::vector<std::string>& texts, const std::vector<std::optional<ColorRgb>>& cs) const {
    // texts and cs need one entry per logo line. With left 2, top 1 and width 10, the picture
    // starts with one line of 12 spaces, then each logo line is 2 spaces plus 10 characters. All
    // pictures get the same height, which the player needs because it reads and moves back over a
    // fixed number of lines.
    AnimationFrame frame;
    frame.lines.reserve(top + texts.size());
    for (std::size_t i = 0; i < top; ++i) frame.lines.push_back(blank_line(left + width));
    for (std::size_t j = 0; j < texts.size(); ++j) {
      FrameLine line;
      line.reserve(2);
      if (left > 0) line.push_back(FrameSpan{std::string(left, ' '), std::nullopt});
      line.push_back(FrameSpan{texts[j], cs[j]});
      frame.lines.push_back(std::move(line));
    }
    return frame;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(utf8(l));
    return out;
  }
};

std::vector<AnimationFrame> loop_pictures(AnimationType kind, const Canvas& c, ColorRgb foreground,
                                          ColorRgb background) {
  const std::size_t n = c.lines.size();
  const std::size_t w = c.width;
  std::vector<ColorRgb> definite;
  // A blend needs two real colours, so a line without one is treated as foreground here. Pictures
  // made by `masked` keep the missing colour.
  for (const auto& col : c.colors) definite.push_back(col.value_or(foreground));
  const auto texts = c.texts();
  // The text stays and only the colour moves: fraction 0 gives the background, so the line
  // vanishes, and 1 gives the line's own colour.
  auto scaled = [&](auto&& fraction_of_line) {
    std::vector<std::optional<ColorRgb>> cs;
    for (std::size_t j = 0; j < n; ++j) cs.emplace_back(blend(background, definite[j], fraction_of_line(j)));
    return c.picture(texts, cs);
  };
  // Each line shows the characters for which `shown(j, i)` holds, spaces elsewhere.
  auto masked = [&](auto&& shown) {
    // Hidden characters become spaces instead of being dropped, so the new text covers whatever
    // the previous picture left in that column.
    std::vector<std::string> out;
    for (std::size_t j = 0; j < n; ++j) {
      std::vector<char32_t> line(w, U' ');
      for (std::size_t i = 0; i < w; ++i)
        if (shown(j, i)) line[i] = c.lines[j][i];
      out.push_back(utf8(line));
    }
    return c.picture(out, c.colors);
  };
  std::vector<AnimationFrame> pictures;
  constexpr double two_pi = 2.0 * std::numbers::pi;
  switch (kind) {
    case AnimationType::Waves:
      for (int k = 0; k < 16; ++k)
        pictures.push_back(scaled([&](std::size_t j) {
          // k * 0.0625 is k/16, so the 16 pictures cover one full period and the last leads back
          // into the first without a jump when the loop repeats. j/n spreads one wave over the
          // height of the logo.
          const double phase = static_cast<double>(j) / static_cast<double>(std::max<std::size_t>(n, 1)) - k * 0.0625;
          // Maps the sine from -1..1 to 0.35..1, so no line fades out completely: phase 0 gives
          // 0.675, phase 0.25 gives 1 and phase 0.75 gives 0.35.
          return ((std::sin(two_pi * phase) + 1.0) * 0.5) * 0.65 + 0.35;
        }));
      break;
    case AnimationType::Reveal: {
      const std::size_t s = std::min<std::size_t>(std::max<std::size_t>(w, 2), 24);
      // Stops before k = s because that picture would be the whole logo, which is already stored
      // as the first frame.
      for (std::size_t k = 1; k < s; ++k) {
        // Multiplying before dividing spreads the columns evenly. For w = 30, s is 24: k = 1 shows
        // 30/24 = 1 column and k = 23 shows 690/24 = 28. For w = 1 the only picture is empty.
        const std::size_t visible = k * w / s;
        pictures.push_back(masked([&](std::size_t, std::size_t i) { return i < visible; }));
      }
      break;
    }
    case AnimationType::Slide: {
      const std::size_t s = std::min<std::size_t>(std::max<std::size_t>(w, 2), 20);
      for (std::size_t k = 1; k < s; ++k) {
        // Cubic easing: the logo moves fast at first and slows down towards its place. With w = 40
        // and s = 20 the offset o is 34 at k = 1, 5 at k = 10 and 0 at k = 19; an offset of 0 is
        // the finished picture, which the caller removes.
        const double rest = 1.0 - static_cast<double>(k) / static_cast<double>(s);
        const double e = 1.0 - rest * rest * rest;
        const std::size_t o = std::min(std::max<std::size_t>(w, 1) - 1,
                                       saturate_size(std::round((1.0 - e) * static_cast<double>(w))));
        std::vector<std::string> out;
        for (const auto& line : c.lines) {
          // Cuts the first o characters, so the right end of the logo comes in at the left edge
          // and moves right. The inner min keeps the iterator inside the line.
          std::vector<char32_t> shifted(line.begin() + static_cast<std::ptrdiff_t>(std::min(o, line.size())), line.end());
          shifted.resize(w, U' ');
          out.push_back(utf8(shifted));
        }
        pictures.push_back(c.picture(out, c.colors));
      }
      break;
    }
    case AnimationType::Fade:
      // Runs from 0.1 to 0.9; full colour is left to the finished picture.
      for (int k = 1; k <= 9; ++k) pictures.push_back(scaled([&](std::size_t) { return k / 10.0; }));
      break;
    case AnimationType::Typewriter: {
      std::size_t count = 0;
      for (const auto& line : c.lines) count += static_cast<std::size_t>(std::ranges::count_if(line, [](char32_t cp) {
        return cp != U' ';
      }));
      // Rounds count/60 up, which keeps the loop at 59 pictures or fewer. 150 characters give a
      // step of 3 and the 49 pictures p = 3, 6 to 147; 60 characters give a step of 1 and 59
      // pictures.
      const std::size_t step = std::max<std::size_t>((count + 59) / 60, 1);
      for (std::size_t p = step; p < count; p += step) {
        // `seen` runs on across the lines, so the logo fills in reading order. Spaces use up none
        // of the p characters and cause no pause.
        std::size_t seen = 0;
        std::vector<std::string> out;
        for (const auto& line : c.lines) {
          std::vector<char32_t> typed(w, U' ');
          for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] != U' ' && seen < p) {
              typed[i] = line[i];
              ++seen;
            }
          out.push_back(utf8(typed));
        }
        pictures.push_back(c.picture(out, c.colors));
      }
      break;
    }
    case AnimationType::Pulse:
      // Twelfths of a cosine period without k = 0, where the brightness is 1 as in the finished
      // picture. It falls to 0.3 at k = 6 and rises again.
      for (int k = 1; k <= 11; ++k)
        pictures.push_back(scaled([&](std::size_t) {
          return ((std::cos(two_pi * k / 12.0) + 1.0) * 0.5) * 0.7 + 0.3;
        }));
      break;
    case AnimationType::None:
    case AnimationType::CustomFrames:
      break;
  }
  return pictures;
}

std::uint32_t hold_of(const design::logo::AnimationModel& a) {
  return a.transition == AnimationTransition::Hold ? 500u : 0u;
}

// Builds the result from the user's own pictures: parse each line, find the common size, pad
// everything to it, then put the finished picture in front. Unlike the computed kinds, it clamps
// timing values that are out of range instead of refusing them.
Result custom_frames(const DesignModel& design) {
  const auto& a = design.global.animation;
  const auto& logo = design.global.logo;
  if (a.custom_frames.empty()) return LogoNotAnimatable{};
  if (a.custom_frames.size() > kMaxLoopFrames) return invalid(TooManyFrames{a.custom_frames.size()});
  std::vector<std::vector<std::pair<FrameLine, std::size_t>>> parsed;  // line spans and width
  std::size_t h = 0, w = 0;
  for (const auto& frame : a.custom_frames) {
    auto& out = parsed.emplace_back();
    for (const auto& text : frame) {
      FrameLine spans;
      std::size_t width = 0;
      // One entry of the frame is one picture line: the runs of all lines the parser returns are
      // joined into the same span list.
      for (const auto& ansi_line : foundation::parse_ansi_runs(text, 1024, 1024))
        for (const auto& run : ansi_line) {
          if (run.text.empty()) continue;
          std::optional<ColorRgb> color;
          if (run.fg.kind == foundation::AnsiColor::Kind::Rgb) color = run.fg.rgb;
          else if (run.fg.kind == foundation::AnsiColor::Kind::Indexed) color = foundation::ansi_index_rgb(run.fg.index);
          // Counts the text of the runs only, so colour sequences do not add to the width.
          width += code_points(run.text).size();
          spans.push_back(FrameSpan{run.text, color});
        }
      w = std::max(w, width);
      out.emplace_back(std::move(spans), width);
    }
    h = std::max(h, out.size());
  }
  // Custom art, if there is some, becomes the finished picture and takes part in the common size;
  // otherwise the first custom frame serves as both the finished picture and the first of the
  // loop.
  const bool art = logo.mode == LogoMode::Custom && !logo.custom_art.empty();
  if (art) {
    h = std::max(h, logo.custom_art.size());
    for (const auto& line : logo.custom_art) w = std::max(w, code_points(line).size());
  }
  if (h == 0 || w == 0) return LogoNotAnimatable{};
  if (h > kMaxHeight || w > kMaxWidth) return invalid(TooLarge{w, h});
  // Takes the lines by value because the spans are moved out of them. A line of width 7 in a
  // picture of width 10 gets a span of 3 spaces, and missing lines are added at the bottom.
  auto fitted = [&](std::vector<std::pair<FrameLine, std::size_t>> lines) {
    AnimationFrame frame;
    for (auto& [spans, width] : lines) {
      if (width < w) spans.push_back(FrameSpan{std::string(w - width, ' '), std::nullopt});
      frame.lines.push_back(std::move(spans));
    }
    while (frame.lines.size() < h) frame.lines.push_back(blank_line(w));
    return frame;
  };
  AnimationFrames out;
  if (art) {
    std::vector<std::pair<FrameLine, std::size_t>> lines;
    for (std::size_t i = 0; i < logo.custom_art.size(); ++i) {
      // Lines past the end of line_colors use the override: with three lines and two colours, the
      // third line gets color_override, which may be empty.
      std::optional<ColorRgb> color = i < logo.line_colors.size() ? std::optional(logo.line_colors[i]) : logo.color_override;
      lines.emplace_back(FrameLine{FrameSpan{logo.custom_art[i], color}}, code_points(logo.custom_art[i]).size());
    }
    out.frames.push_back(fitted(std::move(lines)));
  } else {
    // Has to copy: the loop below moves out of every parsed frame, including this one.
    out.frames.push_back(fitted(parsed.front()));
  }
  for (auto& frame : parsed) out.frames.push_back(fitted(std::move(frame)));
  std::uint32_t frame_ms = 60;
  // An explicit delay wins over the speed, and 60 ms applies when neither is set.
  if (a.frame_delay_ms) frame_ms = *a.frame_delay_ms;
  else if (a.speed) frame_ms = frame_ms_for_speed(*a.speed);
  // The speed is not checked on this path, so the clamp also catches odd values: a speed of 0
  // gives infinity, which saturates and ends as 1000 ms.
  out.frame_ms = std::clamp<std::uint32_t>(frame_ms, kMinFrameMs, 1000);
  out.repetitions = std::clamp<std::uint32_t>(a.repetitions.value_or(1), 1, kMaxRepetitions);
  out.hold_ms = hold_of(a);
  out.width = w;
  out.height = h;
  const auto ms = playing_time_ms(out.frames.size() - 1, out.frame_ms, out.repetitions, out.hold_ms);
  if (ms > kMaxPlayMs) return invalid(TooLong{ms});
  return out;
}

// A broken or unreadable configuration only loses the padding.
std::optional<sysinfo::LogoPadding> user_logo_padding(const std::optional<std::string>& config) {
  if (!config) return std::nullopt;
  auto imported = ff::import_fetch_config(*config);
  if (!imported) return std::nullopt;
  return imported->layout.logo_padding;
}

}  // namespace

// Gives loop_frames * frame_ms * repetitions + hold_ms, for example 16 * 60 * 2 + 500 = 2420.
// Capping after each step keeps both factors within 32 bits, so the 64-bit product cannot wrap and
// a huge input still compares as too long.
std::uint32_t playing_time_ms(std::size_t loop_frames, std::uint32_t frame_ms, std::uint32_t repetitions,
                              std::uint32_t hold_ms) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t product = std::min<std::uint64_t>(loop_frames, max);
  product = std::min(product * frame_ms, max);
  product = std::min(product * repetitions, max);
  return static_cast<std::uint32_t>(std::min(product + hold_ms, max));
}

std::optional<std::string> read_user_fetch_config() {
  // The file alone: where fastfetch is installed does not matter here.
  const auto path = ff::fastfetch_config_file(lib::user_config_dir());
  if (!path) return std::nullopt;
  auto text = ff::read_fetch_config_optional(*path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
    const DesignModel& design, const std::vector<FeatureSupport>& capabilities) {
  return generate_animation_frames(design, capabilities, read_user_fetch_config());
}

// Produces the finished picture as frames[0], followed by the loop. Checks run from the general to
// the specific, and the first that fails decides the notice; the logo is resolved before speed and
// repetitions are checked.
std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
    const DesignModel& design, const std::vector<FeatureSupport>& capabilities,
    const std::optional<std::string>& user_fetch_config) {
  const auto& a = design.global.animation;
  // An unset animate_logo counts as on.
  if (a.animation_type == AnimationType::None || !a.animate_logo.value_or(true)) return AnimationDisabled{};
  if (!has_capability(capabilities, "animation.startup")) return CapabilityMissing{"animation.startup"};
  if (a.animation_type == AnimationType::CustomFrames) return custom_frames(design);

  // A copy, because logo_source writes the resolved logo into it.
  sysinfo::FetchLayout layout = design.global.fastfetch.layout.value_or(sysinfo::FetchLayout{});
  auto source = logo_source(design, layout, capabilities);
  if (auto* notice = std::get_if<AnimationNotice>(&source)) return std::move(*notice);
  auto& logo = std::get<LogoSource>(source);
  // Padding set in the design wins, then the user's own configuration, then none.
  const sysinfo::LogoPadding padding = layout.logo_padding
                                           ? *layout.logo_padding
                                           : user_logo_padding(user_fetch_config).value_or(sysinfo::LogoPadding{0, 0, 0});

  const float speed = a.speed.value_or(1.0f);
  const std::uint32_t repetitions = a.repetitions.value_or(1);
  // The isfinite test is needed for NaN, for which both range comparisons are false.
  if (!std::isfinite(speed) || speed < 0.1f || speed > 10.0f)
    return invalid(InvalidParameters{lib::lang_text("die Geschwindigkeit muss zwischen 0,1 und 10,0 liegen",
                                                    "speed must be between 0.1 and 10.0")});
  if (repetitions < 1 || repetitions > kMaxRepetitions)
    return invalid(InvalidParameters{design::validation::localized(
        "die Wiederholungen müssen zwischen 1 und {} liegen", "repetitions must be between 1 and {}", kMaxRepetitions)});
  // Also true for a logo without lines. Past this point there is at least one line with a visible
  // character, so height and width are at least 1.
  if (std::ranges::all_of(logo.lines, [](const std::string& l) { return blank(l); })) return LogoNotAnimatable{};

  Canvas canvas;
  canvas.left = padding.left;
  canvas.top = padding.top;
  for (const auto& line : logo.lines) {
    canvas.lines.push_back(code_points(line));
    canvas.width = std::max(canvas.width, canvas.lines.back().size());
  }
  const std::size_t h = canvas.lines.size();
  if (canvas.left + canvas.width > kMaxWidth || canvas.top + h > kMaxHeight)
    return invalid(TooLarge{canvas.left + canvas.width, canvas.top + h});

  for (std::size_t i = 0; i < h; ++i) {
    if (!logo.color) {
      canvas.colors.emplace_back();
    } else if (logo.gradient_to && h > 1) {
      // At most nine colour steps. With h = 18, i * 9 / 18 gives each pair of lines one step, from
      // t = 0 to t = 8/8; with h = 4 the lines get 0, 1/3, 2/3 and 1. The h > 1 test above keeps m
      // - 1 from being 0.
      const std::size_t m = std::min<std::size_t>(h, 9);
      const double t = static_cast<double>(i * m / h) / static_cast<double>(m - 1);
      canvas.colors.emplace_back(blend(*logo.color, *logo.gradient_to, t));
    } else {
      canvas.colors.push_back(logo.color);
    }
  }
  // Has to wait until the widest line is known; since width is that maximum, this only pads and
  // cuts nothing.
  for (auto& line : canvas.lines) line.resize(canvas.width, U' ');

  AnimationFrames out;
  out.frames.push_back(canvas.picture(canvas.texts(), canvas.colors));
  const auto& palette = design.global.palette;
  auto loops = loop_pictures(a.animation_type, canvas, workbench::draft::resolve_palette_role(palette, PaletteRole::Foreground),
                             workbench::draft::resolve_palette_role(palette, PaletteRole::Background));
  // Only neighbours are compared, so equal pictures further apart stay, such as the falling and
  // rising halves of a pulse. Every picture lasts equally long, so a dropped duplicate shortens
  // the loop.
  loops.erase(std::unique(loops.begin(), loops.end()), loops.end());
  std::erase(loops, out.frames.front());
  // Happens for instance when a logo with a single visible character is typed: no picture lies
  // between nothing and the finished logo.
  if (loops.empty()) return LogoNotAnimatable{};
  if (loops.size() > kMaxLoopFrames) return invalid(TooManyFrames{loops.size()});
  for (auto& l : loops) out.frames.push_back(std::move(l));

  // Only a lower limit is needed: the slowest permitted speed, 0.1, gives 600 ms.
  out.frame_ms = std::max(frame_ms_for_speed(speed), kMinFrameMs);
  out.repetitions = repetitions;
  out.hold_ms = hold_of(a);
  out.width = canvas.left + canvas.width;
  out.height = canvas.top + h;
  // The finished picture is not part of the loop, hence the - 1; its time is hold_ms.
  const auto ms = playing_time_ms(out.frames.size() - 1, out.frame_ms, out.repetitions, out.hold_ms);
  if (ms > kMaxPlayMs) return invalid(TooLong{ms});
  return out;
}

}  // namespace zarnwick::animation
