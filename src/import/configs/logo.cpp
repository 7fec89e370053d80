// The logo a start-up script hands fastfetch, the fastfetch configuration's own custom logo, and
// the legacy frame animation played before fastfetch. Scripts are only read as text: nothing
// found here is run, sourced or expanded by a shell.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "adapters/fastfetch/override_check/override_check.hpp"
#include "adapters/paths.hpp"
#include "foundation/ansi.hpp"
#include "import/configs/configs.hpp"
#include "import/configs/phase_text.hpp"
#include "import/start_files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import::configs {

namespace fs = std::filesystem;

namespace {

using design::model::ColorRef;
using design::model::ColorRgb;
using detail::tr;
using detail::trf;

constexpr std::uintmax_t kScriptCap = 65536;
constexpr std::uintmax_t kLogoFileCap = 65536;
constexpr std::size_t kExpansionCap = kLogoExpansionCap;
constexpr int kExpansionPasses = 3;
constexpr std::string_view kDisabledMarker = "Zarnwick: abgeschaltet";
constexpr std::string_view kFetchAlias = "alias fastfetch";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Uses lstat, so a path whose last part is a link fails the regular-file test instead of being
// judged by its target. The cap is inclusive: with 65536, a file of exactly 65536 bytes passes.
bool is_small_regular_no_follow(const Path& path, std::uintmax_t cap) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= cap;
}

std::string_view strip_all(std::string_view text, char q) {
  while (!text.empty() && text.front() == q) text.remove_prefix(1);
  while (!text.empty() && text.back() == q) text.remove_suffix(1);
  return text;
}

std::string_view strip_quotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

// Every `needle` replaced; false (text unchanged) when the result would pass the cap. With
// `whole_name` an occurrence followed by a name character is left alone.
bool replace_capped(std::string& text, std::string_view needle, std::string_view replacement, bool whole_name) {
  // An empty needle matches without moving `pos` forward, so it is turned away before the loop.
  if (needle.empty() || text.find(needle) == std::string::npos) return true;
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(needle, pos);
    if (hit == std::string::npos) break;
    const std::size_t after = hit + needle.size();
    // Keeps `$LOGO` from being replaced inside `$LOGO_FILE`: the character after the match is `_`,
    // so the match is copied over as it stands.
    if (whole_name && after < text.size() && is_name_char(text[after])) {
      out.append(text, pos, after - pos);
    } else {
      out.append(text, pos, hit - pos);
      out.append(replacement);
    }
    // The search goes on behind the match in the old text, so text just inserted is not searched
    // again in this call; nested variables may need a further pass of expand_logo_argument.
    pos = after;
    if (out.size() > kExpansionCap) return false;
  }
  out.append(text, pos, std::string::npos);
  if (out.size() > kExpansionCap) return false;
  text = std::move(out);
  return true;
}

std::string colour_summary(std::size_t colours) {
  if (colours == 0) return tr("ohne Farbe", "no color");
  if (colours == 1) return tr("eine Farbe", "one color");
  return trf("{} Farbbänder", "{} color bands", colours);
}

std::optional<ColorRgb> rgb_of(const std::optional<ColorRef>& ref) {
  if (!ref) return std::nullopt;
  if (const auto* rgb = std::get_if<ColorRgb>(&*ref)) return *rgb;
  return std::nullopt;
}

// std::from_chars takes no plus sign, so one is removed by hand and a second is refused. The whole
// text must be digits: `5s` and 4294967296, which overflows 32 bits, both give nothing.
std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Unlike parse_unsigned this lets a minus sign through, and std::from_chars also reads `inf` and
// `nan`; delay_ms brings such values into range.
std::optional<double> parse_seconds(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) return std::nullopt;
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// Seconds become whole milliseconds between 15 and 1000: 0.07 gives 70, 0.001 gives 15 and 5 gives
// 1000.
std::uint32_t delay_ms(double seconds) {
  const double ms = std::round(seconds * 1000.0);
  // std::clamp would pass NaN through, and converting NaN to an integer is undefined behaviour.
  if (std::isnan(ms)) return 15;
  return static_cast<std::uint32_t>(std::clamp(ms, 15.0, 1000.0));
}

