/*
 * Produces the text of fastfetch's logos for two page commands. Both check the requested name,
 * build a DistroLogoPreview through logo_preview_lines and send it through the same serializer.
 * The distribution command first looks for a kept result in a JSON file in the program's cache
 * folder and stores a new one after a run that printed something; the built-in command does not
 * use that file. One mutex guards the reading and rewriting of the file.
 */
#include "services/logo_preview/previews.hpp"

#include <mutex>

#include "adapters/fastfetch/generate.hpp"
#include "adapters/fastfetch/logos.hpp"
#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "platform/json/json.hpp"
#include "system/detection.hpp"
#include "system/distribution.hpp"
#include "workbench/logo_names/logo_names.hpp"

namespace zarnwick::services::logo_preview {
namespace fastfetch = adapters::fastfetch;

// Puts the name into a throw-away design, so that it is resolved by resolve_fetch_logo from design
// settings. `design` changes only that design's id and title. The empty list stands for each kind
// of failure, so a caller cannot tell them apart.
std::vector<std::string> logo_preview_lines(const std::optional<std::string>& name, PreviewDesign design) {
  if (!name) return {};
  const bool distro = design == PreviewDesign::Distro;
  design::document::DesignModel preview =
      design::document::new_empty_design(distro ? "distro-preview" : "builtin-preview", distro ? "Distro" : "Builtin");
  preview.global.logo.mode = design::logo::LogoMode::Distro;
  preview.global.logo.distro = *name;
  design::sysinfo::FetchLayout layout;
  fastfetch::resolve_fetch_logo(layout, preview.global.logo);
  const auto* builtin = std::get_if<design::sysinfo::FetchLogoBuiltin>(&layout.logo);
  // Only a built-in logo has a name that fastfetch can be asked to print; a name resolved to
  // anything else gives no lines.
  if (!builtin) return {};
  const fastfetch::FastfetchContext context = fastfetch::fastfetch_context();
  if (!context.executable) return {};
  auto printed = fastfetch::render_builtin_logo(context.runner(), builtin->name);
  if (!printed) return {};
  std::vector<std::string> lines;
  lines.reserve(printed->size());
  // Blank lines are kept as empty strings, so the logo keeps its height.
  for (const std::string& line : *printed) lines.emplace_back(lib::trim_unicode_end(line));
  return lines;
}

namespace {

// A handful of keys: the running distribution's logo, its small variant, a few chosen ones.
constexpr std::size_t kKeptLogos = 16;
constexpr std::uint64_t kLogoCacheCap = 1024 * 1024;
// Held by keep_distro_logo from its read to its write, so that two threads cannot each rewrite the
// file from the same old content and lose an entry. It is not held while fastfetch runs.
std::mutex g_logo_cache_mutex;

}  // namespace

// Without a key the cache is neither read nor written. `small` and `distro` are part of the key,
// so the normal logo, the small one and each named one have entries of their own.
std::optional<std::string> distro_logo_cache_key(bool small, const std::optional<std::string>& distro) {
  const fastfetch::FastfetchContext context = fastfetch::fastfetch_context();
  if (!context.executable) return std::nullopt;
  const std::string program = context.executable->string();
  auto version = system::program_version(program);
  if (!version) return std::nullopt;
  const auto os = system::read_os_release();
  // An array with fixed places and null for what is absent keeps the parts apart: a missing distro
  // cannot be mistaken for a name, nor can one part run into the next.
  Json key = Json::array({os ? Json(os->id) : Json(nullptr), os && os->version_id ? Json(*os->version_id) : Json(nullptr),
                          os ? Json(os->pretty_name) : Json(nullptr), small, distro ? Json(*distro) : Json(nullptr),
                          program, *version});
  return platform::json::write_compact(key);
}

namespace {
// Anything unreadable or of the wrong shape counts as not kept, and the caller then makes the
// preview afresh.
std::optional<DistroLogoPreview> kept_distro_logo(const std::filesystem::path& file, const std::string& key) {
  std::lock_guard lock(g_logo_cache_mutex);
  auto text = lib::read_text_file_capped(file, kLogoCacheCap);
  if (!text) return std::nullopt;
  auto parsed = platform::json::parse(*text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  for (const Json& entry : *parsed) {
    if (!entry.is_object() || entry.value("key", std::string()) != key) continue;
    auto lines = entry.find("lines");
    auto distro = entry.find("distro");
    auto small = entry.find("small_available");
    // The types are checked before the values are read below. A matching entry of the wrong shape
    // ends the search; the next keep_distro_logo for this key replaces it.
    if (lines == entry.end() || !lines->is_array() || distro == entry.end() || !(distro->is_string() || distro->is_null()) ||
        small == entry.end() || !small->is_boolean())
      return std::nullopt;
    DistroLogoPreview preview;
    for (const Json& line : *lines) {
      if (!line.is_string()) return std::nullopt;
      preview.lines.push_back(line.get<std::string>());
    }
    if (distro->is_string()) preview.distro = distro->get<std::string>();
    preview.small_available = small->get<bool>();
    return preview;
  }
  return std::nullopt;
}

// Writes the new entry first, then the old ones in their order, leaving out the one with the same
// key, up to 16 in all. With 16 kept and a new key, the last one drops out. Reading an entry does
// not move it, so the order is that of writing. A failed write is ignored, as it only costs
// another run later.
void keep_distro_logo(const std::filesystem::path& file, const std::string& key, const DistroLogoPreview& preview) {
  std::lock_guard lock(g_logo_cache_mutex);
  Json kept = Json::array();
  // When the file is absent, unreadable or not an array, `kept` stays empty and the file is
  // started anew.
  if (auto text = lib::read_text_file_capped(file, kLogoCacheCap))
    if (auto parsed = platform::json::parse(*text); parsed && parsed->is_array()) kept = std::move(*parsed);
  Json entry = serialize_distro_logo_preview(preview);
  entry["key"] = key;
  Json next = Json::array({std::move(entry)});
  for (Json& old : kept)
    if (next.size() < kKeptLogos && old.is_object() && old.value("key", std::string()) != key) next.push_back(std::move(old));
  (void)lib::atomic_write(file, platform::json::write_compact(next));
}

}  // namespace

// A missing key or cache folder only turns the keeping off; the preview is still made.
DistroLogoPreview preview_distro_logo(bool small, const std::optional<std::string>& distro) {
  // fastfetch runs twice for a logo (its list, then the logo): the lines are kept per
  // distribution and fastfetch version, so a start runs it only when either changed.
  const auto key = distro_logo_cache_key(small, distro);
  const auto dir = lib::app_cache_dir();
  const auto file = dir ? std::optional(*dir / "distro-logos.json") : std::nullopt;
  if (key && file)
    if (auto kept = kept_distro_logo(*file, *key)) return std::move(*kept);
  workbench::logo_names::PickedLogo picked = workbench::logo_names::pick_distro_preview_logo(small, distro);
  DistroLogoPreview preview;
  // The lines must be made before the next statement moves the name out of `picked`. Without a
  // picked name they are empty, and nothing is kept.
  preview.lines = logo_preview_lines(picked.name, PreviewDesign::Distro);
  preview.distro = std::move(picked.name);
  preview.small_available = picked.small_available;
  // A failed run is not kept: the next call tries again.
  if (key && file && !preview.lines.empty()) keep_distro_logo(*file, *key, preview);
  return preview;
}

// When the list of logos cannot be had, an empty one takes its place, so the failure affects
// small_available and the lines are still asked for.
DistroLogoPreview preview_builtin_logo(const std::string& name) {
  const auto logos = fastfetch::list_fastfetch_logos(fastfetch::fastfetch_context().runner())
                         .value_or(std::vector<std::string>{});
  DistroLogoPreview preview;
  preview.small_available = workbench::logo_names::find_small_logo_variant(name, logos).has_value();
  preview.lines = logo_preview_lines(name, PreviewDesign::Builtin);
  preview.distro = name;
  return preview;
}

// Serves both the reply to the page and the kept entry, to which keep_distro_logo adds "key". The
// names and types written here must match what kept_distro_logo reads; after a change to them,
// entries already in the file may no longer be accepted.
Json serialize_distro_logo_preview(const DistroLogoPreview& preview) {
  Json out = Json::object();
  out["distro"] = preview.distro ? Json(*preview.distro) : Json(nullptr);
  // Set before the loop, so a preview without lines gives an empty array and not a missing member.
  out["lines"] = Json::array();
  for (const auto& line : preview.lines) out["lines"].push_back(line);
  out["small_available"] = preview.small_available;
  return out;
}

commands::Outcome v2_preview_distro_logo(const commands::Args& args) {
  const bool small = args.boolean("small");
  std::optional<std::string> distro = args.opt_text("distro");
  if (distro) {
    // The checked form of the name is used from here on, both for the cache key and for picking
    // the logo.
    auto checked = workbench::logo_names::validate_distro_logo_name(*distro);
    if (!checked) return commands::fail_message(std::move(checked.error()));
    // A blank name asks for the running distribution's logo, as an absent one does.
    distro = checked->empty() ? std::nullopt : std::optional<std::string>(std::move(*checked));
  }
  return commands::ok(serialize_distro_logo_preview(preview_distro_logo(small, distro)));
}

commands::Outcome v2_preview_builtin_logo(const commands::Args& args) {
  auto checked = workbench::logo_names::validate_distro_logo_name(args.text("name"));
  if (!checked) return commands::fail_message(std::move(checked.error()));
  // A blank name is refused here, because this command has no running distribution to fall back on
  // as v2_preview_distro_logo does.
  if (checked->empty())
    return commands::fail_message(
        lib::lang_text("Logo-Name darf nicht leer sein.", "The logo name must not be empty."));
  return commands::ok(serialize_distro_logo_preview(preview_builtin_logo(*checked)));
}

}  // namespace zarnwick::services::logo_preview
