/*
 * Holds two draft commands, one for the extra fastfetch options and one for the names and symbols
 * of single rows. Both run through edit_draft and call ensure_draft_fetch_layout, which seeds the
 * draft's layout from the live one or from the default modules when the draft has none. Input is
 * patched onto that layout: what the page leaves out stays, and an empty text or a reserved number
 * unsets an option. Two keys in the draft's `extra` carry state beside the layout: a mark that
 * extras were set, and the symbols by module.
 */
#include "workbench/draft/fetch_extras.hpp"

#include <algorithm>
#include <map>

#include "design/sysinfo/fetch_catalog.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/layout.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/fetch_args.hpp"
#include "workbench/draft/fetch_logo.hpp"
#include "workbench/draft/fetch_save.hpp"
#include "workbench/draft/fetch_settings.hpp"
#include "workbench/live/live_fetch.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::workbench::draft {
namespace {

namespace dv = design::validation;
namespace markers = workbench::live::markers;
using design::sysinfo::ClearedFetchOption;
using design::sysinfo::FetchLayout;
using design::sysinfo::LogoSide;

// Speed, tilt and digit count are cut down to their limits, while names and symbols over theirs
// are refused.
constexpr std::uint8_t kMaxSpinSpeed = 45;
constexpr std::int16_t kMaxSpinTilt = 60;
constexpr std::uint8_t kMaxSizeDigits = 3;
constexpr std::size_t kMaxLabelChars = 32;
constexpr std::size_t kMaxIconChars = 8;

// Trimmed; the empty text unsets.
void set_text_option(std::optional<std::string>& target, const std::optional<std::string>& given) {
  if (!given) return;
  const std::string_view trimmed = lib::trim_unicode(*given);
  if (trimmed.empty()) target.reset();
  else target = std::string(trimmed);
}

// Patches the layout member by member. The one refusal, an unknown logo position, comes before any
// change is made, so a refused call leaves the layout as it was.
Checked<void> apply_extras(FetchLayout& layout, const V2FastfetchExtrasDto& e) {
  if (e.logo_position) {
    const std::string name = folded_name(*e.logo_position);
    // The position found is cast straight to LogoSide, so this order has to match the enum: "top"
    // is stored as the side with value 3.
    constexpr std::array<std::string_view, 5> sides = {"auto", "left", "right", "top", "bottom"};
    if (name.empty()) {
      layout.logo_position.reset();
    } else if (auto found = std::ranges::find(sides, name); found != sides.end()) {
      layout.logo_position = static_cast<LogoSide>(found - sides.begin());
    } else {
      return std::unexpected(dv::localized("Unbekannte Logo-Position „{}“", "Unknown logo position '{}'", name));
    }
  }
  if (e.logo_preserve_aspect_ratio) layout.logo_preserve_aspect_ratio = *e.logo_preserve_aspect_ratio;
  if (e.logo_spin) {
    layout.logo_spin = *e.logo_spin;
    // Turning the spin off also replaces a spinning logo, otherwise the layout would still hold
    // one with the flag off. Turning it on leaves the logo as it is.
    if (!*e.logo_spin && std::holds_alternative<design::sysinfo::FetchLogoSpin>(layout.logo))
      layout.logo = design::sysinfo::FetchLogoKeep{};
  }
  if (e.logo_spin_speed) {
    // 0 unsets; 60 is stored as 45.
    if (*e.logo_spin_speed == 0) layout.logo_spin_speed.reset();
    else layout.logo_spin_speed = std::min(*e.logo_spin_speed, kMaxSpinSpeed);
  }
  if (e.logo_spin_tilt) {
    // The smallest 16-bit value, -32768, is the unset mark, since 0 and negative tilts are real
    // values: -90 is stored as -60.
    if (*e.logo_spin_tilt == std::numeric_limits<std::int16_t>::min()) layout.logo_spin_tilt.reset();
    else layout.logo_spin_tilt = std::clamp<std::int16_t>(*e.logo_spin_tilt, -kMaxSpinTilt, kMaxSpinTilt);
  }
  set_text_option(layout.key_language, e.key_language);
  set_text_option(layout.size_binary_prefix, e.size_binary_prefix);
  if (e.size_ndigits) {
    // A negative count unsets, so the cast below only sees 0 to 127: 5 is stored as 3.
    if (*e.size_ndigits < 0) layout.size_ndigits.reset();
    else layout.size_ndigits = std::min(static_cast<std::uint8_t>(*e.size_ndigits), kMaxSizeDigits);
  }
  set_text_option(layout.space_before_unit, e.space_before_unit);
  set_text_option(layout.trailing_zeros, e.trailing_zeros);
  if (e.disk_health) layout.disk_health = *e.disk_health;
  if (e.show_empty_ram_slots) layout.show_empty_ram_slots = *e.show_empty_ram_slots;
  if (e.show_all_ips) layout.show_all_ips = *e.show_all_ips;
  return {};
}

// The six options whose reset must also remove the key from the user's file.
std::array<std::pair<ClearedFetchOption, bool>, 6> clearable_options(const FetchLayout& l) {
  return {{{ClearedFetchOption::LogoPosition, l.logo_position.has_value()},
           {ClearedFetchOption::KeyLanguage, l.key_language.has_value()},
           {ClearedFetchOption::SizeBinaryPrefix, l.size_binary_prefix.has_value()},
           {ClearedFetchOption::SizeNdigits, l.size_ndigits.has_value()},
           {ClearedFetchOption::SpaceBeforeUnit, l.space_before_unit.has_value()},
           {ClearedFetchOption::TrailingZeros, l.trailing_zeros.has_value()}}};
}

std::optional<ColorMap> as_map(const std::optional<commands::TextMap>& pairs) {
  if (!pairs) return std::nullopt;
  ColorMap map;
  for (const auto& [key, value] : *pairs) map[key] = value;
  return map;
}

bool has_char(std::string_view text, bool (*test)(char32_t)) {
  for (std::size_t pos = 0; pos < text.size();) {
    // The loop has no step of its own: decoding moves `pos` past a character, and an undecodable
    // byte is skipped here so that the scan ends. Such a byte never counts as a match.
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      ++pos;
      continue;
    }
    if (test(*cp)) return true;
  }
  return false;
}