// The value of the first line that starts with `key` and whose value reads.
template <class Parse>
auto first_setting(std::string_view script, std::string_view key, Parse parse) -> decltype(parse(script)) {
  // A line whose value does not parse is passed over, not final: `CYCLES=$N` followed by
  // `CYCLES=5` gives 5. The key must open the trimmed line, so a line starting with `export` does
  // not count.
  for (std::string_view line : system::text::split_lines(script)) {
    const std::string_view t = lib::trim_unicode(line);
    if (!t.starts_with(key)) continue;
    if (auto v = parse(strip_all(strip_all(t.substr(key.size()), '"'), '\''))) return v;
  }
  return std::nullopt;
}

// Copies the lines, because the views point into text that its caller drops before the frames are
// used.
std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view line : system::text::split_lines(text)) out.emplace_back(line);
  return out;
}

// The script a turned-off "alias fastfetch" line pointed at, under the home root.
std::optional<Path> disabled_alias_target(std::string_view line, const Path& home) {
  // The line must contain kFetchAlias, which find_animation_script checks first; with npos the sum
  // in the next step would wrap around. `alias fastfetch='~/bin/f.sh'` ends up as bin/f.sh, looked
  // up under the home folder.
  const std::size_t at = line.find(kFetchAlias);
  std::string_view rest = lib::trim_unicode(line.substr(at + kFetchAlias.size()));
  // A shell alias is written with "=": the target starts after it.
  if (rest.starts_with('=')) rest = lib::trim_unicode(rest.substr(1));
  rest = strip_quotes(rest);
  if (rest.starts_with("$HOME/")) rest.remove_prefix(6);
  if (rest.starts_with("~/")) rest.remove_prefix(2);
  if (rest.empty()) return std::nullopt;
  const Path relative(rest);
  // Joining an absolute path with `/` would discard `home`, and `..` could climb out of it, so
  // neither gets as far as the join.
  if (relative.is_absolute() || has_parent_dir_component(relative)) return std::nullopt;
  const Path candidate = home / relative;
  std::error_code ec;
  if (!fs::is_regular_file(candidate, ec)) return std::nullopt;
  return candidate;
}

}  // namespace

std::optional<ShellAssignment> next_shell_assignment(std::string_view& lines) {
  while (!lines.empty()) {
    const std::size_t nl = lines.find('\n');
    std::string_view line = lines.substr(0, nl);
    // The caller's view moves on before the line is judged, so each `continue` makes progress and
    // the next call starts behind this line.
    lines = nl == std::string_view::npos ? std::string_view() : lines.substr(nl + 1);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    line = lib::trim_unicode(line);
    if (line.empty() || line.starts_with('#')) continue;
    if (line.size() > 6 && line.starts_with("export ")) line.remove_prefix(7);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    const std::string_view name = line.substr(0, eq);
    if (name.front() >= '0' && name.front() <= '9') continue;
    // Sorts out lines that merely contain an equals sign: `if [ a = b ]` has spaces and a bracket
    // before it, and `A+=b` has a plus.
    if (!std::ranges::all_of(name, is_name_char)) continue;
    // Quotes stay in the value; expand_logo_argument strips them when it inserts it.
    return ShellAssignment{std::string(name), std::string(lib::trim_unicode(line.substr(eq + 1)))};
  }
  return std::nullopt;
}

// Compares whole path parts, so a name such as `a..b` is not taken for a parent step.
bool has_parent_dir_component(const Path& path) {
  return std::ranges::any_of(path, [](const Path& part) { return part == ".."; });
}

std::optional<Path> next_frame_text_file(fs::directory_iterator& it) {
  std::error_code ec;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string name = it->path().filename().native();
    if (!lib::is_valid_utf8(name) || name.size() < 5 || !name.starts_with("frame") || !name.ends_with(".txt")) continue;
    // The path is copied before the step forward, since advancing the iterator replaces the entry
    // it refers to.
    Path found = it->path();
    it.increment(ec);
    return found;
  }
  return std::nullopt;
}

