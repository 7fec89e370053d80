/*
 * Turns a fetch layout into the text of fastfetch's configuration by editing the parsed tree of
 * the existing file. generate_fetch_outputs takes the request apart and calls
 * render_fetch_config_text, which removes cleared options, writes the module rows, then the logo,
 * display and traffic light sections, and prints the tree. The rows come first because the
 * document may be parsed again after them, which would throw away other edits. Logo values are
 * worked out by fetch_logo_settings before write_logo_object puts them in. A key holding an
 * unexpected kind of value is left alone and reported as a note.
 */
#include "adapters/fastfetch/generate_config.hpp"

#include <algorithm>
#include <array>

#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "adapters/paths.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::adapters::fastfetch {

using design::sysinfo::BarMode;
using design::sysinfo::ClearedFetchOption;
using design::sysinfo::FetchLayout;
using jsonc::Json;

namespace {

using Kind = GenerationNote::Kind;

void skipped(std::vector<GenerationNote>& notes, std::string path) {
  notes.push_back({Kind::key_skipped, std::move(path)});
}

// The object under key, or nothing with the key_skipped note for `path`.
jsonc::Node* object_or_note(jsonc::Node& parent, std::string_view key, std::string path,
                            std::vector<GenerationNote>& notes) {
  // A missing key is created as an empty object here, so callers first check that they have
  // something to put into it.
  jsonc::Node* object = object_at_key(parent, key);
  if (!object) skipped(notes, std::move(path));
  return object;
}

// An absent text matches no word.
bool equals_ascii_case(const std::optional<std::string>& text, std::string_view word) {
  return text && equals_ignoring_ascii_case(*text, word);
}

// ---- cleared options ---------------------------------------------------------------------

// True when it took anything out.
bool remove_cleared(jsonc::Node& root, const FetchLayout& layout) {
  bool removed = false;
  // Gathers the outcome over all paths; one removal is enough to tell the caller that the tree no
  // longer prints as the file.
  auto drop = [&](std::initializer_list<std::string_view> path) {
    if (remove_key_path(root, path)) removed = true;
  };
  // An option listed as cleared is taken out only while the layout sets no value for it. If it
  // does, the section writers further on replace the value in place.
  for (ClearedFetchOption option : layout.cleared) {
    switch (option) {
      case ClearedFetchOption::Logo:
        if (!design::sysinfo::is_keep(layout.logo)) break;
        // In the object form just the keys that make up the logo go, so position,
        // preserveAspectRatio and keys unknown here stay. The object itself disappears once its
        // last key is dropped.
        if (jsonc_as_object(root.get("logo"))) {
          for (std::string_view key : {"source", "type", "color", "spin", "width", "height", "padding"})
            drop({"logo", key});
        } else {
          // The short form, such as a plain string, is the logo as a whole and goes in one piece.
          if (root.remove("logo")) removed = true;
        }
        break;
      case ClearedFetchOption::LogoPosition:
        if (!layout.logo_position) drop({"logo", "position"});
        break;
      case ClearedFetchOption::KeyLanguage:
        if (!layout.key_language) drop({"display", "key", "language"});
        break;
      case ClearedFetchOption::SizeBinaryPrefix:
        if (!layout.size_binary_prefix) drop({"display", "size", "binaryPrefix"});
        break;
      case ClearedFetchOption::SizeNdigits:
        if (!layout.size_ndigits) drop({"display", "size", "ndigits"});
        break;
      case ClearedFetchOption::SpaceBeforeUnit:
        if (!layout.space_before_unit) drop({"display", "size", "spaceBeforeUnit"});
        break;
      case ClearedFetchOption::TrailingZeros:
        if (!layout.trailing_zeros) drop({"display", "fraction", "trailingZeros"});
        break;
    }
  }
  return removed;
}

// ---- display section ---------------------------------------------------------------------

std::optional<std::string> title_color(const FetchLayout& layout) {
  // The first title row that is enabled and not kept native decides; a later one is not looked at
  // even if this one has no colour. A colour that cannot be put into text, such as a palette role,
  // counts as no colour here instead of failing the run.
  auto title = std::find_if(layout.items.begin(), layout.items.end(), [](const design::sysinfo::FetchItem& item) {
    return item.module == "title" && item.enabled && !item.keep_native;
  });
  if (title == layout.items.end() || !title->value_color) return std::nullopt;
  auto text = fetch_color_text(*title->value_color);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Asks whether a field is set, not what it holds: a border set to an empty text counts.
bool any_bar_style(const design::sysinfo::BarStyle& s) {
  return s.elapsed || s.total || s.width || s.border_left || s.border_right || s.color_elapsed || s.color_total ||
         s.color_border;
}

// The view points into the optional's own string, which must outlive it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Unlike set_or_remove_string, an absent text leaves the user's value in place.
void set_if(jsonc::Node& object, std::string_view key, const std::optional<std::string>& text) {
  if (text) set_or_remove_string(object, key, *text);
}

// Only a colour the design could have read is the design's to remove; anything else (null
// lets fastfetch pick its own) stays the user's.
void remove_modelled_color(jsonc::Node& color, std::string_view key) {
  const auto text = jsonc_as_string(color.get(key));
  if (text && design::validation::is_native_fetch_color(*text)) color.remove(key);
}

// Changes only those parts of the bar that the style sets, with the colours as the exception: they
// are treated as one group. Runs only when at least one style field is set, which write_display
// checks.
void write_bar(jsonc::Node& display, const design::sysinfo::BarStyle& s, std::vector<GenerationNote>& notes) {
  jsonc::Node* bar = object_or_note(display, "bar", "display.bar", notes);
  if (!bar) return;
  // Checked before opening the object, so that a style without these fields adds no empty "char"
  // to the file.
  if (s.elapsed || s.total) {
    if (jsonc::Node* chars = object_or_note(*bar, "char", "display.bar.char", notes)) {
      set_if(*chars, "elapsed", s.elapsed);
      set_if(*chars, "total", s.total);
    }
  }
  if (s.border_left || s.border_right) {
    if (jsonc::Node* border = object_or_note(*bar, "border", "display.bar.border", notes)) {
      set_if(*border, "left", s.border_left);
      set_if(*border, "right", s.border_right);
    }
  }
  const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 3> colors = {
      {{"elapsed", &s.color_elapsed}, {"total", &s.color_total}, {"border", &s.color_border}}};
  // With one colour set, the other two are the design's as well: setting only elapsed removes an
  // old total or border colour that the design could have written, so the bar does not mix two
  // designs.
  if (s.color_elapsed || s.color_total || s.color_border) {
    if (jsonc::Node* color = object_or_note(*bar, "color", "display.bar.color", notes))
      for (const auto& [key, value] : colors) {
        if (*value) set_or_remove_string(*color, key, **value);
        else remove_modelled_color(*color, key);
      }
  } else if (jsonc::Node* color = jsonc_as_object(bar->get("color"))) {
    // The size before tells an object emptied here, which is removed, from one the user had left
    // empty, which stays.
    const std::size_t before = color->size();
    for (const auto& [key, value] : colors) remove_modelled_color(*color, key);
    if (before > 0 && color->size() == 0) bar->remove("color");
  }
  if (s.width) set_or_remove_number(*bar, "width", *s.width);
}

// Each group of settings opens its nested object only when it has something to write. A note for
// one nested key does not stop the groups after it, while a "display" of the wrong kind ends the
// whole section.
void write_display(jsonc::Node& root, const FetchLayout& layout, std::vector<GenerationNote>& notes) {
  const auto title = title_color(layout);
  // These three share the "size" object; the flag keeps it from being created for nothing.
  const bool size_options = layout.size_binary_prefix || layout.size_ndigits || layout.space_before_unit;
  if (!layout.separator && !layout.default_bar && !any_bar_style(layout.bar_style) && !title && !layout.key_language &&
      !size_options && !layout.trailing_zeros)
    return;
  jsonc::Node* display = object_or_note(root, "display", "display", notes);
  if (!display) return;
  if (title)
    if (jsonc::Node* color = object_or_note(*display, "color", "display.color", notes))
      set_or_remove_string(*color, "title", *title);
  if (layout.separator) set_or_remove_string(*display, "separator", *layout.separator);
  if (layout.default_bar) {
    if (jsonc::Node* percent = object_or_note(*display, "percent", "display.percent", notes)) {
      // The bar mode is stored as the number fastfetch expects under "percent.type". Each mode
      // must have a case, since 0 is also the value for Off.
      std::uint64_t type = 0;
      switch (*layout.default_bar) {
        case BarMode::Number:
          type = 1;
          break;
        case BarMode::Bar:
          type = 6;
          break;
        case BarMode::BarAndNumber:
          type = 3;
          break;
        case BarMode::Off: {
          // fastfetch's own finer settings (4 and up, other than the plain bar) are left alone.
          const auto current = jsonc_as_u64(percent->get("type"));
          // A current 9 stays 9, which then needs no write, while 6, 3 or a missing type becomes
          // 0.
          type = current && *current >= 4 && *current != 6 ? *current : 0;
          break;
        }
      }
      set_or_remove_number(*percent, "type", type);
    }
  }
  if (any_bar_style(layout.bar_style)) write_bar(*display, layout.bar_style, notes);
  if (layout.key_language)
    if (jsonc::Node* key = object_or_note(*display, "key", "display.key", notes))
      set_or_remove_string(*key, "language", *layout.key_language);
  if (size_options) {
    if (jsonc::Node* size = object_or_note(*display, "size", "display.size", notes)) {
      set_if(*size, "binaryPrefix", layout.size_binary_prefix);
      if (layout.size_ndigits) set_or_remove_number(*size, "ndigits", *layout.size_ndigits);
      set_if(*size, "spaceBeforeUnit", layout.space_before_unit);
    }
  }
  if (layout.trailing_zeros)
    if (jsonc::Node* fraction = object_or_note(*display, "fraction", "display.fraction", notes))
      set_or_remove_string(*fraction, "trailingZeros", *layout.trailing_zeros);
}

// ---- traffic light -----------------------------------------------------------------------

constexpr std::array<std::pair<std::string_view, std::uint64_t>, 2> kThresholds = {{{"green", 30}, {"yellow", 70}}};
// Each name is both the key and its value, as in "green": "green". Writing, recognising and
// removing all use these two tables, so a changed entry would no longer match the traffic lights
// in files written before.
constexpr std::array<std::string_view, 3> kLightColours = {"green", "yellow", "red"};

// Switching on fills in what is missing; switching off removes the full set and nothing less. Runs
// after write_display, which may have created "display" and "percent" already.
void write_traffic_light(jsonc::Node& root, const FetchLayout& layout, std::vector<GenerationNote>& notes) {
  if (layout.bar_traffic_light) {
    jsonc::Node* display = object_or_note(root, "display", "display", notes);
    if (!display) return;
    jsonc::Node* percent = object_or_note(*display, "percent", "display.percent", notes);
    if (!percent) return;
    // Existing thresholds are kept: with a user's green of 50 only yellow is added. Such a file no
    // longer matches is_traffic_light, so a later switch-off leaves its settings in place.
    for (const auto& [key, value] : kThresholds)
      if (!percent->get(key)) percent->append(key, Json(value));
    jsonc::Node* color = object_or_note(*percent, "color", "display.percent.color", notes);
    if (!color) return;
    for (std::string_view name : kLightColours)
      if (!color->get(name)) color->append(name, Json(std::string(name)));
    return;
  }
  // Only a traffic light the file shows whole is one to switch off: the same values among the
  // user's own percent settings are theirs and stay.
  jsonc::Node* display = jsonc_as_object(root.get("display"));
  // Looks the objects up without creating them, as switching off must not add empty sections to
  // the file.
  jsonc::Node* percent = display ? jsonc_as_object(display->get("percent")) : nullptr;
  if (!percent || !is_traffic_light(*percent)) return;
  for (const auto& [key, value] : kThresholds)
    if (jsonc_as_u64(percent->get(key)) == value) percent->remove(key);
  if (jsonc::Node* color = jsonc_as_object(percent->get("color"))) {
    for (std::string_view name : kLightColours)
      if (jsonc_as_string(color->get(name)) == name) color->remove(name);
    // Colours the user added beside the three keep the object. "percent" stays even when it ends
    // up empty.
    if (color->size() == 0) percent->remove("color");
  }
}

}  // namespace

// Needs both thresholds and all three colours with exactly these values; a missing key reads as an
// empty optional and fails the comparison. Further keys in the object do not matter.
bool is_traffic_light(const jsonc::Node& percent) {
  for (const auto& [key, value] : kThresholds)
    if (jsonc_as_u64(percent.get(key)) != value) return false;
  const jsonc::Node* color = jsonc_as_object(percent.get("color"));
  return color && std::all_of(kLightColours.begin(), kLightColours.end(),
                              [&](std::string_view name) { return jsonc_as_string(color->get(name)) == name; });
}

namespace {

// ---- logo section ------------------------------------------------------------------------

std::optional<FetchLogoSpinSettings> layout_spin(const FetchLayout& layout) {
  // The angle stays empty because a spinning drawn, built-in or kept logo sets only tilt and
  // speed; an angle comes from the FetchLogoSpin choice alone.
  if (!layout.logo_spin) return std::nullopt;
  return FetchLogoSpinSettings{layout.logo_spin_tilt, layout.logo_spin_speed, std::nullopt};
}

// True when the short form "logo": "name" can say everything, or when there is nothing to say at
// all, as the source is not tested. The width needs no test because it is set only together with a
// type. A new logo setting that requires the object form must be added here, or it is lost in the
// short form.
bool nothing_but_source(const FetchLogoSettings& s, const FetchLayout& layout) {
  return !layout.logo_position && !layout.logo_padding && !layout.logo_padding_bottom &&
         !layout.logo_preserve_aspect_ratio && !s.data && !s.type && !s.spin && s.colors.empty();
}

}  // namespace

// Repeats one colour over slots 1 to 9, so the logo takes it whichever slots its lines use.
// Without a colour the list is empty, which the writer takes as leaving the user's colours alone.
lib::Result<std::vector<std::pair<std::string, std::string>>> logo_color_keys(const FetchLayout& layout) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!layout.logo_color) return out;
  auto text = fetch_color_text(*layout.logo_color);
  if (!text) return std::unexpected(text.error());
  out.reserve(9);
  for (int i = 1; i <= 9; ++i) out.emplace_back(std::to_string(i), *text);
  return out;
}

