/*
 * Writes the Kitty side of a terminal look: the text of zarnwick.conf, the include line that pulls
 * it into kitty.conf, and the steps that take both away again. The adapter class holds little
 * beyond its folder data and passes most calls to the free functions below. For a new look it
 * checks the folder, validates the request, settles the shell_integration value, builds the
 * managed text and returns one planned file with a reload signal. Reading current settings goes to
 * kitty_read_current, whose key handling has to stay the inverse of what kitty_managed_text
 * prints.
 */
#include "adapters/kitty/kitty.hpp"

#include <csignal>
#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "adapters/managed/edits.hpp"
#include "adapters/terminal_rules.hpp"
#include "design/model/color.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::kitty {
namespace {

using design::model::format_hex;
using design::model::ImageFit;

// Splits at runs of ASCII white space. The words are views into `line`, so they must not outlive
// its text. Trailing space leaves an empty last stretch, which the `i > start` test drops.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n'; };
  while (i < line.size()) {
    while (i < line.size() && space(line[i])) ++i;
    const auto start = i;
    while (i < line.size() && !space(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Puts one space between words whatever stood there before, so values that differ only in spacing
// compare equal. A `from` past the end gives an empty string.
std::string join(const std::vector<std::string_view>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) out += ' ';
    out += words[i];
  }
  return out;
}

// Contain and Stretch share "scaled", and the reader turns "scaled" into Contain, so a Stretch
// image comes back as Contain after a write and a read. The return after the switch covers a value
// outside the named cases.
std::string_view layout_name(ImageFit fit) {
  switch (fit) {
    case ImageFit::Cover: return "cscaled";
    case ImageFit::Contain:
    case ImageFit::Stretch: return "scaled";
    case ImageFit::Center: return "centered";
    case ImageFit::Tile: return "tiled";
  }
  return "cscaled";
}

// The key must equal the whole first word: "background" does not match a "background_image" line,
// and "#background" does not match either. A key without a value is passed over and the search
// goes on.
std::optional<std::string> first_value_of(std::string_view text, std::string_view key) {
  for (auto line : managed::split_text_lines(text)) {
    const auto w = words_of(line);
    if (w.size() >= 2 && w[0] == key) return join(w, 1);
  }
  return std::nullopt;
}

class KittyAdapter final : public TerminalAdapter {
 public:
  explicit KittyAdapter(KittyAdapterData data) : data_(std::move(data)) {}

  std::string adapter_id() const override { return "kitty"; }
  std::string adapter_display_name() const override { return "Kitty"; }
  IntegrationTarget adapter_config_paths() const override {
    return IncludeDirective{main_path(), std::string(kHookLine), managed_path()};
  }
  Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override {
    return kitty_read_current(data_.folder, data_.include_confinement);
  }
  Result<std::vector<lib::SavedPath>> adapter_removal_changes(const RemovalContext& ctx) const override {
    return kitty_removal_changes(ctx);
  }
  // The preview gets its own kitty.conf in the temporary folder, and --config makes kitty load
  // that file in place of the user's.
  std::optional<PreviewLaunch> adapter_preview_launch(const Path& temp_folder) const override {
    return PreviewLaunch{"kitty.conf", {"--config", (temp_folder / "kitty.conf").string()}};
  }
  std::vector<std::string> adapter_settings_summary(std::string_view first, std::string_view second) const override {
    return kitty_settings_summary(first, second);
  }
  Issues adapter_validate_request(const TerminalApplyRequest& request) const override {
    auto issues = validate_terminal_request(request);
    if (request.custom_shaders)
      design::validation::push_issue(issues, "custom_shaders", "Eigene Kitty-Shader bindet Zarnwick noch nicht ein",
                                     "Zarnwick does not integrate custom Kitty shaders yet");
    return issues;
  }
  Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& request) const override {
    // The folder is checked before anything else because both target paths are built from it. No
    // kitty.conf is read for a request that fails here or in validation.
    if (auto dir = lib::require_absolute_dir(data_.folder); !dir) return std::unexpected(dir.error());
    const auto issues = adapter_validate_request(request);
    if (design::validation::has_errors(issues))
      return std::unexpected(lib::AppError::validation_failed(design::validation::localized(
          "Prüfung der Kitty-Konfiguration fehlgeschlagen: {}", "Kitty configuration validation failed: {}",
          error_messages_joined(issues))));
    // The reader worked the value out from the kitty.conf it read; a request from elsewhere has
    // the file read here.
    const auto& read_back = request.shell_integration;
    // The path comparison matters because a request can be read from one folder and applied to
    // another; the value found in a different kitty.conf says nothing about this one.
    const auto content = kitty_managed_text(request, read_back && read_back->file == main_path()
                                                         ? read_back->value
                                                         : kitty_shell_integration_value(main_path()));
    PlannedComponent out;
    out.files.push_back(new_hook_planned_file(
        main_path(), std::string(kHookLine), managed_path(),
        lib::lang_text("Verwaltete Kitty-Konfiguration per include einbinden",
                       "Apply Zarnwick managed Kitty configuration via include"),
        content));
    if (auto signal = adapter_reload_signal()) out.reload = *signal;
    return out;
  }
  // Kitty reloads its configuration on SIGUSR1, so running windows take up the new look without a
  // restart.
  std::optional<ReloadSignal> adapter_reload_signal() const override { return ReloadSignal{"kitty", SIGUSR1}; }
  Result<void> adapter_write_managed_file(std::string_view content) const override {
    return write_managed_file(managed_path(), content);
  }
  std::vector<Path> adapter_files() const override { return {main_path(), managed_path()}; }

 private:
  Path main_path() const { return data_.folder / "kitty.conf"; }
  Path managed_path() const { return data_.folder / "zarnwick.conf"; }

  KittyAdapterData data_;
};

}  // namespace

