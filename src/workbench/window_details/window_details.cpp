/*
 * Two draft commands follow one pattern: read the arguments, then hand edit_draft a target and
 * three callbacks that check the input, change the design and build the reply. Values travel from
 * the check to the change in a small inputs struct whose unset optionals mean that the setting
 * stays as it is. Padding belongs to the one terminal named by the call, while colours,
 * decorations, opacity and blur are written to the global part of the design.
 */
#include "workbench/window_details/window_details.hpp"

#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"
#include "workbench/draft/colors.hpp"
#include "workbench/draft/edit.hpp"
#include "workbench/draft/field_checks.hpp"

namespace zarnwick::workbench::window_details {
namespace {

using design::model::ColorRgb;
using design::model::ansi_role;
using workbench::draft::Checked;
using workbench::draft::DesignModel;
using workbench::draft::Json;

// Ansi tells three cases apart: Keep when the argument is absent, Reset for an empty list, Set for
// a full list of 16. colors counts only with Set.
struct WindowInputs {
  enum class Ansi { Keep, Reset, Set } ansi = Ansi::Keep;
  std::array<ColorRgb, 16> colors{};
  std::optional<std::uint16_t> padding;
  std::optional<bool> hide_decorations;
};

void apply_ansi(DesignModel& d, const WindowInputs& in) {
  auto& roles = d.global.palette.roles;
  if (in.ansi == WindowInputs::Ansi::Reset) {
    for (std::size_t i = 0; i < 16; ++i) roles.erase(ansi_role(i));
    // Both markers go with the roles, so neither a hand-set nor an automatic palette stays marked
    // after the reset.
    d.extra.erase(std::string(workbench::draft::kAutoAnsiMarker));
    d.extra.erase(std::string(workbench::draft::kAnsiManualMarker));
    return;
  }
  if (in.ansi != WindowInputs::Ansi::Set) return;
  // Counts the leading roles that already hold the new colour, and must run before the write
  // below, after which all would match. If role 3 is the first to differ, equal stays 3 and the
  // palette is marked as hand-set. With 16 matches the markers stay untouched, so saving unchanged
  // colours does not swap the automatic marker for the manual one.
  std::size_t equal = 0;
  while (equal < 16) {
    auto it = roles.find(ansi_role(equal));
    if (it == roles.end() || it->second != in.colors[equal]) break;
    ++equal;
  }
  for (std::size_t i = 0; i < 16; ++i) roles[ansi_role(i)] = in.colors[i];
  if (equal < 16) {
    d.extra.erase(std::string(workbench::draft::kAutoAnsiMarker));
    d.extra[std::string(workbench::draft::kAnsiManualMarker)] = true;
  }
}

}  // namespace

commands::Outcome v2_save_draft_window_details(const commands::Args& args) {
  const auto ansi = args.opt_text_list("ansi");
  WindowInputs given;
  given.padding = args.opt_u16("padding");
  given.hide_decorations = args.opt_bool("hideDecorations");
  return workbench::draft::edit_draft(
      workbench::draft::EditTarget::terminal(args.text("terminalId")),
      [&](const std::string&) -> Checked<WindowInputs> {
        WindowInputs in = given;
        if (ansi) {
          if (ansi->empty()) {
            in.ansi = WindowInputs::Ansi::Reset;
          } else if (ansi->size() == 16) {
            for (std::size_t i = 0; i < 16; ++i) {
              auto colour = workbench::draft::require_hex_color((*ansi)[i]);
              if (!colour) return std::unexpected(colour.error());
              in.colors[i] = *colour;
            }
            in.ansi = WindowInputs::Ansi::Set;
          } else {
            return std::unexpected(fmt::format(fmt::runtime(lib::lang_text("Es braucht genau 16 Farben, nicht {}.",
                                                                           "Exactly 16 colors are needed, not {}.")),
                                               ansi->size()));
          }
        }
        // The limit itself is allowed: 64 passes, 65 is refused.
        if (in.padding && *in.padding > kMaxPaddingPx)
          return std::unexpected(fmt::format(
              fmt::runtime(lib::lang_text("Innenabstand höchstens {} px.", "Padding at most {} px.")), kMaxPaddingPx));
        return in;
      },
      [](DesignModel& d, const WindowInputs& in, const std::string& terminal) {
        apply_ansi(d, in);
        if (in.hide_decorations) d.global.hide_decorations = *in.hide_decorations;
        if (in.padding) {
          design::document::TerminalAssignment* assignment = nullptr;
          for (auto& a : d.terminal_assignments)
            if (a.terminal_id == terminal) {
              assignment = &a;
              break;
            }
          if (assignment == nullptr) {
            d.terminal_assignments.push_back(design::document::TerminalAssignment{terminal, {}, {}});
            // Taken from back() only after the push, since growing the vector may move its
            // elements and leave an earlier pointer dangling.
            assignment = &d.terminal_assignments.back();
          }
          // One number serves both directions, so 8 becomes {8, 8}.
          assignment->overrides.padding = design::model::WindowPadding{*in.padding, *in.padding};
        }
      },
      [](const DesignModel&, const WindowInputs&, const std::string&) { return Json(nullptr); });
}

commands::Outcome v2_save_draft_transparency(const commands::Args& args) {
  struct Inputs {
    std::optional<float> opacity;
    std::optional<bool> blur;
  };
  const Inputs given{args.opt_f32("opacity"), args.opt_bool("blur")};
  return workbench::draft::edit_draft(
      workbench::draft::EditTarget::none(),
      [&](const std::string&) -> Checked<Inputs> {
        if (given.opacity) {
          const float v = *given.opacity;
          // NaN compares false against both bounds, so only isfinite stops it; 0.3 and 1.0
          // themselves are allowed.
          if (!std::isfinite(v) || v < kMinOpacity || v > kMaxOpacity)
            return std::unexpected(
                fmt::format(fmt::runtime(lib::lang_text("Ungültige Transparenz {} (erlaubt {}–{})",
                                                        "Invalid opacity {} (allowed {}–{})")),
                            workbench::draft::short_decimal(v), workbench::draft::short_decimal(kMinOpacity),
                            workbench::draft::short_decimal(kMaxOpacity)));
        }
        return given;
      },
      [](DesignModel& d, const Inputs& in, const std::string&) {
        if (in.opacity) d.global.transparency.opacity = *in.opacity;
        if (in.blur) d.global.transparency.blur = *in.blur;
      },
      [](const DesignModel& saved, const Inputs&, const std::string&) {
        // The reply is read from the saved design, not the inputs, so a call that sets only blur
        // still returns the stored opacity, or null if none is set.
        const auto& t = saved.global.transparency;
        Json reply = Json::object();
        reply["opacity"] = t.opacity ? platform::json::f32(*t.opacity) : Json(nullptr);
        reply["blur"] = t.blur ? Json(*t.blur) : Json(nullptr);
        return reply;
      });
}

}  // namespace zarnwick::workbench::window_details