struct ItemEdits {
  std::optional<ColorMap> labels;
  std::optional<ColorMap> icons;
};

// Runs as the check step, so a refusal comes before the draft is loaded. Values are tested trimmed
// but returned as sent, which is why the change step trims them again.
Checked<ItemEdits> check_item_edits(const commands::Args& args) {
  ItemEdits edits{as_map(args.opt_text_map("itemLabels")), as_map(args.opt_text_map("itemIcons"))};
  if (auto ok = check_item_color_map(edits.labels, "item_labels"); !ok) return std::unexpected(ok.error());
  if (auto ok = check_item_color_map(edits.icons, "item_icons"); !ok) return std::unexpected(ok.error());
  if (edits.labels)
    for (const auto& [id, label] : *edits.labels) {
      const std::string_view t = lib::trim_unicode(label);
      if (!dv::is_plain_text_within(t, kMaxLabelChars) || has_char(t, dv::is_invisible_format_char))
        return std::unexpected(dv::localized(
            "Ungültiger Name für „{}“: höchstens {} Zeichen, keine Anführungszeichen, Backslashes oder geschweiften "
            "Klammern.",
            "Invalid name for '{}': at most {} characters, no quotes, backslashes or curly braces.", id,
            kMaxLabelChars));
    }
  if (edits.icons)
    for (const auto& [id, icon] : *edits.icons) {
      const std::string_view t = lib::trim_unicode(icon);
      // The trim has removed outer spaces, so only inner ones are refused: " a " is tested as "a",
      // while "a b" fails.
      if (!dv::is_plain_text_within(t, kMaxIconChars) || has_char(t, lib::is_unicode_white_space) ||
          has_char(t, dv::is_invisible_format_char))
        return std::unexpected(dv::localized("Ungültiges Symbol für „{}“: höchstens {} Zeichen ohne Leerzeichen.",
                                             "Invalid symbol for '{}': at most {} characters without spaces.", id,
                                             kMaxIconChars));
    }
  return edits;
}

}  // namespace

FetchLayout& ensure_draft_fetch_layout(design::document::DesignModel& draft, const std::optional<FetchLayout>& live_layout) {
  auto& layout = draft.global.fastfetch.layout;
  // A layout already in the draft wins, even one without rows; live values and defaults are used
  // only when the draft has none.
  if (layout) return *layout;
  layout = live_layout ? *live_layout : FetchLayout{};
  // Also covers a live layout without rows: it keeps its other options and gets the default
  // modules. A live layout with rows keeps its own policy.
  if (layout->items.empty()) {
    layout->modules_policy = design::sysinfo::MergePolicy::Replace;
    for (std::string_view module : DEFAULT_FETCH_MODULES) layout->items.push_back(design::sysinfo::new_fetch_item(std::string(module)));
  }
  return *layout;
}