// Translates the layout's logo choice into plain values without touching the tree. What stays
// empty matters as much as what is set: for a kept logo the missing source tells the writer to
// keep the user's own. The error case is a colour that cannot be written, or line colours that
// build_logo_color_text refuses.
lib::Result<FetchLogoSettings> fetch_logo_settings(const FetchLayout& layout,
                                                   const std::optional<std::string>& spin_source) {
  using namespace design::sysinfo;
  FetchLogoSettings s;
  // Shared by the choices that take the single logo colour: kept, built-in and fastfetch's own
  // spinning logo. Drawn logos bring their own slots, and a hidden logo or an image gets none.
  auto keyed = [&]() -> lib::Result<void> {
    auto colors = logo_color_keys(layout);
    if (!colors) return std::unexpected(colors.error());
    s.colors = std::move(*colors);
    return {};
  };
  if (std::holds_alternative<FetchLogoKeep>(layout.logo)) {
    if (auto ok = keyed(); !ok) return std::unexpected(ok.error());
    s.spin = layout_spin(layout);
  } else if (std::holds_alternative<FetchLogoNone>(layout.logo)) {
    s.source = "none";
  } else if (const auto* builtin = std::get_if<FetchLogoBuiltin>(&layout.logo)) {
    if (auto ok = keyed(); !ok) return std::unexpected(ok.error());
    s.source = builtin->name;
    s.spin = layout_spin(layout);
  } else if (const auto* custom = std::get_if<FetchLogoCustom>(&layout.logo)) {
    auto coloured = build_logo_color_text(custom->lines, custom->color, custom->gradient_to, custom->line_colors);
    if (!coloured) return std::unexpected(coloured.error());
    s.colors = std::move(coloured->colors);
    if (layout.logo_spin) {
      // A spinning drawing is read from a file, so the source is the path handed in by the caller
      // and not the text. The colours still come from the drawing, whose switches refer to these
      // slots.
      s.source = spin_source;
      s.spin = layout_spin(layout);
    } else {
      s.source = std::move(coloured->source);
      s.data = true;
    }
  } else if (const auto* image = std::get_if<FetchLogoImage>(&layout.logo)) {
    s.source = image->path;
    // A type is always given for an image, and write_logo_object tells an image from other sources
    // by it.
    s.type = image->logo_type.value_or("auto");
    s.width = image->width;
  } else if (const auto* spin = std::get_if<FetchLogoSpin>(&layout.logo)) {
    if (auto ok = keyed(); !ok) return std::unexpected(ok.error());
    s.spin = FetchLogoSpinSettings{spin->tilt, spin->speed_per_frame, spin->angle};
  }
  return s;
}

