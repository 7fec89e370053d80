/*
 * Builds whole design documents for tests, one with fixed hand-picked values and one drawn at
 * random from the caller's engine. Both start from an empty design and then fill in its global
 * sections, terminal assignments, fallbacks and unknown extra keys. The random one draws through a
 * small helper that refers to the caller's engine, so each value moves the same sequence forward
 * and successive designs differ. The order of the draws therefore decides the result: adding,
 * removing or reordering one changes everything drawn after it for a given seed.
 */
#include "design_fixtures.hpp"

#include <map>
#include <string>
#include <vector>

namespace zarnwick::design::fixtures {

using document::DesignModel;
using document::FallbackPolicy;
using document::Json;
using document::TerminalAssignment;
using namespace model;

document::DesignModel full_design() {
  DesignModel d = document::new_empty_design("full", "Voll \"ganz\" \xC3\xBC\t\x01");
  // The backslash must be escaped in JSON, while the slash and DEL may stand as they are.
  d.description = "every section / \\ \x7F";
  // A reference, so the assignments below land in `d`. With a copy they would be lost.
  auto& g = d.global;
  g.palette.name = "Night";
  g.palette.roles[PaletteRole::Background] = {1, 2, 3};
  g.palette.roles[PaletteRole::Ansi15BrightWhite] = {250, 251, 252};
  // The generated palette carries its own role map, separate from palette.roles, so the two hold
  // different entries here.
  g.palette.generated = GeneratedPalette{"matugen", "dark", "/home/u/w.png", {{PaletteRole::Accent, {9, 9, 9}}}};
  g.font = FontModel{"Fira Code", 11.5f, {"Noto", "Symbols"}, "Fira Bold", "Fira Italic", 120, -2};
  g.cursor = CursorModel{CursorShape::Beam, true, ColorRgb{4, 5, 6}, false};
  g.prompt.preset = "pastel";
  g.prompt.modules = {"directory", "git_branch"};
  g.prompt.transient = true;
  // An optional that holds false differs from an unset one. Code that tests the value instead of
  // its presence would drop this setting; animate_logo and hide_decorations below are the same
  // case.
  g.prompt.add_newline = false;
  StarshipLayout layout;
  LayoutItem dir;
  dir.module = "directory";
  dir.symbol = "\xEE\x82\xB0";
  dir.fg = ColorValue(PaletteRole::Foreground);
  dir.bg = ColorValue(ColorRgb{10, 20, 30});
  dir.bold = true;
  dir.show = SegmentShow::Always;
  dir.min_seconds = 3;
  // Two lines, the first with one item and the second empty. The empty line is still a line and
  // must not vanish.
  layout.lines = {{dir}, {}};
  layout.separator = PromptSeparator::Rounded;
  layout.padding = 2;
  layout.success_symbol = ">";
  layout.format_policy = MergePolicy::Replace;
  layout.short_dir = true;
  // This stores a copy, so changes to the local `layout` after this point would not reach the
  // design.
  g.prompt.layout = layout;

  g.fastfetch.logo = "arch";
  g.fastfetch.logo_color = "#aabbcc";
  g.fastfetch.modules = {"os", "kernel"};
  g.fastfetch.run_at_start = true;
  sysinfo::FetchLayout fl;
  sysinfo::FetchItem cpu = sysinfo::new_fetch_item("cpu");
  cpu.label = "Prozessor";
  cpu.icon = "\xEF\x8B\x9B";
  // The two colours use different alternatives of ColorRef, a palette role and a native code. The
  // custom logo below adds the RGB form.
  cpu.key_color = ColorRef(PaletteRole::Accent);
  cpu.value_color = ColorRef(NativeColor{"38;5;12"});
  cpu.bar = sysinfo::BarMode::BarAndNumber;
  sysinfo::FetchItem kept = sysinfo::new_fetch_item("custom");
  kept.keep_native = true;
  kept.enabled = false;
  kept.origin = 4;
  // Computed rather than written as a literal, so the fixture stays valid if the fingerprint
  // method changes.
  kept.fingerprint = sysinfo::fetch_fingerprint_text("{\"type\":\"custom\"}");
  // Copies the items in display order, so `cpu` and `kept` must be complete by now. The other two
  // keep what new_fetch_item gives them.
  fl.items = {cpu, sysinfo::new_fetch_item("break"), kept, sysinfo::new_fetch_item("disk:/home")};
  fl.logo = sysinfo::FetchLogoCustom{{"/\\", "\\/"}, ColorRef(ColorRgb{1, 1, 1}), ColorRef(PaletteRole::Git),
                                     {ColorRef(PaletteRole::Error), ColorRef(NativeColor{"red"})}};
  fl.logo_position = sysinfo::LogoSide::Left;
  fl.logo_padding = sysinfo::LogoPadding{1, 2, 3};
  fl.logo_color = ColorRef(PaletteRole::Foreground);
  fl.separator = " \xE2\x86\x92 ";
  fl.default_bar = sysinfo::BarMode::Bar;
  fl.bar_style = sysinfo::BarStyle{"\xE2\x96\x88", "\xE2\x96\x91", 12, "[", "]", "green", "gray", "white"};
  fl.tree_prefixes = true;
  fl.group_box = sysinfo::GroupBoxStyle::Shadow3d;
  fl.group_titles = {"System", "Hardware"};
  fl.group_colors = {"#112233", "blue"};
  fl.modules_policy = MergePolicy::Replace;
  fl.align_values = true;
  fl.align_gap = 2;
  fl.show_temps = true;
  fl.bar_traffic_light = true;
  fl.logo_preserve_aspect_ratio = true;
  // Zero is a set value here, not an absent one.
  fl.logo_padding_bottom = 0;
  fl.key_language = "de";
  fl.size_binary_prefix = "iec";
  fl.size_ndigits = 1;
  fl.space_before_unit = "always";
  fl.trailing_zeros = "never";
  fl.disk_health = true;
  fl.show_empty_ram_slots = true;
  fl.show_all_ips = true;
  fl.logo_spin = true;
  fl.logo_spin_speed = 4;
  // A negative value, so the sign of this signed field is exercised.
  fl.logo_spin_tilt = -30;
  // Both options named here also hold a value above, Left and "never", so the design carries a
  // value and a cleared mark for the same option.
  fl.cleared = {sysinfo::ClearedFetchOption::LogoPosition, sysinfo::ClearedFetchOption::TrailingZeros};
  g.fastfetch.layout = fl;

  g.logo.text = "ZW";
  g.logo.style = logo::LogoStyle::Emblem;
  g.logo.color_override = ColorRgb{7, 8, 9};
  g.logo.mode = logo::LogoMode::Custom;
  g.logo.size = logo::LogoSize::Large;
  // One char32_t code point that lies outside ASCII and takes three bytes in UTF-8, so it cannot
  // be handled as a single char.
  g.logo.ascii_char = U'\u2588';
  // The leading blank in the second row is part of the picture and must survive.
  g.logo.custom_art = {"##", " #"};
  g.logo.line_colors = {{1, 2, 3}, {4, 5, 6}};
  g.logo.distro = "debian";
  g.logo.gradient_to = ColorRgb{255, 0, 128};
  g.logo.position = sysinfo::LogoSide::Top;
  g.logo.padding = sysinfo::LogoPadding{0, 5, 1};
  g.logo.manual_align = true;

  g.animation.animation_type = logo::AnimationType::CustomFrames;
  // 0.1 has no exact binary form. Widened to double, this float is about 0.10000000149, so number
  // text made from the double differs from text made from the float.
  g.animation.speed = 0.1f;
  g.animation.repetitions = 3;
  g.animation.animate_logo = false;
  g.animation.transition = logo::AnimationTransition::Hold;
  g.animation.show_sysinfo = true;
  g.animation.play_at_start = true;
  // Frames of different heights, two lines and one.
  g.animation.custom_frames = {{"a", "b"}, {"c"}};
  g.animation.frame_delay_ms = 80;

  g.effects.kitty_shader = "crt";
  g.transparency = TransparencyModel{0.85f, true};
  // One entry is half filled, one is full and `git` stays unset, which covers three degrees of
  // presence.
  SituationStyles situations;
  situations.root = SituationWindowStyle{"#300000", std::nullopt};
  situations.ssh = SituationWindowStyle{"#000030", "#ffffff"};
  g.situation_styles = situations;
  g.background_image = BackgroundImageModel{"/home/u/bg.png", ImageFit::Tile, 0.4f, ImageAnchor::BottomRight,
                                            false, false, ImageMirror::Both};
  g.hide_decorations = false;
  // The keys already stand in sorted order at both levels, because readers keep unknown objects
  // sorted. The values include a nested null and an integer next to a fraction, which have to stay
  // distinct.
  g.extra["future_section"] = Json::parse(R"({"a": {"b": true, "y": null}, "z": [1, 2.5, "x"]})");

  TerminalAssignment kitty;
  kitty.terminal_id = "kitty";
  kitty.overrides.palette = SemanticColorPalette{"K", {{PaletteRole::Cursor, {3, 3, 3}}}, std::nullopt};
  // The section is present although most of its members are not, which differs from having no font
  // override at all.
  kitty.overrides.font = FontModel{"Mono", 13.0f, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  kitty.overrides.cursor = CursorModel{CursorShape::Underline, std::nullopt, std::nullopt, true};
  kitty.overrides.transparency = TransparencyModel{1.0f, std::nullopt};
  kitty.overrides.effects = EffectModel{"glow"};
  kitty.overrides.padding = WindowPadding{12, 8};
  // An assignment without overrides, holding only its id and one unknown key.
  TerminalAssignment foot;
  foot.terminal_id = "foot";
  foot.extra["note"] = "x";
  d.terminal_assignments = {kitty, foot};
  d.capability_fallbacks = {FallbackPolicy::WarnAndSkip, FallbackPolicy::Skip, FallbackPolicy::Skip,
                            FallbackPolicy::WarnAndSkip};
  // These two keys are inserted against alphabetical order.
  d.extra["v2_target_terminal"] = "kitty";
  d.extra["v2_a"] = 1;
  return d;
}

namespace {

// Draws random parts of a design. It holds a reference to the engine, since a copy would leave the
// caller's engine where it was and make the next design repeat this one.
struct Random {
  std::mt19937_64& rng;

  // Returns 0 to n - 1, so n must be at least 1: for 0 the upper bound wraps round to the largest
  // size_t. The standard does not fix the distribution's algorithm, so one seed can give other
  // values with another standard library.
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
  bool coin() { return below(2) == 1; }

  // Joins zero to seven pieces, so the result may be empty. Each piece is a complete character or
  // more, which keeps the text valid UTF-8 however the pieces are combined.
  std::string text() {
    // Quotes, backslashes, controls, DEL, multi-byte and four-byte characters.
    static const std::vector<std::string> pieces = {"a", "Z", " ", "\"", "\\", "/", "\n", "\t", "\x01", "\x1F",
                                                    "\x7F", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "{}", "0"};
    std::string out;
    const std::size_t n = below(8);
    for (std::size_t i = 0; i < n; ++i) out += pieces[below(pieces.size())];
    return out;
  }
  // The argument is evaluated before the coin is tossed, so a value uses up engine output even
  // when the result is nullopt.
  template <class T>
  std::optional<T> maybe(T v) {
    return coin() ? std::optional<T>(std::move(v)) : std::nullopt;
  }
  std::optional<std::string> maybe_text() { return maybe(text()); }
  std::vector<std::string> texts() {
    std::vector<std::string> out(below(4));
    for (auto& s : out) s = text();
    return out;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(below(256)); }
  // Mixes whole numbers from 0 to 99, fractions of one, values up to a million either way and
  // widely spread magnitudes. NaN and infinity cannot come out, and JSON has no number for them.
  float f32() {
    switch (below(4)) {
      case 0: return static_cast<float>(below(100));
      case 1: return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
      case 2: return std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
      // The exponent runs from -100 to 99, so 1.5 with a draw of 0 gives 1.5 * 2^-100, about
      // 1.2e-30, well inside the normal float range. The cast to int comes before the subtraction
      // because 0 - 100 would wrap in size_t.
      default: return std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(rng), static_cast<int>(below(200)) - 100);
    }
  }
  ColorRgb rgb() { return {u8(), u8(), u8()}; }
  PaletteRole role() { return static_cast<PaletteRole>(below(kPaletteRoleCount)); }
  ColorRef color_ref() {
    switch (below(3)) {
      case 0: return role();
      case 1: return rgb();
      default: return NativeColor{text()};
    }
  }
  ColorValue color_value() { return coin() ? ColorValue(role()) : ColorValue(rgb()); }
  template <class E>
  E pick() {
    // Relies on the enumerators running from 0 without gaps and on the name table having one entry
    // for each. role() makes the same assumption about kPaletteRoleCount.
    return static_cast<E>(below(EnumNames<E>::names.size()));
  }
  RoleMap roles() {
    RoleMap out;
    // Up to five draws, but a role drawn twice overwrites its colour, so the map can end up
    // smaller.
    for (std::size_t i = below(6); i > 0; --i) out[role()] = rgb();
    return out;
  }
  SemanticColorPalette palette() {
    SemanticColorPalette p{text(), roles(), std::nullopt};
    if (coin()) p.generated = GeneratedPalette{text(), text(), text(), roles()};
    return p;
  }
  FontModel font() {
    // In the last member the subtraction is unsigned and wraps for draws under 128, and the
    // narrowing cast brings it back: a draw of 5 becomes -123. The results cover -128 to 127.
    return FontModel{maybe_text(), maybe(f32()), texts(), maybe_text(), maybe_text(),
                     maybe(static_cast<std::uint16_t>(below(65536))), maybe(static_cast<std::int8_t>(below(256) - 128))};
  }
  CursorModel cursor() { return CursorModel{maybe(pick<CursorShape>()), maybe(coin()), maybe(rgb()), maybe(coin())}; }
  TransparencyModel transparency() { return TransparencyModel{maybe(f32()), maybe(coin())}; }

  sysinfo::FetchItem item() {
    sysinfo::FetchItem i = sysinfo::new_fetch_item(text());
    i.enabled = coin();
    i.label = maybe_text();
    i.icon = maybe_text();
    i.key_color = maybe(color_ref());
    i.value_color = maybe(color_ref());
    i.bar = maybe(pick<sysinfo::BarMode>());
    i.keep_native = coin();
    // The cast keeps the low 32 bits of the engine's output, so the whole range of the type can
    // occur.
    i.origin = maybe(static_cast<std::uint32_t>(rng()));
    i.fingerprint = maybe(sysinfo::fetch_fingerprint_text(text()));
    return i;
  }
  sysinfo::FetchLogo fetch_logo() {
    // The bound must match the number of branches. With a larger one the extra draws would all
    // fall to the default, and with a smaller one some kinds would never appear.
    switch (below(6)) {
      case 0: return sysinfo::FetchLogoKeep{};
      case 1: return sysinfo::FetchLogoNone{};
      case 2: return sysinfo::FetchLogoBuiltin{text()};
      case 3: {
        sysinfo::FetchLogoCustom c{texts(), maybe(color_ref()), maybe(color_ref()), {}};
        for (std::size_t k = below(3); k > 0; --k) c.line_colors.push_back(color_ref());
        return c;
      }
      case 4: return sysinfo::FetchLogoImage{text(), maybe(u8()), maybe_text()};
      default:
        // Both signed values cover -32768 to 32767 through the same wrap and narrowing as in
        // font(): a draw of 0 gives -32768.
        return sysinfo::FetchLogoSpin{maybe(u8()), maybe(static_cast<std::int16_t>(below(65536) - 32768)),
                                      maybe(static_cast<std::int16_t>(below(65536) - 32768))};
    }
  }
  sysinfo::FetchLayout fetch_layout() {
    sysinfo::FetchLayout l;
    for (std::size_t k = below(4); k > 0; --k) l.items.push_back(item());
    l.logo = fetch_logo();
    l.logo_position = maybe(pick<sysinfo::LogoSide>());
    if (coin()) l.logo_padding = sysinfo::LogoPadding{u8(), u8(), u8()};
    l.logo_color = maybe(color_ref());
    l.separator = maybe_text();
    l.default_bar = maybe(pick<sysinfo::BarMode>());
    // Always assigned, with each member present or absent on its own, so a style with nothing set
    // can occur too.
    l.bar_style = sysinfo::BarStyle{maybe_text(), maybe_text(), maybe(u8()), maybe_text(),
                                    maybe_text(), maybe_text(), maybe_text(), maybe_text()};
    l.tree_prefixes = coin();
    l.group_box = pick<sysinfo::GroupBoxStyle>();
    l.group_titles = texts();
    l.group_colors = texts();
    l.modules_policy = pick<MergePolicy>();
    l.align_values = coin();
    // A plain number rather than an optional, so the coin makes zero come up about half the time
    // instead of once in 256.
    l.align_gap = coin() ? u8() : 0;
    l.show_temps = coin();
    l.bar_traffic_light = coin();
    l.logo_preserve_aspect_ratio = coin();
    l.logo_padding_bottom = maybe(u8());
    l.key_language = maybe_text();
    l.size_binary_prefix = maybe_text();
    l.size_ndigits = maybe(u8());
    l.space_before_unit = maybe_text();
    l.trailing_zeros = maybe_text();
    l.disk_health = coin();
    l.show_empty_ram_slots = coin();
    l.show_all_ips = coin();
    l.logo_spin = coin();
    l.logo_spin_speed = maybe(u8());
    l.logo_spin_tilt = maybe(static_cast<std::int16_t>(below(65536) - 32768));
    // The same option can be drawn twice, so the list may hold duplicates.
    for (std::size_t k = below(3); k > 0; --k) l.cleared.push_back(pick<sysinfo::ClearedFetchOption>());
    return l;
  }
  Json extra_value(int depth) {
    // Arrays and objects are cases 5 and 6, which a bound of 5 leaves out. Depths 0 to 2 may nest
    // and depth 3 holds only scalars, so the recursion ends.
    switch (below(depth > 2 ? 5 : 7)) {
      case 0: return nullptr;
      case 1: return coin();
      // The shift leaves 52 bits, so the result lies between -2^50 and 3 * 2^50 - 1. That covers
      // both signs and stays below 2^53, where a double still holds each integer exactly.
      case 2: return static_cast<std::int64_t>(rng() >> 12) - (std::int64_t{1} << 50);
      case 3: return std::uniform_real_distribution<double>(-1e9, 1e9)(rng);
      case 4: return text();
      case 5: {
        Json a = Json::array();
        for (std::size_t k = below(3); k > 0; --k) a.push_back(extra_value(depth + 1));
        return a;
      }
      default: {
        // Readers keep unknown objects sorted by key; build them that way.
        std::map<std::string, Json> members;
        // The "k" keeps the key non-empty when text() is empty. A key drawn twice leaves a single
        // member.
        for (std::size_t k = below(3); k > 0; --k) members["k" + text()] = extra_value(depth + 1);
        Json o = Json::object();
        for (auto& [key, value] : members) o[key] = std::move(value);
        return o;
      }
    }
  }
  // Adds up to two unknown keys, each made of the prefix and random text. The caller must pick a
  // prefix that no declared member of that object starts with, or an extra could take a real
  // member's place.
  void extras(document::ExtraMap& into, std::string_view avoid_prefix) {
    for (std::size_t k = below(3); k > 0; --k) into[std::string(avoid_prefix) + text()] = extra_value(0);
  }
};

}  // namespace

// Draws a design section by section, leaving optional parts out about half the time. The engine is
// advanced in place, so calling again with it gives a new design.
document::DesignModel random_design(std::mt19937_64& rng) {
  Random r{rng};
  // C++ does not fix the order in which these two arguments are evaluated, so compilers may swap
  // the two texts for the same seed.
  DesignModel d = document::new_empty_design(r.text(), r.text());
  d.schema_version = static_cast<std::uint32_t>(r.below(3));
  d.description = r.maybe_text();
  auto& g = d.global;
  g.palette = r.palette();
  g.font = r.font();
  g.cursor = r.cursor();
  g.prompt.prompt_type = r.pick<PromptType>();
  g.prompt.preset = r.maybe_text();
  g.prompt.modules = r.texts();
  // Gives three states: unset half the time, otherwise true or false with equal chance.
  g.prompt.transient = r.maybe(r.coin());
  g.prompt.add_newline = r.maybe(r.coin());
  if (r.coin()) {
    StarshipLayout l;
    // Up to two lines of up to two items each, so a layout without lines and a line without items
    // both occur.
    for (std::size_t k = r.below(3); k > 0; --k) {
      std::vector<LayoutItem> line;
      for (std::size_t m = r.below(3); m > 0; --m) {
        LayoutItem it;
        it.module = r.text();
        it.enabled = r.coin();
        it.symbol = r.maybe_text();
        it.fg = r.maybe(r.color_value());
        it.bg = r.maybe(r.color_value());
        it.bold = r.coin();
        it.keep_native = r.coin();
        it.show = r.maybe(r.pick<SegmentShow>());
        it.min_seconds = r.maybe(static_cast<std::uint32_t>(rng()));
        line.push_back(it);
      }
      l.lines.push_back(line);
    }
    l.separator = r.pick<PromptSeparator>();
    l.padding = r.u8();
    l.success_symbol = r.maybe_text();
    l.error_symbol = r.maybe_text();
    l.format_policy = r.pick<MergePolicy>();
    l.short_dir = r.coin();
    l.right_prompt = r.maybe_text();
    g.prompt.layout = l;
  }
  g.fastfetch.logo = r.maybe_text();
  g.fastfetch.logo_color = r.maybe_text();
  g.fastfetch.modules = r.texts();
  if (r.coin()) g.fastfetch.layout = r.fetch_layout();
  g.fastfetch.run_at_start = r.coin();

  auto& lg = g.logo;
  lg.text = r.maybe_text();
  lg.style = r.maybe(r.pick<logo::LogoStyle>());
  lg.color_override = r.maybe(r.rgb());
  lg.mode = r.pick<logo::LogoMode>();
  lg.size = r.pick<logo::LogoSize>();
  // The first range is 0x20 to 0x7E, the printable ASCII characters, and the second is 0x2580 to
  // 0x259F, the Unicode block elements. Control characters and DEL stay out.
  lg.ascii_char = r.maybe(static_cast<char32_t>(r.coin() ? 0x20 + r.below(0x5F) : 0x2580 + r.below(0x20)));
  lg.custom_art = r.texts();
  for (std::size_t k = r.below(3); k > 0; --k) lg.line_colors.push_back(r.rgb());
  lg.distro = r.maybe_text();
  lg.gradient_to = r.maybe(r.rgb());
  lg.position = r.maybe(r.pick<sysinfo::LogoSide>());
  if (r.coin()) lg.padding = sysinfo::LogoPadding{r.u8(), r.u8(), r.u8()};
  lg.manual_align = r.coin();

  auto& an = g.animation;
  an.animation_type = r.pick<logo::AnimationType>();
  an.speed = r.maybe(r.f32());
  an.repetitions = r.maybe(static_cast<std::uint32_t>(rng()));
  an.animate_logo = r.maybe(r.coin());
  an.transition = r.pick<logo::AnimationTransition>();
  an.show_sysinfo = r.coin();
  an.play_at_start = r.coin();
  for (std::size_t k = r.below(3); k > 0; --k) an.custom_frames.push_back(r.texts());
  an.frame_delay_ms = r.maybe(static_cast<std::uint32_t>(rng()));

  g.effects.kitty_shader = r.maybe_text();
  g.transparency = r.transparency();
  // The coins are independent, so the section can be present with none of its entries set.
  if (r.coin()) {
    SituationStyles s;
    if (r.coin()) s.root = SituationWindowStyle{r.maybe_text(), r.maybe_text()};
    if (r.coin()) s.git = SituationWindowStyle{r.maybe_text(), r.maybe_text()};
    g.situation_styles = s;
  }
  if (r.coin())
    g.background_image = BackgroundImageModel{r.maybe_text(), r.pick<ImageFit>(), r.f32(), r.pick<ImageAnchor>(),
                                              r.coin(), r.coin(), r.pick<ImageMirror>()};
  g.hide_decorations = r.maybe(r.coin());
  // Unknown keys get a prefix no declared member has, so they never shadow one.
  r.extras(g.extra, "x_");
  for (std::size_t k = r.below(3); k > 0; --k) {
    TerminalAssignment a;
    // The id is random text, so it can be empty or match that of another assignment.
    a.terminal_id = r.text();
    // Each override has its own coin, so an assignment may carry none of them or several together.
    if (r.coin()) a.overrides.palette = r.palette();
    if (r.coin()) a.overrides.font = r.font();
    if (r.coin()) a.overrides.cursor = r.cursor();
    if (r.coin()) a.overrides.transparency = r.transparency();
    if (r.coin()) a.overrides.effects = EffectModel{r.maybe_text()};
    if (r.coin()) a.overrides.padding = WindowPadding{static_cast<std::uint16_t>(r.below(65536)),
                                                      static_cast<std::uint16_t>(r.below(65536))};
    r.extras(a.extra, "x_");
    d.terminal_assignments.push_back(a);
  }
  d.capability_fallbacks = {r.pick<FallbackPolicy>(), r.pick<FallbackPolicy>(), r.pick<FallbackPolicy>(),
                            r.pick<FallbackPolicy>()};
  // The top level uses the "v2_" prefix, as the extra keys in full_design do, while the global
  // section and the assignments use "x_".
  r.extras(d.extra, "v2_");
  return d;
}

}  // namespace zarnwick::design::fixtures
