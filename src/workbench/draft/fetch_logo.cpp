/*
 * Turns the logo choices of a fetch-zone save into changes on a draft that is already in memory;
 * nothing is written to disk here. The functions work on three places that have to agree: the
 * layout's logo, the design's own logo model and the markers in the draft's extra map. A refused
 * name, lettering or small variant comes back as a localized text, and by then the draft may
 * already be partly changed, so a caller must not store it after an error. The gradient step reads
 * the line colours and the layout's logo, so it belongs after the steps that set them.
 */
#include "workbench/draft/fetch_logo.hpp"

#include <algorithm>
#include <array>

#include "adapters/fastfetch/runner.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "logo_gen/text_logo.hpp"
#include "system/text/text.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/fetch_settings.hpp"
#include "workbench/logo_names/logo_names.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace dv = design::validation;
namespace markers = workbench::live::markers;
using design::logo::LogoSize;
using design::logo::LogoStyle;
using design::model::ColorRef;
using design::model::ColorRgb;
using design::sysinfo::FetchLogo;
using design::sysinfo::FetchLogoCustom;
using design::sysinfo::FetchLogoImage;

struct Lettering {
  std::string_view name;
  LogoStyle style;
  LogoSize size;
};
// Names are compared after folded_name, so each entry has to be spelt in that folded form. Several
// names share one result: "block" and "soft-medium" both give Soft with Medium, "minimal" and
// "soft-small" both give Soft with Small.
constexpr std::array<Lettering, 7> kLetterings = {{
    {"block", LogoStyle::Soft, LogoSize::Medium},
    {"emblem", LogoStyle::Emblem, LogoSize::Medium},
    {"minimal", LogoStyle::Soft, LogoSize::Small},
    {"soft-small", LogoStyle::Soft, LogoSize::Small},
    {"soft-medium", LogoStyle::Soft, LogoSize::Medium},
    {"emblem-small", LogoStyle::Emblem, LogoSize::Small},
    {"emblem-medium", LogoStyle::Emblem, LogoSize::Medium},
}};
// Applies only when the logo shown before was no image; an existing image keeps its own width or
// its missing one.
constexpr std::uint8_t kDefaultImageWidth = 28;
// Counted after trimming, so spaces around the letters do not use up the limit.
constexpr std::size_t kMaxLetters = 12;

}  // namespace

// Has to be asked before the save changes the draft, because it describes the logo that is about
// to give way.
bool draft_has_own_logo(const DesignModel& draft, const std::optional<design::sysinfo::FetchLayout>& live_layout) {
  const auto& own = draft.global.fastfetch.layout;
  // A layout in the draft hides the live one completely; the live layout is consulted only when
  // the draft has none.
  const auto* layout = own ? &*own : live_layout ? &*live_layout : nullptr;
  if (layout) {
    const FetchLogo& logo = layout->logo;
    if (std::holds_alternative<design::sysinfo::FetchLogoBuiltin>(logo) || std::holds_alternative<FetchLogoCustom>(logo) ||
        std::holds_alternative<FetchLogoImage>(logo) || std::holds_alternative<design::sysinfo::FetchLogoSpin>(logo))
      return true;
  }
  // Reached without a layout, or with one whose logo is none of the four kinds above. The style
  // marker then decides: "image" counts as an own logo, while "distro" and "minimal" do not.
  if (auto style = markers::text(draft.extra, markers::kLogoStyle)) {
    constexpr std::array<std::string_view, 6> own_styles = {"spin", "block", "image", "custom", "emblem", "generated"};
    return std::ranges::find(own_styles, *style) != own_styles.end();
  }
  return false;
}

namespace {

// The small built-in logo the design already shows for this distribution name.
std::optional<std::string> current_small_logo(const std::optional<FetchLogo>& current, std::string_view name) {
  const auto* builtin = current ? std::get_if<design::sysinfo::FetchLogoBuiltin>(&*current) : nullptr;
  // A name that equals its own base name is not a small variant, so the caller goes on to look one
  // up.
  if (!builtin || builtin->name == workbench::live::distro_logo_base_name(builtin->name)) return std::nullopt;
  const std::string base = workbench::live::distro_logo_base_name(builtin->name);
  // Compared without regard to ASCII case, but the spelling returned is the one the design already
  // uses.
  if (!adapters::fastfetch::equals_ignoring_ascii_case(base, lib::trim_unicode(name))) return std::nullopt;
  return builtin->name;
}

}  // namespace