namespace {

// Whether the logo object already shows this hidden or built-in logo the way fastfetch reads it:
// a hidden one by its type "none" or the source "none", a built-in one by the same source with
// no type, "auto" or "builtin".
bool names_logo_already(const jsonc::Node& logo, const FetchLayout& layout, std::string_view source) {
  const auto type = jsonc_as_string(logo.get("type"));
  const bool none = std::holds_alternative<design::sysinfo::FetchLogoNone>(layout.logo);
  // The type "none" alone hides the logo, whatever the source says.
  if (none && equals_ascii_case(type, "none")) return true;
  if (!none && !std::holds_alternative<design::sysinfo::FetchLogoBuiltin>(layout.logo)) return false;
  // With any other type, such as "file", the same source text would mean something else, so it
  // does not count as the same logo.
  if (type && !equals_ignoring_ascii_case(*type, "auto") && !equals_ignoring_ascii_case(*type, "builtin")) return false;
  const auto current = jsonc_as_string(logo.get("source"));
  if (!current) return false;
  // The word "none" matches in any case, but a built-in name has to match exactly; "Arch" in the
  // file is rewritten when the layout says "arch".
  return none ? equals_ignoring_ascii_case(*current, "none") : *current == source;
}

}  // namespace

// Writes source and type first, then colours, position, aspect ratio and padding. The colours must
// follow the source because that step may remove the whole "color" object. Settings the layout
// leaves empty mostly keep the user's value.
void write_logo_object(const FetchLogoSettings& s, jsonc::Node& logo, const FetchLayout& layout,
                       std::vector<GenerationNote>& notes) {
  // Reads the type at the moment of the call, since the steps below change it.
  const auto existing_type = [&] { return jsonc_as_string(logo.get("type")); };
  if (!s.spin) {
    logo.remove("spin");
    if (!s.source) {
      // A kept logo that is no longer to spin needs another type; any other type of a kept logo
      // stays.
      if (equals_ascii_case(existing_type(), "spin")) set_or_remove_string(logo, "type", "auto");
    } else if (names_logo_already(logo, layout, *s.source)) {
      // The user's own spelling of the same logo stays, fastfetch's default type included.
    } else {
      set_or_remove_string(logo, "source", *s.source);
      if (s.type) {
        // Colour slots of the previous logo have no use for an image.
        logo.remove("color");
        set_or_remove_string(logo, "type", *s.type);
        if (s.width) set_or_remove_number(logo, "width", *s.width);
      } else if (s.data) {
        set_or_remove_string(logo, "type", "data");
      } else {
        const auto type = existing_type();
        // Slots numbered for a literal text belong to that drawing and would otherwise recolour
        // the new logo. Colours the layout itself sets are written again further down.
        if (equals_ascii_case(type, "data") || equals_ascii_case(type, "data-raw")) logo.remove("color");
        const bool none = std::holds_alternative<design::sysinfo::FetchLogoNone>(layout.logo);
        set_or_remove_string(logo, "type", none ? "none" : "builtin");
      }
    }
  } else {
    set_or_remove_string(logo, "type", "spin");
    // A kept logo spins with the user's own source; only fastfetch's own spinning logo has none.
    if (s.source || !design::sysinfo::is_keep(layout.logo)) set_or_remove_string(logo, "source", view(s.source));
    const auto& spin = *s.spin;
    // Without this check a spin that has no options would add an empty "spin" object.
    if (spin.speed_per_frame || spin.tilt || spin.angle) {
      if (jsonc::Node* object = object_at_key(logo, "spin")) {
        if (spin.speed_per_frame)
          if (jsonc::Node* speed = object_at_key(*object, "speed"))
            set_or_remove_number(*speed, "perFrame", *spin.speed_per_frame);
        // Tilt and angle can be negative, hence the signed writer; the speed is unsigned.
        if (spin.tilt) set_integer(*object, "tilt", *spin.tilt);
        if (spin.angle) set_integer(*object, "angle", *spin.angle);
      }
    }
  }
  // A drawing with two colours writes slots 1 and 2 and clears 3 to 9 where they hold a colour the
  // design could have written. For other logos the remaining slots are not touched.
  if (!s.colors.empty()) {
    if (jsonc::Node* color = object_or_note(logo, "color", "logo.color", notes)) {
      for (const auto& [key, text] : s.colors) set_or_remove_string(*color, key, text);
      // A logo the design draws uses its own colour slots alone: further ones an earlier
      // design wrote would stay behind unseen.
      if (s.data)
        for (const std::string_view key : {"1", "2", "3", "4", "5", "6", "7", "8", "9"})
          if (std::ranges::none_of(s.colors, [&](const auto& c) { return c.first == key; }))
            remove_modelled_color(*color, key);
    }
  }
  if (layout.logo_position) {
    const auto name =
        design::model::EnumNames<design::sysinfo::LogoSide>::names[static_cast<std::size_t>(*layout.logo_position)];
    set_or_remove_string(logo, "position", name);
  }
  // False only takes out an existing true, so a false the user wrote stays.
  set_flag(logo, "preserveAspectRatio", layout.logo_preserve_aspect_ratio);
  const design::sysinfo::LogoPadding pad = layout.logo_padding.value_or(design::sysinfo::LogoPadding{});
  const std::uint8_t bottom = layout.logo_padding_bottom.value_or(0);
  // A bottom padding can be set without the other three, which then take their defaults. With
  // neither, the user's padding is kept.
  if (!layout.logo_padding && bottom == 0) return;
  // All zeros over a missing "padding" would change nothing, so no object is added for it.
  if (pad.left == 0 && pad.right == 0 && pad.top == 0 && bottom == 0 && !logo.get("padding")) return;
  jsonc::Node* padding = object_or_note(logo, "padding", "logo.padding", notes);
  if (!padding) return;
  const std::array<std::pair<std::string_view, std::uint8_t>, 4> values = {
      {{"left", pad.left}, {"right", pad.right}, {"top", pad.top}, {"bottom", bottom}}};
  // A zero is written only over an existing key. Left 0, right 3, top 6 in a new object gives just
  // right and top, while an existing "left": 2 has to become 0 or the old value would go on
  // counting.
  for (const auto& [key, value] : values)
    if (value != 0 || padding->get(key)) set_or_remove_number(*padding, key, value);
}