std::optional<std::string> find_logo_argument(std::string_view script) {
  using adapters::fastfetch::trim_quotes_and_parens;
  for (std::string_view line : system::text::split_lines(script)) {
    const std::string_view t = lib::trim_unicode(line);
    if (t.starts_with('#')) continue;
    std::vector<std::string_view> words;
    for (std::string_view w : system::text::split_white(t)) words.push_back(trim_quotes_and_parens(w));
    // The word must be exactly fastfetch once trimmed; a full path to the program does not match,
    // and the search moves on to the next line.
    if (std::ranges::find(words, std::string_view("fastfetch")) == words.end()) continue;
    // Stops one word early, as an option at the end of the line has no value to return.
    // `--logo=file` is a single word and does not match.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == "--logo" || words[i] == "--logo-source") return std::string(words[i + 1]);
  }
  return std::nullopt;
}

std::optional<std::string> expand_logo_argument(std::string_view argument, const std::vector<ShellAssignment>& variables,
                                                const Path& script_folder, const Path& home_root) {
  const std::string home = home_root.native();
  const std::string folder = script_folder.native();
  std::string text(argument);
  if (text.size() > kExpansionCap) return std::nullopt;
  // One pass resolves only what is visible at that moment. With home /home/u, DIR=$HOME/art and
  // LOGO=$DIR/l.txt, `$LOGO` becomes `$DIR/l.txt`, then `$HOME/art/l.txt`, then /home/u/art/l.txt,
  // which uses up all three passes.
  for (int pass = 0; pass < kExpansionPasses; ++pass) {
    const std::string before = text;
    if (!replace_capped(text, "${HOME}", home, false) || !replace_capped(text, "$HOME", home, false))
      return std::nullopt;
    // Variables are applied in script order, so of two assignments to one name the first is
    // inserted.
    for (const ShellAssignment& v : variables) {
      // A value such as `$(dirname "$0")` would need a shell to work out, so it is replaced as a
      // whole by the folder the script lies in.
      const bool own_folder = v.value.find("dirname") != std::string::npos &&
                              (v.value.find("BASH_SOURCE") != std::string::npos ||
                               v.value.find("$0") != std::string::npos);
      const std::string_view value = own_folder ? std::string_view(folder) : strip_quotes(v.value);
      // The braces already end the name in the first form; the bare form needs the whole-name
      // check.
      if (!replace_capped(text, "${" + v.name + "}", value, false) || !replace_capped(text, "$" + v.name, value, true))
        return std::nullopt;
    }
    // Comes after the variables because an inserted value may itself begin with `~/`.
    if (text.starts_with("~/")) {
      text = home + "/" + text.substr(2);
      if (text.size() > kExpansionCap) return std::nullopt;
    }
    if (text == before) break;
  }
  return text;
}

std::optional<Path> accepted_logo_path(std::string_view expanded, const Path& home_root) {
  if (expanded.empty() || !expanded.starts_with('/')) return std::nullopt;
  const Path path(expanded);
  if (!adapters::path_is_inside(path, home_root) || has_parent_dir_component(path)) return std::nullopt;
  if (!is_small_regular_no_follow(path, kLogoFileCap)) return std::nullopt;
  return path;
}

std::optional<Path> override_script_logo_path(const ImportSourcePaths& source, const Path& script,
                                              const Path& home_root) {
  if (!is_small_regular_no_follow(script, kScriptCap)) return std::nullopt;
  auto bytes = read_import_file_bytes(source, script);
  if (!bytes) return std::nullopt;
  // `rest` is a view into `text`, which therefore has to outlive the loop; the collected variables
  // own their strings.
  const std::string text = lib::lossy_utf8(*bytes);
  std::vector<ShellAssignment> variables;
  std::string_view rest = text;
  while (auto v = next_shell_assignment(rest)) variables.push_back(std::move(*v));
  const auto argument = find_logo_argument(text);
  if (!argument) return std::nullopt;
  const auto expanded = expand_logo_argument(*argument, variables, script.parent_path(), home_root);
  if (!expanded) return std::nullopt;
  return accepted_logo_path(*expanded, home_root);
}

std::optional<Path> find_override_script(const ImportSourcePaths& located) {
  if (!located.home_root) return std::nullopt;
  const auto starts = list_shell_start_files(located, *located.home_root);
  for (const auto& finding : adapters::fastfetch::scan_start_files_for_logo_overrides(starts, *located.home_root))
    if (finding.script) return finding.script;
  return std::nullopt;
}