// Works in two halves: with a name it stores that logo and the name marker; without one it either
// returns to fastfetch's own choice or picks the small variant for the running distribution. The
// two markers exclude each other, so each half removes the one it does not use.
Checked<void> apply_distro_logo(DesignModel& draft, const std::optional<std::string>& logo_distro,
                                const std::optional<bool>& logo_small, const std::optional<FetchLogo>& current) {
  std::string name;
  if (logo_distro) {
    auto checked = workbench::logo_names::validate_distro_logo_name(*logo_distro);
    if (!checked) return std::unexpected(std::move(checked.error()));
    name = std::move(*checked);
  }
  const bool small = logo_small.value_or(false);
  const auto no_small = [] {
    return std::unexpected(
        lib::lang_text("Für dieses Logo gibt es keine kleine Fassung.", "There is no small version of this logo."));
  };
  // Dereferenced without a test: the draft must hold a layout before this is called.
  auto& layout = *draft.global.fastfetch.layout;
  if (!name.empty()) {
    // The marker keeps the name as validated, before the small variant may replace it below, so
    // marker and layout can hold different names.
    draft.extra[std::string(markers::kLogoDistro)] = name;
    draft.extra.erase(std::string(markers::kLogoDistroAuto));
    if (small) {
      // The shown small logo is tried first, so saving an unchanged design does not depend on the
      // lookup finding that logo.
      if (auto own = current_small_logo(current, name)) {
        name = std::move(*own);
      } else {
        const auto picked = workbench::logo_names::pick_distro_preview_logo(true, name);
        if (!picked.small_available) return no_small();
        if (picked.name) name = *picked.name;
      }
    }
    // The logo the design already shows is no new choice: the design's own distribution logo,
    // and with it the alignment the apply would work out for one, stay as they were.
    const auto* shown = current ? std::get_if<design::sysinfo::FetchLogoBuiltin>(&*current) : nullptr;
    if (!shown || shown->name != name) draft.global.logo.distro = name;
    layout.logo = design::sysinfo::FetchLogoBuiltin{name};
    return {};
  }
  draft.extra.erase(std::string(markers::kLogoDistro));
  // No name and no small variant: the name, both markers and the layout's logo are all reset, so
  // nothing of an earlier choice remains.
  if (!small) {
    draft.extra.erase(std::string(markers::kLogoDistroAuto));
    draft.global.logo.distro.reset();
    layout.logo = design::sysinfo::FetchLogoKeep{};
    return {};
  }
  const auto picked = workbench::logo_names::pick_distro_preview_logo(true, std::nullopt);
  if (!picked.small_available) return no_small();
  draft.extra[std::string(markers::kLogoDistroAuto)] = true;
  // If a small variant is reported without a name, only the automatic marker is set and the
  // layout's logo stays as it was.
  if (picked.name) {
    draft.global.logo.distro = *picked.name;
    layout.logo = design::sysinfo::FetchLogoBuiltin{*picked.name};
  }
  return {};
}

// With neither `remove` nor `had_own` the list stays untouched. Calling it twice with `had_own`
// still leaves one entry, because the option is searched for before it is appended.
void update_cleared_option(std::vector<design::sysinfo::ClearedFetchOption>& cleared,
                           design::sysinfo::ClearedFetchOption option, bool had_own, bool remove) {
  if (remove) {
    std::erase(cleared, option);
    return;
  }
  if (had_own && std::ranges::find(cleared, option) == cleared.end()) cleared.push_back(option);
}