// Picks the form of the "logo" value: a plain string where a source is all there is and no object
// exists yet, otherwise an object that write_logo_object fills in.
lib::Result<void> write_logo_section(jsonc::Node& root, const FetchLayout& layout,
                                     const std::optional<std::string>& spin_source,
                                     std::vector<GenerationNote>& notes) {
  // Worked out before this function changes the tree, so a refused colour leaves the logo as it
  // was.
  auto settings = fetch_logo_settings(layout, spin_source);
  if (!settings) return std::unexpected(settings.error());
  const FetchLogoSettings& s = *settings;
  const bool plain = nothing_but_source(s, layout);
  // A kept logo without further options: the key is neither created nor changed.
  if (plain && !s.source) return {};
  jsonc::Node* logo = root.get("logo");
  if (!logo) {
    if (plain) {
      root.append("logo", Json(*s.source));
      return {};
    }
    logo = root.append("logo", Json::object());
  } else if (logo->kind() == jsonc::Kind::string || logo->kind() == jsonc::Kind::null) {
    if (plain) {
      set_or_remove_string(root, "logo", *s.source);
      return {};
    }
    // The short form has no room for options, so it becomes an object. The old string moves into
    // "source" unless the layout names a new one; a null leaves no source.
    Json object = Json::object();
    if (s.source) object["source"] = *s.source;
    else if (auto old = logo->string_value()) object["source"] = *old;
    // The value is replaced as a whole, so the old node must not be used after this; the writer
    // goes on with the pointer returned here.
    logo = root.set("logo", object);
  } else if (!logo->is_object()) {
    skipped(notes, "logo");
    return {};
  }
  write_logo_object(s, *logo, layout, notes);
  return {};
}