LogoPhase import_logo(const ImportSourcePaths& located, const std::optional<Path>& override_script,
                      const design::sysinfo::FastfetchModel& fastfetch, const design::logo::LogoModel& empty_logo) {
  // The script's logo takes precedence over the layout's. Any failure on the way, from a refused
  // path to art that cannot be read, falls through to the layout's logo instead of ending the
  // import.
  if (located.home_root && override_script) {
    if (auto path = override_script_logo_path(located, *override_script, *located.home_root)) {
      if (auto bytes = read_import_file_bytes(located, *path)) {
        if (auto art = foundation::ansi_art_to_logo(lib::lossy_utf8(*bytes))) {
          ImportComponent c;
          c.component = "logo";
          c.file_path = lib::path_to_lossy_text(*path);
          c.extracted_features.push_back(trf("Logo aus {} ({} Zeilen, {})", "Logo from {} ({} lines, {})",
                                             *c.file_path, art->height, colour_summary(art->color_count)));
          c.extracted_features.push_back(
              tr("Farben als Standardwerte des Terminals gelesen", "Colors read as the terminal's defaults"));
          std::vector<std::pair<std::string, std::string>> notes;
          for (const auto& note : art->notes) notes.emplace_back(note.kind, note.detail);
          c.unmapped_features = pairs_to_key_value_texts(notes);
          c.status = notes.empty() ? ComponentStatus::found : ComponentStatus::partial;
          return {std::move(c), foundation::custom_logo_from_art(std::move(art->lines), art->line_colors)};
        }
      }
    }
  }
  if (!fastfetch.layout) return {};
  const auto* custom = std::get_if<design::sysinfo::FetchLogoCustom>(&fastfetch.layout->logo);
  if (!custom) return {};
  design::logo::LogoModel logo = empty_logo;
  logo.mode = design::logo::LogoMode::Custom;
  logo.custom_art = custom->lines;
  logo.color_override = rgb_of(custom->color);
  logo.gradient_to = rgb_of(custom->gradient_to);
  std::vector<ColorRgb> line_colors;
  for (const ColorRef& ref : custom->line_colors)
    if (const auto* rgb = std::get_if<ColorRgb>(&ref)) line_colors.push_back(*rgb);
  // Colours go with lines by index, so they are kept only if there are as many RGB ones as lines.
  // Three lines with two RGB colours and one of another kind give 2 against 3, and none is taken
  // over.
  if (line_colors.size() == custom->lines.size()) logo.line_colors = std::move(line_colors);
  // The file's own logo keeps the file's own place beside the rows, padding or none: the apply
  // centres only a logo a design draws.
  logo.manual_align = true;
  logo.padding = fastfetch.layout->logo_padding;
  ImportComponent c;
  c.component = "logo";
  c.status = ComponentStatus::found;
  c.extracted_features.push_back(trf("Logo aus der Fastfetch-Konfiguration ({} Zeilen)",
                                     "Logo from the Fastfetch configuration ({} lines)", custom->lines.size()));
  return {std::move(c), std::move(logo)};
}

// Settings that are absent or unreadable keep the struct's defaults: 3 cycles, 70 ms, 3 wave
// lines. `CYCLES=50` is clamped to 20, while WAVE_LINES has no bound here and is limited per frame
// by import_animation.
AnimationSettings read_animation_settings(std::string_view script) {
  AnimationSettings s;
  if (auto v = first_setting(script, "CYCLES=", parse_unsigned)) s.cycles = std::clamp<std::uint32_t>(*v, 1, 20);
  if (auto v = first_setting(script, "FRAME_DELAY=", parse_seconds)) s.frame_delay_ms = delay_ms(*v);
  if (auto v = first_setting(script, "WAVE_LINES=", parse_unsigned)) s.wave_lines = *v;
  return s;
}