// A key without a value counts as no setting, so the caller keeps what an earlier line gave. The
// line must be trimmed already: the comment test looks at its first character alone.
std::optional<std::vector<std::string>> shell_integration_words(std::string_view trimmed_line) {
  if (trimmed_line.empty() || trimmed_line.front() == '#') return std::nullopt;
  const auto w = words_of(trimmed_line);
  if (w.size() < 2 || w[0] != kShellIntegrationKey) return std::nullopt;
  return std::vector<std::string>(w.begin() + 1, w.end());
}

// Kitty's shell integration switches the cursor to a bar at the prompt, which would hide the
// chosen cursor_shape; "no-cursor" stops that. For example "enabled" becomes "enabled no-cursor",
// while "disabled" stays as it is because the integration is then off altogether.
std::string shell_integration_to_write(std::optional<std::vector<std::string>> value) {
  if (!value) return "no-cursor";
  if (std::find_if(value->begin(), value->end(), [](const std::string& s) {
        return s == "disabled" || s == "no-cursor";
      }) == value->end())
    value->push_back("no-cursor");
  std::string out;
  for (std::size_t i = 0; i < value->size(); ++i) out += (i ? " " : "") + (*value)[i];
  return out;
}

std::string kitty_shell_integration_value(const Path& kitty_conf) {
  auto text = lib::read_config_text(kitty_conf);
  if (!text) return "no-cursor";
  return kitty_shell_integration_value_of(*text);
}