// ---- the pass ----------------------------------------------------------------------------

namespace {

// The rows as printed before the writer ran: each element's text, or the whole value's when it
// is no array.
struct RowTexts {
  std::string own;  // the texts printed here, when they are not read off the file
  // Views either own or the file's text. In the second case that text has to outlive this object.
  std::string_view text;
  // Offsets into text, one pair for each element in order; both stay empty when the rows are no
  // array.
  std::vector<std::size_t> begins, ends;
  bool array = false;

  // `file`: the text the document was parsed from, which holds the rows. `as_parsed`: the tree
  // is still the one parsed from it, which prints it byte for byte: the rows' texts are read
  // off it where they stand rather than printed.
  RowTexts(const jsonc::Document& doc, const jsonc::Node& rows, std::string_view file, bool as_parsed)
      : array(rows.is_array()) {
    if (!array) {
      rows.append_text(own);
      text = own;
      return;
    }
    begins.reserve(rows.size());
    ends.reserve(rows.size());
    // Reading from the file keeps the user's spacing and comments. Once anything has been removed
    // from the tree, the positions of the parse are not relied on and the elements are printed
    // instead.
    if (as_parsed) {
      const auto spans = doc.element_spans(rows);
      // Spans that do not cover every element are not used; printing below takes over.
      if (spans.size() == rows.size()) {
        text = file;
        for (const auto& [at, size] : spans) {
          begins.push_back(at);
          ends.push_back(at + size);
        }
        return;
      }
    }
    // The elements are printed one after the other with no separator, as the offsets alone mark
    // where each ends.
    own.reserve(file.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
      begins.push_back(own.size());
      rows.element(j)->append_text(own);
      ends.push_back(own.size());
    }
    // Set only after the loop: while own grows, its buffer may move and an earlier view would
    // dangle.
    text = own;
  }
  // A copy's text would still point into the own string of the object it came from.
  RowTexts(const RowTexts&) = delete;
  RowTexts& operator=(const RowTexts&) = delete;