std::optional<Path> find_animation_script(const ImportSourcePaths& located, const std::optional<Path>& override_script) {
  if (override_script) return override_script;
  if (!located.home_root) return std::nullopt;
  const Path& home = *located.home_root;
  for (const Path& start : list_shell_start_files(located, home)) {
    auto text = read_import_text_file(located, start);
    if (!text) continue;
    for (std::string_view line : system::text::split_lines(*text)) {
      const std::string_view t = lib::trim_unicode(line);
      // Both texts must be on the same line; an active alias without the marker is not followed.
      if (t.find(kDisabledMarker) == std::string_view::npos || t.find(kFetchAlias) == std::string_view::npos) continue;
      // A target that is missing or refused does not end the search; later lines and start files
      // still get their turn.
      if (auto target = disabled_alias_target(t, home)) return target;
    }
  }
  const Path legacy = home / ".config/brisolen/brisolen-fetch.sh";
  std::error_code ec;
  if (fs::is_regular_file(legacy, ec)) return legacy;
  return std::nullopt;
}

AnimationPhase import_animation(const ImportSourcePaths& located, const std::optional<Path>& override_script,
                                const design::logo::LogoModel& logo) {
  if (!located.home_root) return {};
  const auto script = find_animation_script(located, override_script);
  if (!script) return {};
  auto text = read_import_text_file(located, *script);
  if (!text) return {};
  // Without one of these words the script is taken to have no frame animation, and the frames
  // folder is not looked at.
  if (text->find("frames") == std::string::npos && text->find("CYCLES") == std::string::npos &&
      text->find("FRAME_DELAY") == std::string::npos)
    return {};
  const AnimationSettings settings = read_animation_settings(*text);

  const Path folder = script->parent_path() / "frames";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return {};
  std::vector<Path> files;
  fs::directory_iterator it(folder, ec);
  if (ec) return {};
  while (auto file = next_frame_text_file(it)) files.push_back(std::move(*file));
  // Directory order is unspecified, and the frames are stored in the order set here. Paths compare
  // byte by byte, so frame_02.txt comes before frame_10.txt.
  std::ranges::sort(files, {}, [](const Path& p) -> const std::string& { return p.native(); });

  // Two signs that the script prints the logo itself and only the end of each frame: the exact
  // `cat` call, or LOGO_FILE together with `tail`.
  const bool logo_in_frames = text->find("cat \"$LOGO_FILE\"") != std::string::npos ||
                              (text->find("LOGO_FILE") != std::string::npos && text->find("tail") != std::string::npos);
  const bool with_logo = logo_in_frames && !logo.custom_art.empty();
  std::vector<std::vector<std::string>> frames;
  for (const Path& file : files) {
    auto frame_text = read_import_text_file(located, file);
    // An unreadable frame is left out and the rest are still used; the report counts only the
    // frames kept.
    if (!frame_text) continue;
    std::vector<std::string> lines = text_lines(*frame_text);
    if (with_logo) {
      std::vector<std::string> frame = logo.custom_art;
      // Limits the count to the lines present, so the iterator arithmetic stays in range. A
      // 10-line logo, a 12-line frame and 3 wave lines give a frame of 10 + 3 = 13 lines.
      const std::size_t keep = std::min<std::size_t>(lines.size(), settings.wave_lines);
      frame.insert(frame.end(), lines.end() - static_cast<std::ptrdiff_t>(keep), lines.end());
      lines = std::move(frame);
    }
    frames.push_back(std::move(lines));
  }
  if (frames.empty()) return {};

  design::logo::AnimationModel animation;
  animation.animation_type = design::logo::AnimationType::CustomFrames;
  animation.speed = 1.0f;
  animation.repetitions = settings.cycles;
  animation.frame_delay_ms = settings.frame_delay_ms;
  animation.custom_frames = std::move(frames);
  animation.animate_logo = true;
  animation.transition = design::logo::AnimationTransition::Direct;
  animation.show_sysinfo = true;
  animation.play_at_start = true;

  ImportComponent c;
  c.component = "animation";
  c.file_path = lib::path_to_lossy_text(*script);
  c.status = ComponentStatus::found;
  c.extracted_features.push_back(trf("Start-Animation aus {} ({} Frames, {} Zyklen, {} ms)",
                                     "Startup animation from {} ({} frames, {} cycles, {} ms)", *c.file_path,
                                     animation.custom_frames.size(), settings.cycles, settings.frame_delay_ms));
  return {std::move(c), std::move(animation)};
}

}  // namespace zarnwick::import::configs