commands::Outcome v2_save_draft_fastfetch_extras(const commands::Args& args) {
  // Parsed before edit_draft, so malformed input fails without taking the draft lock.
  auto extras = deserialize_fetch_extras(args.structured("extras"));
  if (!extras) return commands::fail(platform::json::to_app_error(std::move(extras.error())));
  return edit_draft(
      EditTarget::none(), [](const std::string&) -> Checked<bool> { return true; },
      [&](DesignModel& draft, const bool&, const std::string&) -> Checked<void> {
        FetchLayout& layout = ensure_draft_fetch_layout(draft, workbench::live::read_live_fetch_layout());
        // Taken after seeding and before patching, so that options brought in from the live file
        // count as set. Sending an empty key_language over a live one gives true before and false
        // after.
        const auto before = clearable_options(layout);
        if (auto ok = apply_extras(layout, *extras); !ok) return ok;
        const auto after = clearable_options(layout);
        for (std::size_t i = 0; i < before.size(); ++i)
          update_cleared_option(layout.cleared, before[i].first, before[i].second, after[i].second);
        // The whole layout is checked, not just the options sent, so an error elsewhere in it
        // refuses the save too. Lesser issues pass, and the error texts are joined with "; ".
        const auto issues = dv::validate_fetch_layout(layout);
        if (dv::has_errors(issues)) {
          std::string joined;
          for (const auto& issue : issues) {
            if (issue.severity != dv::IssueSeverity::Error) continue;
            if (!joined.empty()) joined += "; ";
            joined += issue.message;
          }
          return std::unexpected(std::move(joined));
        }
        draft.extra[std::string(markers::kFetchExtrasSet)] = true;
        return {};
      },
      [](const DesignModel& saved, const bool&, const std::string&) {
        // The layout is set by now, because the change step ran ensure_draft_fetch_layout.
        return workbench::live::write_fetch_extras_view(workbench::live::fetch_extras_view(*saved.global.fastfetch.layout));
      });
}

commands::Outcome v2_save_draft_sysinfo_items(const commands::Args& args) {
  return edit_draft(
      EditTarget::none(), [&](const std::string&) { return check_item_edits(args); },
      [](DesignModel& draft, const ItemEdits& edits, const std::string&) {
        // Read once and used twice: for the names the page showed and as the seed of a draft
        // without a layout.
        const auto live_layout = workbench::live::read_live_fetch_layout();
        // A name or symbol sent back as the page showed it (the draft's names, else the live
        // file's) is no edit: the rows keep their own, a second entry of one module with
        // another key included.
        const workbench::live::TextMap shown_labels = workbench::live::collect_item_labels(draft.global.fastfetch.layout)
                                                          .or_else([&] { return workbench::live::collect_item_labels(live_layout); })
                                                          .value_or(workbench::live::TextMap{});
        const auto shown_icons = read_text_map_marker(draft, markers::kItemIcons);
        // `sent` must already be trimmed. A module with nothing shown counts as unchanged when
        // nothing is sent; shown "CPU " against sent "CPU" is unchanged too.
        const auto unchanged = [](const auto& shown, const std::string& id, std::string_view sent) {
          const auto it = shown.find(id);
          return it == shown.end() ? sent.empty() : lib::trim_unicode(it->second) == sent;
        };
        // A copy, because the row loop still needs the symbols as they were before this edit to
        // tell an edit from an echo.
        auto icons = shown_icons;
        if (edits.icons)
          for (const auto& [id, icon] : *edits.icons) {
            // Recorded by module even if the layout has no such row.
            const std::string_view t = lib::trim_unicode(icon);
            if (t.empty()) icons.erase(id);
            else icons[id] = std::string(t);
          }
        if (icons.empty()) {
          draft.extra.erase(std::string(markers::kItemIcons));
        } else {
          Json object = Json::object();
          for (const auto& [id, icon] : icons) object[id] = icon;
          draft.extra[std::string(markers::kItemIcons)] = std::move(object);
        }
        const bool icons_on = markers::flag(draft.extra, markers::kSysinfoIcons);
        FetchLayout& layout = ensure_draft_fetch_layout(draft, live_layout);
        bool edited = false;
        for (auto& item : layout.items) {
          if (item.module == "break" || item.keep_native) continue;
          const auto label_before = item.label, icon_before = item.icon;
          if (edits.labels)
            if (auto it = edits.labels->find(item.module); it != edits.labels->end()) {
              const std::string_view t = lib::trim_unicode(it->second);
              if (!unchanged(shown_labels, item.module, t))
                item.label = t.empty() ? std::nullopt : std::optional<std::string>(t);
            }
          if (edits.icons && edits.icons->contains(item.module) &&
              !unchanged(shown_icons, item.module, lib::trim_unicode(edits.icons->at(item.module)))) {
            // `icons` already holds this edit, so a missing entry means the symbol was cleared.
            // The row then falls back to the catalog's symbol if symbols are switched on, or to
            // none.
            if (auto it = icons.find(item.module); it != icons.end()) {
              item.icon = it->second;
            } else {
              const auto* entry = icons_on ? design::sysinfo::fetch_catalog_find_module(item.module) : nullptr;
              item.icon = entry ? entry->icon : std::nullopt;
            }
          }
          // Judged by comparing values, so a change that ends in the same name and symbol does not
          // switch the policy to Replace.
          edited = edited || item.label != label_before || item.icon != icon_before;
        }
        // An edited row is written by the next apply, as a fetch save's are: the rows the
        // design does not hold (a custom row of the user's, a kept entry) stay by fingerprint.
        if (edited) layout.modules_policy = design::sysinfo::MergePolicy::Replace;
      },
      [](const DesignModel&, const ItemEdits&, const std::string&) { return Json(nullptr); });
}

}  // namespace zarnwick::workbench::draft