// The last valid line wins, as each one overwrites `value`. With "shell_integration enabled"
// followed by "# shell_integration disabled", the second hit is a comment and yields nothing, so
// the result is "enabled no-cursor".
std::string kitty_shell_integration_value_of(std::string_view all) {
  std::optional<std::vector<std::string>> value;
  // Only a line holding the key can set it: the lines around each place the key stands, in
  // order, not every line of a file that is mostly comments.
  constexpr std::string_view kKey = kShellIntegrationKey;
  const std::boyer_moore_horspool_searcher searcher(kKey.begin(), kKey.end());
  const auto find_from = [&](std::size_t from) {
    // A hit on a last line that ends in a line feed makes the next start equal to the size, so the
    // search ends here.
    if (from >= all.size()) return std::string_view::npos;
    const auto at = searcher(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()).first;
    return at == all.end() ? std::string_view::npos : static_cast<std::size_t>(at - all.begin());
  };
  for (std::size_t hit = find_from(0); hit != std::string_view::npos;) {
    // The hit may lie anywhere in its line, in a comment for instance, so the line is widened to
    // both ends and judged as a whole by shell_integration_words.
    const std::size_t before = all.rfind('\n', hit);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    const std::size_t nl = all.find('\n', hit);
    std::string_view line = all.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto words = shell_integration_words(lib::trim_unicode(line))) value = std::move(words);
    // The search resumes on the next line, so a line that holds the key twice is looked at once.
    hit = nl == std::string_view::npos ? std::string_view::npos : find_from(nl + 1);
  }
  return shell_integration_to_write(std::move(value));
}

// A field that is not set in the request writes no line, which leaves the user's own setting in
// force. Keys and value formats must stay readable for apply_line in the reader, or the look is
// lost on the next read.
std::string kitty_managed_text(const TerminalApplyRequest& r, std::string_view shell_integration) {
  std::string out = "# ── Zarnwick Managed Configuration ";
  for (int i = 0; i < 44; ++i) out += "─";
  out += "\n";
  out += "# Automatically generated by Zarnwick. Changes here take precedence.\n\n";
  // The initial size takes effect only while kitty does not remember the last window size, hence
  // the "no". The suffix "c" counts cells rather than pixels.
  out += "remember_window_size  no\ninitial_window_width  104c\ninitial_window_height 32c\n\n";
  const auto line = [&](std::string_view text) {
    out += text;
    out += '\n';
  };
  if (r.font_family) {
    line(fmt::format("font_family      {}", *r.font_family));
    line("bold_font        auto");
    line("italic_font      auto");
    line("bold_italic_font auto");
  }
  if (r.font_size) line(fmt::format("font_size        {:.1f}", *r.font_size));
  if (r.line_height_percent) line(fmt::format("modify_font      cell_height {}%", *r.line_height_percent));
  if (r.letter_spacing_px) line(fmt::format("modify_font      cell_width {}px", static_cast<int>(*r.letter_spacing_px)));
  if (r.cursor_shape) {
    line(fmt::format("cursor_shape     {}", *r.cursor_shape));
    // Written together with the shape, since the shape would otherwise give way to the shell
    // integration's own cursor at the prompt.
    line(fmt::format("shell_integration {}", shell_integration));
  }
  if (r.cursor_trail) line(fmt::format("cursor_trail     {}", *r.cursor_trail ? 1 : 0));
  if (r.cursor_blink) line(fmt::format("cursor_blink_interval {}", *r.cursor_blink ? "0.5" : "0"));
  if (r.background_opacity) {
    line(fmt::format("background_opacity {:.2f}", *r.background_opacity));
    // Kitty applies a changed background_opacity on reload only if this option was on when it
    // started.
    line("dynamic_background_opacity yes");
  }
  // The request knows blur as on or off; the reader takes any number but 0 as on, so 32 comes back
  // as true.
  if (r.background_blur) line(fmt::format("background_blur    {}", *r.background_blur ? 32 : 0));
  if (r.hide_decorations) line(fmt::format("hide_window_decorations {}", *r.hide_decorations ? "yes" : "no"));
  if (r.background_image && r.background_image->path) {
    const auto& image = *r.background_image;
    // Tint is the complement of visibility: 0.25 visible is written as a tint of 0.75, and the
    // reader subtracts from 1 again.
    float tint = 1.0f - image.visibility;
    // std::clamp passes NaN through, so it has to be replaced before the value is printed.
    if (std::isnan(tint)) tint = 0.0f;
    line("");
    line("# Background image");
    line(fmt::format("background_image {}", *image.path));
    line(fmt::format("background_image_layout {}", layout_name(image.fit)));
    line(fmt::format("background_tint {:.2f}", std::clamp(tint, 0.0f, 1.0f)));
    line(fmt::format("background_tint_gaps {}", image.tint_gaps ? "1.0" : "0.0"));
    line(fmt::format("background_image_linear {}", image.linear ? "yes" : "no"));
  }
  if (r.padding) {
    // Older kittys warn about the key on every start and reload; -1 is kitty's own default, so
    // a kitty whose version is not known loses nothing without it.
    if (version_at_least(r.program_version, 0, 27)) line("single_window_padding_width -1");
    // Kitty reads two numbers as vertical, then horizontal, while the request stores horizontal
    // first. A padding of {8, 12} is therefore written as "12 8".
    line(fmt::format("window_padding_width {} {}", (*r.padding)[1], (*r.padding)[0]));
  }
  if (r.colors) {
    const auto& c = *r.colors;
    // The key padded to 21 columns (every key is shorter), then the colour.
    const auto colour = [&](std::string_view key, const ColorRgb& value) {
      out += key;
      out.append(key.size() < 21 ? 21 - key.size() : 0, ' ');
      out += format_hex(value);
      out += '\n';
    };
    line("");
    line("# Colors");
    colour("foreground", c.foreground);
    colour("background", c.background);
    if (c.cursor) colour("cursor", *c.cursor);
    if (c.cursor_text) colour("cursor_text_color", *c.cursor_text);
    if (c.selection_background) colour("selection_background", *c.selection_background);
    if (c.selection_foreground) colour("selection_foreground", *c.selection_foreground);
    for (std::size_t i = 0; i < c.ansi.size(); ++i) colour("color" + std::to_string(i), c.ansi[i]);
  }
  return out;
}

