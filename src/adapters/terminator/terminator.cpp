/*
 * Turns a terminal request into an edited copy of the user's Terminator configuration and reads
 * that configuration back into a request. Generating checks the folder, validates, reads the file,
 * merges in memory and plans one file write, or none when the text would stay the same. Removal
 * compares the file with its recorded original and takes back the managed settings alone, so other
 * lines keep their current state. Two thread-local caches, one for merged and one for parsed text,
 * belong to the thread and not to an adapter object, so their keys must hold everything a result
 * depends on.
 */
#include "adapters/terminator/terminator.hpp"

#include <system_error>

#include <fmt/format.h>

#include "adapters/last_parse.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "system/text/text.hpp"

namespace zarnwick::adapters::terminator {
namespace {

namespace dv = design::validation;

std::string quoted_colour(const ColorRgb& c) { return "\"" + design::model::format_hex(c) + "\""; }

// Whole numbers without a fraction ("12"), others in their shortest form ("10.5").
std::string font_size_text(float size) { return fmt::format("{}", size); }

Path config_file(const Path& folder) { return folder / "config"; }

// The object keeps the folder and no file content, so reading and generating pick up an edit the
// user made since the last call.
class TerminatorAdapter final : public TerminalAdapter {
 public:
  explicit TerminatorAdapter(Path folder) : folder_(std::move(folder)) {}

  std::string adapter_id() const override { return "terminator"; }
  std::string adapter_display_name() const override { return "Terminator"; }
  IntegrationTarget adapter_config_paths() const override { return StructuredMerge{config_file(folder_)}; }
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override {
    return terminator_read_current(folder_);
  }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const override;
  std::optional<PreviewLaunch> adapter_preview_launch(const Path& temp_folder) const override {
    return PreviewLaunch{"terminator.conf", {"--config=" + (temp_folder / "terminator.conf").string()}};
  }
  Issues adapter_validate_request(const TerminalApplyRequest& request) const override;
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const override;
  Result<void> adapter_write_managed_file(std::string_view content) const override {
    return write_managed_file(config_file(folder_), content);
  }
  std::vector<Path> adapter_files() const override { return {config_file(folder_)}; }