  std::string_view element(std::size_t j) const { return text.substr(begins[j], ends[j] - begins[j]); }
  std::vector<std::string_view> elements() const {
    std::vector<std::string_view> out;
    out.reserve(ends.size());
    for (std::size_t j = 0; j < ends.size(); ++j) out.push_back(element(j));
    return out;
  }
  // The plain value of a text printed from the tree (which parses again).
  static Json value_of(std::string_view text) {
    // A text that does not parse, or has no root, gives a null value.
    auto doc = jsonc::parse(text);
    return doc && doc->root() ? doc->root()->to_json() : Json();
  }
  Json value() const {
    if (!array) return value_of(text);
    Json out = Json::array();
    for (std::size_t j = 0; j < ends.size(); ++j) out.push_back(value_of(element(j)));
    return out;
  }
};

// Whether the rows drawn are the ones before, an earlier run's lacking only the mark; a changed
// count settles it without reading a row, and a row printed as before is the same.
bool same_rows(const jsonc::Node& drawn, const RowTexts& before) {
  // When either side is no array there are no elements to pair up, so the whole values are
  // compared.
  if (!drawn.is_array() || !before.array) return without_row_marks(drawn.to_json()) == without_row_marks(before.value());
  if (drawn.size() != before.ends.size()) return false;
  std::string printed;
  for (std::size_t j = 0; j < drawn.size(); ++j) {
    const jsonc::Node& row = *drawn.element(j);
    printed.clear();
    row.append_text(printed);
    // Equal text settles most rows cheaply. Only differing ones are parsed and compared by value,
    // so a change in spacing, comments or the mark alone does not count as a changed row.
    if (printed == before.element(j)) continue;
    if (without_row_mark(row.to_json()) != without_row_mark(RowTexts::value_of(before.element(j)))) return false;
  }
  return true;
}

}  // namespace

