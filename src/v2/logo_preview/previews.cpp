/*
 * Answers two preview commands with a logo's printed lines as JSON. Both validate the name first,
 * one then lets `logo_names` pick the logo while the other takes the name as given, and both get
 * their text from `logo_preview_lines`. A logo that cannot be resolved or printed does not fail
 * the command; the reply then carries an empty list of lines.
 */
#include "v2/logo_preview/previews.hpp"

#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/logos.hpp"
#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "lib/unicode.hpp"
#include "v2/logo_names/logo_names.hpp"

namespace zarnwick::v2::logo_preview {
namespace fastfetch = adapters::fastfetch;

std::vector<std::string> logo_preview_lines(const std::optional<std::string>& name, PreviewDesign design) {
  if (!name) return {};
  const bool distro = design == PreviewDesign::Distro;
  // A throwaway design, never stored here, so that the name passes through `resolve_fetch_logo`
  // like the logo of a design. Both kinds use the distro mode; `design` changes only the two texts
  // given here.
  design::document::DesignModel preview =
      design::document::new_empty_design(distro ? "distro-preview" : "builtin-preview", distro ? "Distro" : "Builtin");
  preview.global.logo.mode = design::logo::LogoMode::Distro;
  preview.global.logo.distro = *name;
  design::sysinfo::FetchLayout layout;
  fastfetch::resolve_fetch_logo(layout, preview.global.logo);
  // Only a built-in logo can be printed by name; any other outcome ends with no lines. The pointer
  // looks into `layout`, which must therefore live until the rendering below is done.
  const auto* builtin = std::get_if<design::sysinfo::FetchLogoBuiltin>(&layout.logo);
  if (!builtin) return {};
  const fastfetch::FastfetchContext context = fastfetch::fastfetch_context();
  // Checked before the runner is used, so without a fastfetch executable nothing is started.
  if (!context.executable) return {};
  auto printed = fastfetch::render_builtin_logo(context.runner(), builtin->name);
  if (!printed) return {};
  std::vector<std::string> lines;
  lines.reserve(printed->size());
  // Only the end of a line is trimmed, as leading spaces shape the picture. Blank lines stay as
  // empty strings, which keeps the logo's height.
  for (const std::string& line : *printed) lines.emplace_back(lib::trim_unicode_end(line));
  return lines;
}

DistroLogoPreview preview_distro_logo(bool small, const std::optional<std::string>& distro) {
  logo_names::PickedLogo picked = logo_names::pick_distro_preview_logo(small, distro);
  DistroLogoPreview preview;
  // Must come before the move below, which empties `picked.name`.
  preview.lines = logo_preview_lines(picked.name, PreviewDesign::Distro);
  preview.distro = std::move(picked.name);
  preview.small_available = picked.small_available;
  return preview;
}

DistroLogoPreview preview_builtin_logo(const std::string& name) {
  // A failed listing becomes an empty list, so the preview itself still goes ahead.
  const auto logos = fastfetch::list_fastfetch_logos(fastfetch::fastfetch_context().runner())
                         .value_or(std::vector<std::string>{});
  DistroLogoPreview preview;
  preview.small_available = logo_names::find_small_logo_variant(name, logos).has_value();
  preview.lines = logo_preview_lines(name, PreviewDesign::Builtin);
  preview.distro = name;
  return preview;
}

Json serialize_distro_logo_preview(const DistroLogoPreview& preview) {
  Json out = Json::object();
  // Null when no logo was picked; the key is always there.
  out["distro"] = preview.distro ? Json(*preview.distro) : Json(nullptr);
  out["lines"] = Json::array();
  for (const auto& line : preview.lines) out["lines"].push_back(line);
  out["small_available"] = preview.small_available;
  return out;
}

lib::commands::Outcome v2_preview_distro_logo(const lib::commands::Args& args) {
  const bool small = args.boolean("small");
  std::optional<std::string> distro = args.opt_text("distro");
  if (distro) {
    // The text returned by the check, not the raw argument, is what goes on to the preview.
    auto checked = logo_names::validate_distro_logo_name(*distro);
    if (!checked) return lib::commands::fail_message(std::move(checked.error()));
    // A blank name asks for the running distribution's logo, as an absent one does.
    distro = checked->empty() ? std::nullopt : std::optional<std::string>(std::move(*checked));
  }
  return lib::commands::ok(serialize_distro_logo_preview(preview_distro_logo(small, distro)));
}

lib::commands::Outcome v2_preview_builtin_logo(const lib::commands::Args& args) {
  auto checked = logo_names::validate_distro_logo_name(args.text("name"));
  if (!checked) return lib::commands::fail_message(std::move(checked.error()));
  // Unlike the distro command, this one has no logo to fall back on, so an empty name is an error.
  if (checked->empty())
    return lib::commands::fail_message(
        lib::lang_text("Logo-Name darf nicht leer sein.", "The logo name must not be empty."));
  return lib::commands::ok(serialize_distro_logo_preview(preview_builtin_logo(*checked)));
}

}  // namespace zarnwick::v2::logo_preview