Checked<void> apply_lettered_logo(DesignModel& draft, std::string_view logo_style,
                                  const std::optional<std::string>& letters,
                                  const std::optional<std::string>& letter_style) {
  auto& logo = draft.global.logo;
  std::optional<std::string> lettering;
  // An explicit letter style wins over the logo style. With "generated" and no letter style,
  // neither applies and the stored style and size are kept; a blank letter style counts as not
  // sent.
  if (letter_style && !lib::trim_unicode(*letter_style).empty()) lettering = *letter_style;
  else if (logo_style == "block" || logo_style == "emblem") lettering = std::string(logo_style);
  if (lettering) {
    const std::string name = folded_name(*lettering);
    const auto found = std::ranges::find(kLetterings, name, &Lettering::name);
    if (found == kLetterings.end())
      return std::unexpected(dv::localized("Unbekannter Buchstaben-Stil „{}“", "Unknown letter style '{}'", name));
    logo.style = found->style;
    logo.size = found->size;
  }
  std::string text;
  // Letters not sent leave the stored text in place, whereas letters sent blank are refused.
  if (letters) {
    text = std::string(lib::trim_unicode(*letters));
    if (text.empty())
      return std::unexpected(lib::lang_text("Bitte Buchstaben für das Logo eingeben.", "Please enter letters for the logo."));
    if (dv::char_count(text) > kMaxLetters)
      return std::unexpected(
          dv::localized("Zu viele Buchstaben (höchstens {}).", "Too many letters (at most {}).", kMaxLetters));
    logo.text = text;
  } else {
    text = logo.text.value_or("");
  }
  // A trial drawing: the lines are not kept, only an empty result is turned into an error. It runs
  // last so that it tests the style, size and text just set.
  const auto rendered = logo_gen::render_text_logo(text, logo.style.value_or(LogoStyle::Soft), logo.size);
  if (rendered.lines.empty())
    return std::unexpected(lib::lang_text("Diese Buchstaben lassen sich nicht als Logo zeichnen.",
                                          "These letters cannot be drawn as a logo."));
  return {};
}

Checked<FetchLogo> build_image_logo(const std::optional<FetchLogo>& previous, const std::optional<std::string>& image_path,
                                    const std::optional<std::uint8_t>& width,
                                    const std::optional<std::string>& logo_type) {
  std::optional<std::string> path;
  std::optional<std::string> protocol;
  // A new image logo gets the default width; one already shown keeps what it had, a width it never set included,
  // since fastfetch then sizes it from its height or the picture itself.
  std::optional<std::uint8_t> columns = kDefaultImageWidth;
  if (previous)
    if (const auto* image = std::get_if<FetchLogoImage>(&*previous)) {
      // The earlier path, protocol and width are starting values which the arguments below
      // override one by one. Sending only a width of 40 therefore keeps the picture and its
      // protocol.
      path = lib::resolve_logo_source(image->path);
      protocol = image->logo_type;
      columns = image->width;
    }
  if (image_path) {
    const std::string trimmed(lib::trim_unicode(*image_path));
    // A blank or refused path does not replace the earlier one; the error below appears only if no
    // path is left at all.
    if (!trimmed.empty() && dv::is_safe_path_text(trimmed)) path = lib::resolve_logo_source(trimmed);
  }
  if (!path)
    return std::unexpected(lib::lang_text("Gültiger Bildpfad für grafisches Logo fehlt.",
                                          "A valid image path for the graphical logo is missing."));
  if (logo_type) protocol = *logo_type;
  if (width) columns = *width;
  return FetchLogo(FetchLogoImage{.path = std::move(*path), .width = columns, .logo_type = protocol.value_or("auto")});
}

// All or nothing: the first colour that cannot be read ends the parsing with its error, and no
// shorter list is returned. The order of the input is kept, as each colour belongs to one logo
// line.
Checked<std::vector<ColorRgb>> parse_line_colors(const std::vector<std::string>& colors) {
  std::vector<ColorRgb> out;
  out.reserve(colors.size());
  for (const auto& text : colors) {
    auto colour = require_hex_color(text);
    if (!colour) return std::unexpected(std::move(colour.error()));
    out.push_back(*colour);
  }
  return out;
}

void apply_logo_gradient(DesignModel& draft, bool show_logo, std::string_view logo_style,
                         const std::optional<ColorRgb>& gradient) {
  auto& logo = draft.global.logo;
  auto* custom = draft.global.fastfetch.layout ? std::get_if<FetchLogoCustom>(&draft.global.fastfetch.layout->logo)
                                               : nullptr;
  // Image and distribution logos are left out, so switching to one of them removes a stored
  // gradient.
  const bool lettered_or_art =
      logo_style == "block" || logo_style == "emblem" || logo_style == "custom" || logo_style == "generated";
  // Line colours take precedence: with even one stored, the gradient is removed rather than set.
  // Marker, logo model and custom logo are changed together in both outcomes so that they do not
  // disagree.
  if (show_logo && lettered_or_art && logo.line_colors.empty() && gradient) {
    draft.extra[std::string(markers::kLogoGradientTo)] = design::model::format_hex(*gradient);
    logo.gradient_to = *gradient;
    if (custom) custom->gradient_to = ColorRef(*gradient);
    return;
  }
  draft.extra.erase(std::string(markers::kLogoGradientTo));
  logo.gradient_to.reset();
  if (custom) custom->gradient_to.reset();
}

}  // namespace zarnwick::workbench::draft