// Gives the complete new text, or an error when the file cannot be parsed, a colour cannot be
// written or the rows are refused. The existing text is never changed, so on an error the caller
// still has it as it was.
lib::Result<FetchOutputs> render_fetch_config_text(const std::optional<std::string>& existing,
                                                   const FetchLayout& layout,
                                                   const std::optional<std::string>& spin_source,
                                                   lib::TerminalWidths widths) {
  // A file with nothing but white space is treated like a missing one and starts from an empty
  // object.
  const bool fresh = !existing || lib::trim_unicode(*existing).empty();
  const std::string_view start = fresh ? std::string_view("{}\n") : std::string_view(*existing);
  bool as_read = !fresh;  // the tree still prints as the file
  // Everything that must be in the tree before the rows are written belongs in here, as the
  // document may be opened a second time and has to reach the same state.
  auto open = [&]() -> lib::Result<jsonc::Document> {
    auto doc = parse_fetch_config_root(start);
    if (!doc) return std::unexpected(doc.error());
    if (fresh) doc->root()->append("$schema", Json(std::string(kFetchSchemaUrl)));
    // From here on positions in the file no longer describe the tree, so the rows have to be
    // printed to be compared.
    if (remove_cleared(*doc->root(), layout)) as_read = false;
    return doc;
  };
  auto doc = open();
  if (!doc) return std::unexpected(doc.error());
  FetchOutputs out;
  // The user's rows are written first, in place: rows that come out as they were (an earlier
  // run's lacking only the mark) are taken again from the user's text, as the user laid them
  // out, comments beside the group rows included, and a second run changes no byte. The other
  // sections touch no row, and the rows' key keeps its place in the file either way.
  std::vector<GenerationNote> row_notes;
  // Stays true for a file without "modules", whose rows are new in any case.
  bool rows_changed = true;
  const jsonc::Node* rows = doc->root()->get("modules");
  const bool had_rows = rows != nullptr;
  if (had_rows) {
    // Taken before the writer runs, because it changes the same array in place.
    const RowTexts rows_before(*doc, *rows, start, as_read);
    if (auto ok = write_modules_array(*doc->root(), layout, row_notes, widths, rows_before.elements()); !ok)
      return std::unexpected(ok.error());
    // A tree that still prints as the file after the rows were written is the file's own tree,
    // its rows included: it goes on as it is rather than being read a second time.
    const bool as_file = as_read && doc->prints_as(start);
    // Looked up again, as the writer may have replaced the node that rows points to.
    const jsonc::Node* drawn = doc->root()->get("modules");
    rows_changed = !drawn || (!as_file && !same_rows(*drawn, rows_before));
    if (!rows_changed && !as_file) {
      // Drops the tree with the redrawn rows and takes the user's own text again. The other
      // sections are not written yet, so nothing else is lost.
      doc = open();
      if (!doc) return std::unexpected(doc.error());
    }
  }
  // Bound only now: a reference taken earlier would point into the document replaced above.
  jsonc::Node& root = *doc->root();
  if (auto ok = write_logo_section(root, layout, spin_source, out.notes); !ok) return std::unexpected(ok.error());
  write_display(root, layout, out.notes);
  write_traffic_light(root, layout, out.notes);
  // A file without rows gets them after the sections written above, as a new file does.
  if (had_rows) out.notes.insert(out.notes.end(), row_notes.begin(), row_notes.end());
  else if (auto ok = write_modules_array(root, layout, out.notes, widths); !ok) return std::unexpected(ok.error());
  // Frames drawn anew need the line wrap off; a save that leaves the rows as they were leaves
  // the user's display settings alone too.
  if (layout.group_box != design::sysinfo::GroupBoxStyle::None && rows_changed && !doc->prints_as(start)) {
    // Added only when the key is missing, so a false the user set is respected.
    if (jsonc::Node* display = object_or_note(root, "display", "display", out.notes))
      if (!display->get("disableLinewrap")) display->append("disableLinewrap", Json(true));
  }
  out.config_text = doc->print();
  // A new file ends with a line feed; the user's own file keeps its ending.
  if (fresh && !out.config_text.ends_with('\n')) out.config_text += '\n';
  return out;
}