 private:
  Path folder_;
};

// Adds Terminator's limits to the rules shared by the terminals. Blur and cursor trail raise an
// issue only when switched on, so an explicit false passes. The optional values raise one as soon
// as they are present: a line height of 100 is reported just like one of 120.
Issues TerminatorAdapter::adapter_validate_request(const TerminalApplyRequest& r) const {
  Issues issues = validate_terminal_request(r);
  if (r.background_image)
    dv::push_issue(issues, "background_image", "Terminator unterstützt keine nativen Hintergrundbilder",
                   "Terminator does not support native background images");
  if (r.background_blur.value_or(false))
    dv::push_issue(issues, "background_blur", "Terminator unterstützt kein Hintergrund-Weichzeichnen",
                   "Terminator does not support native background blur");
  if (r.cursor_trail.value_or(false))
    dv::push_issue(issues, "cursor_trail", "Terminator unterstützt keine animierte Cursor-Spur",
                   "Terminator does not support animated cursor trails");
  if (r.line_height_percent)
    dv::push_issue(issues, "line_height_percent", "Terminator kennt keine einstellbare Zeilenhöhe in der Konfiguration",
                   "Terminator has no configurable line height");
  if (r.letter_spacing_px)
    dv::push_issue(issues, "letter_spacing_px",
                   "Terminator kennt keinen einstellbaren Zeichenabstand in der Konfiguration",
                   "Terminator has no configurable letter spacing");
  if (r.padding)
    dv::push_issue(issues, "padding", "Terminator unterstützt keinen Innenabstand des Fensters",
                   "Terminator does not support internal window padding");
  if (r.custom_shaders)
    dv::push_issue(issues, "custom_shaders", "Terminator unterstützt keine eigenen Shader",
                   "Terminator does not support custom shaders");
  return issues;
}

// The request is validated before the file is read, so a request with errors fails without looking
// at the existing text. A plan is returned here; the file itself is not written.
Result<PlannedComponent> TerminatorAdapter::adapter_generate(const TerminalApplyRequest& request) const {
  if (auto dir = lib::require_absolute_dir(folder_); !dir) return std::unexpected(dir.error());
  if (const auto issues = adapter_validate_request(request); dv::has_errors(issues))
    return std::unexpected(lib::AppError::validation_failed(lib::lang_text("Prüfung für Terminator fehlgeschlagen: ",
                                                                           "Terminator validation failed: ") +
                                                            dv::errors_debug_list(issues)));
  auto existing = terminator_read_config(folder_);
  if (!existing) return std::unexpected(existing.error());

  // Merged again only for another text or request than ones merged before.
  std::optional<SharedText> existing_text;
  if (*existing) existing_text = SharedText{**existing};
  static thread_local LastParse<std::pair<std::optional<SharedText>, TerminalApplyRequest>, std::string> last;
  // The function captures nothing and works on the key alone. Anything else that influenced the
  // merged text would have to join the key, or an outdated result could be returned.
  std::string result = last.get(std::pair{std::move(existing_text), request}, [](const auto& in) {
    // The line endings are noted before merging because both merge steps return LF text. They are
    // put back once at the end; without that, a CRLF file would count as changed on each apply.
    const bool crlf = in.first && is_crlf_text(in.first->text());
    std::optional<std::string_view> base;
    if (in.first) base = in.first->text();
    std::string merged = terminator_merge_profile(base, terminator_profile_entries(in.second));
    merged = terminator_set_borderless(merged, in.second.hide_decorations);
    if (crlf) merged = to_crlf(merged);
    return std::pair{std::move(merged), true};
  });

  PlannedComponent component;
  // An empty component means there is nothing to apply. When no file exists yet, this comparison
  // is skipped and the new file is planned.
  if (*existing && result == ***existing) return component;
  component.files.push_back(new_planned_file(
      config_file(folder_),
      lib::lang_text("Terminator-Konfiguration (~/.config/terminator/config) aktualisieren",
                     "Update the Terminator configuration (~/.config/terminator/config)"),
      std::move(result)));
  return component;
}

// Plans the way back to the recorded original without writing it. What happens depends on that
// original: a symlink is left alone, a file that did not exist loses the managed settings and may
// be deleted, and a regular file gets its old managed values back. An empty list means no change.
Result<std::vector<lib::SavedPath>> TerminatorAdapter::adapter_removal_changes(const RemovalContext& ctx) const {
  std::vector<lib::SavedPath> out;
  auto config_dir = lib::user_config_dir();
  if (!config_dir) return out;
  const Path path = *config_dir / "terminator" / "config";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return out;

  const auto original = ctx.original_entry ? ctx.original_entry(path) : std::nullopt;
  // Without the query there is no applied-state record to compare with.
  auto unchanged = ctx.unchanged_since_apply ? ctx.unchanged_since_apply(path) : Result<bool>(false);
  if (!unchanged) return std::unexpected(unchanged.error());
  // Without a recorded original, or after a later edit, the managed values can no longer be told
  // from the user's own. Lenient removal then skips the file, while strict removal stops with an
  // error.
  if (!original || !*unchanged) {
    if (ctx.lenient) return out;
    return std::unexpected(lib::AppError::validation_failed(lib::lang_text(
        "Die Terminator-Datei wurde nach Zarnwick geändert. Übernimm den Stand zuerst in den Entwurf oder stelle "
        "den Ursprung wieder her.",
        "The Terminator file was changed after Zarnwick. Take that state into the draft first or restore the "
        "original state.")));
  }

  if (std::holds_alternative<lib::SavedSymlink>(original->state)) return out;
  auto current_bytes = lib::read_text_file_shared(path, lib::kTextFileCap);
  if (!current_bytes) return std::unexpected(current_bytes.error());
  const std::string* current = current_bytes->get();

  if (std::holds_alternative<lib::SavedMissing>(original->state)) {
    std::string rest = terminator_restore_profile_keys(*current, {});
    rest = terminator_apply_borderless(rest, std::nullopt);
    // If only headers and comments remain, the file goes away again, as it did not exist before.
    // Any other remaining line keeps the file, and it is rewritten only if something was taken
    // out.
    if (terminator_is_bare_skeleton(rest)) out.push_back(lib::SavedPath{path, lib::SavedMissing{}});
    else if (rest != *current) out.push_back(saved_regular_file(path, rest, file_mode_or_default(path)));
    return out;
  }

  const auto& recorded = std::get<lib::SavedRegular>(original->state);
  const std::string original_text = recorded_text(recorded).value_or("");
  // The old values go into the current text instead of the old text replacing it, so unmanaged
  // lines stay as they are now.
  std::string restored = terminator_restore_profile_keys(*current, terminator_collect_profile_keys(original_text));
  // An original without the key reads as no value, which removes the key instead of writing False.
  restored = terminator_apply_borderless(restored, terminator_read_borderless(original_text));
  if (restored != *current) out.push_back(saved_regular_file(path, restored, file_mode_or_default(path)));
  return out;
}

}  // namespace

// Builds the pairs in the order of kManagedProfileKeys, so a new key needs the matching place in
// both. Parts the request lacks add no pair. A font size without a family still needs a name in
// the value: size 10.5 alone gives "Monospace 10.5".
ProfileEntries terminator_profile_entries(const TerminalApplyRequest& r) {
  ProfileEntries entries;
  if (r.font_family || r.font_size) {
    std::string font = r.font_family.value_or("Monospace");
    if (r.font_size) font += " " + font_size_text(*r.font_size);
    // ConfigObj ends an unquoted value at "#"; the reader strips the quotes again.
    if (font.find('#') != std::string::npos) font = "\"" + font + "\"";
    entries.emplace_back("font", std::move(font));
    // Terminator ignores the profile's own font while the system font is in use, so the two keys
    // go together.
    entries.emplace_back("use_system_font", "False");
  }
  if (r.colors) {
    entries.emplace_back("foreground_color", quoted_colour(r.colors->foreground));
    entries.emplace_back("background_color", quoted_colour(r.colors->background));
    if (r.colors->cursor) entries.emplace_back("cursor_color", quoted_colour(*r.colors->cursor));
    std::string palette;
    for (const auto& c : r.colors->ansi) {
      if (!palette.empty()) palette += ':';
      palette += design::model::format_hex(c);
    }
    // The quotes enclose the whole list, not each colour, because the ":"-separated colours form
    // one value.
    entries.emplace_back("palette", "\"" + palette + "\"");
  }
  if (r.cursor_shape) {
    const auto shape = system::text::unicode_lower(*r.cursor_shape);
    entries.emplace_back("cursor_shape", shape == "underline"                    ? "underline"
                                         : (shape == "beam" || shape == "ibeam") ? "ibeam"
                                                                                 : "block");
  }
  if (r.cursor_blink) entries.emplace_back("cursor_blink", *r.cursor_blink ? "True" : "False");
  if (r.background_opacity) {
    // Type and darkness are written as a pair, so going back to full opacity also resets an
    // earlier "transparent". An opacity of 0.85 gives transparent and 0.85; 1.0 gives solid and
    // 1.0.
    if (*r.background_opacity >= 1.0f) {
      entries.emplace_back("background_type", "solid");
      entries.emplace_back("background_darkness", "1.0");
    } else {
      entries.emplace_back("background_type", "transparent");
      entries.emplace_back("background_darkness", fmt::format("{:.2f}", *r.background_opacity));
    }
  }
  return entries;
}

// Callers must tell three outcomes apart: an error for an unusable folder or a failed read, an
// empty optional when there is no file to reach, and the text. The status call follows symlinks,
// so a linked config is read through its target.
Result<std::optional<lib::SharedBytes>> terminator_read_config(const Path& folder) {
  auto dir = lib::require_absolute_dir(folder);
  if (!dir) return std::unexpected(dir.error());
  const Path path = config_file(folder);
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) return std::optional<lib::SharedBytes>{};
  auto text = lib::read_text_file_shared(path, lib::kTextFileCap);
  if (!text) return std::unexpected(text.error());
  return std::optional<lib::SharedBytes>{std::move(*text)};
}

Result<std::optional<TerminalApplyRequest>> terminator_read_current(const Path& folder) {
  auto text = terminator_read_config(folder);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<TerminalApplyRequest>{};
  // Read each time; parsed again only when the bytes differ from ones parsed before.
  static thread_local LastParse<SharedText, TerminalApplyRequest> last;
  // The bytes move into the cache key, so the text must not be used after this call.
  return std::optional<TerminalApplyRequest>{last.get(SharedText{std::move(**text)}, [](const SharedText& in) {
    return std::pair{terminator_parse_settings(in.text()), true};
  })};
}

}  // namespace zarnwick::adapters::terminator

namespace zarnwick::adapters {
std::shared_ptr<const TerminalAdapter> make_terminator_adapter(const FolderAdapterData& data) {
  return std::make_shared<terminator::TerminatorAdapter>(data.folder);
}
}  // namespace zarnwick::adapters