// Values are compared as text, so "12" and "12.0" count as different. A key missing from either
// text gives no entry.
std::vector<std::string> kitty_settings_summary(std::string_view first, std::string_view second) {
  static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
      {"font_family", "Schrift"}, {"font_size", "Schriftgröße"}, {"cursor_shape", "Cursor"}, {"background", "Hintergrund"}};
  std::vector<std::string> out;
  for (const auto& [key, label] : kKeys) {
    auto a = first_value_of(first, key);
    auto b = first_value_of(second, key);
    if (a && b && *a != *b) out.push_back(fmt::format("{}: {} → {}", label, *a, *b));
  }
  return out;
}

// Works out the folder from the user's configuration directory, not from an adapter's data.
// Without such a directory there is nothing to remove, and the empty list is a success.
Result<std::vector<lib::SavedPath>> kitty_removal_changes(const RemovalContext& ctx) {
  std::vector<lib::SavedPath> out;
  auto config = lib::user_config_dir();
  if (!config) return out;
  const Path folder = *config / "kitty";
  const Path main = folder / "kitty.conf";
  std::error_code ec;
  // The error code overload makes an absent or unreadable path count as no regular file instead of
  // throwing. Both the current and the legacy hook line are handed over, so either kind of setup
  // is undone.
  if (std::filesystem::is_regular_file(main, ec))
    if (auto change = plan_hook_removal(main, {std::string(kHookLine), std::string(kLegacyHookLine)}))
      out.push_back(std::move(*change));
  if (ctx.remove_managed_files) {
    auto gone = plan_managed_file_removal({folder / "zarnwick.conf", folder / "mirevane.conf"});
    out.insert(out.end(), gone.begin(), gone.end());
  }
  return out;
}

}  // namespace zarnwick::adapters::kitty

namespace zarnwick::adapters {
// The adapter keeps its own copy of `data`, so the caller's object may go away.
std::shared_ptr<const TerminalAdapter> make_kitty_adapter(const KittyAdapterData& data) {
  return std::make_shared<const kitty::KittyAdapter>(data);
}
}  // namespace zarnwick::adapters