// A missing option, or one that is no string, falls back to counting in cells.
lib::TerminalWidths request_terminal_widths(const SysinfoApplyRequest& request) {
  const auto it = request.options.find(std::string(kTerminalOption));
  if (it == request.options.end() || !it->second.is_string()) return lib::TerminalWidths::Cells;
  return lib::terminal_widths_for(it->second.get_ref<const std::string&>());
}

lib::Result<std::filesystem::path> spin_logo_path(const std::filesystem::path& config_path) {
  // A configuration reached through a link is followed to its target, so the logo file is placed
  // beside the real file and not beside the link.
  auto resolved = resolve_link_target(config_path);
  if (!resolved) return std::unexpected(resolved.error());
  return resolved->parent_path() / kSpinLogoFileName;
}

lib::Result<std::optional<FetchOutputs>> generate_fetch_outputs(const std::filesystem::path& config_path,
                                                                const SysinfoApplyRequest& request,
                                                                const std::optional<std::string>& current_text) {
  // A request without a layout succeeds with an empty optional, which the caller can tell from an
  // error.
  if (!request.layout) return std::optional<FetchOutputs>();
  const FetchLayout& layout = *request.layout;
  std::optional<std::string> spin_source;
  // Only a drawn logo that spins needs a file of its own; for other choices the path is not even
  // resolved.
  if (layout.logo_spin && std::holds_alternative<design::sysinfo::FetchLogoCustom>(layout.logo)) {
    auto path = spin_logo_path(config_path);
    if (!path) return std::unexpected(path.error());
    // JSON strings have to be valid Unicode, so a path with other bytes is not passed on.
    // spin_source then stays empty, and write_logo_object removes the "source" key instead of
    // writing one.
    if (lib::is_valid_utf8(path->native())) spin_source = path->native();
  }
  auto out = render_fetch_config_text(current_text, layout, spin_source, request_terminal_widths(request));
  if (!out) return std::unexpected(out.error());
  return std::optional<FetchOutputs>(std::move(*out));
}

}  // namespace zarnwick::adapters::fastfetch
