/*
 * Turns the text of kitty.conf and zarnwick.conf into one TerminalApplyRequest. kitty_read_current
 * loads both texts and hands them to parse_texts, which walks the main file first and the managed
 * file second over the same request, so later lines overwrite earlier ones. parse_lines cuts a
 * line into key and value, and apply_line stores it or reports it as not taken, in which case a
 * line of the main file is kept in unmanaged_text. Includes come back into the same walk one level
 * deeper and keep no lines. The last parse is remembered per thread.
 */
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "adapters/default_colors.hpp"
#include "adapters/kitty/kitty.hpp"
#include "adapters/last_parse.hpp"
#include "adapters/paths.hpp"
#include "adapters/terminal_rules.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::adapters::kitty {
namespace {

using design::model::BackgroundImageModel;
using design::model::ImageFit;

// Removes one layer, and only when both ends match. The size test keeps a lone quote from counting
// as its own partner, which would make `size() - 2` wrap around.
std::string_view strip_quotes(std::string_view text, char q) {
  if (text.size() >= 2 && text.front() == q && text.back() == q) return text.substr(1, text.size() - 2);
  return text;
}

// Double quotes go first, so '"x"' in single quotes outside keeps its inner double quotes, while
// double quotes outside single ones are both removed.
std::string_view strip_both_quotes(std::string_view text) { return strip_quotes(strip_quotes(text, '"'), '\''); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

// Vertical tab and the wider Unicode spaces do not end a key; they stay part of it, and such a key
// then matches no setting.
bool is_key_end(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Optional "+" then decimal digits; the value saturates instead of overflowing.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The limit is checked before multiplying, so `v * 10 + 9` cannot overflow. Once saturated,
    // the value stays at the maximum while the remaining characters are still checked, so a very
    // long number followed by a letter is refused.
    v = v > (std::numeric_limits<std::uint64_t>::max() - 9) / 10 ? std::numeric_limits<std::uint64_t>::max()
                                                                  : v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Accepts "-2", "+2" and "2". The "-+" test is needed because parse_unsigned would accept the plus
// sign after the minus. The limit of one million keeps the conversion to a signed type in range.
std::optional<std::int64_t> parse_signed_small(std::string_view text) {
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
    if (text.starts_with('+')) return std::nullopt;
  }
  auto v = parse_unsigned(text);
  if (!v || *v > 1'000'000) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v);
}

// A saturated value lies above this limit, so an overflowing number is refused instead of being
// cut down.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  auto v = parse_unsigned(text);
  if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

// parse_kitty_number decides whether the text is a number at all; the second pass is there for
// precision alone.
std::optional<float> parse_f32(std::string_view text) {
  auto v = parse_kitty_number(text);
  if (!v) return std::nullopt;
  // Parse again as a float so the value is the nearest float to the text, not a rounded double.
  std::string_view t = text;
  bool negative = false;
  // std::from_chars does not accept a leading "+", so the sign is taken off here and put back on
  // return.
  if (t.starts_with('+') || t.starts_with('-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  float f = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), f);
  if (r.ec != std::errc{} && r.ec != std::errc::result_out_of_range) return static_cast<float>(*v);
  // from_chars leaves `f` unwritten when the number does not fit a float, so the size comes from
  // the double. The absolute value is taken because the sign is applied below.
  if (r.ec == std::errc::result_out_of_range) f = static_cast<float>(std::fabs(*v));
  return negative ? -f : f;
}

// Splits at Unicode white space, unlike the ASCII splitter used when writing. The words are views
// into `text`.
std::vector<std::string_view> white_space_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t p = pos;
    auto cp = lib::decode_utf8_at(text, p);
    const bool space = cp && lib::is_unicode_white_space(*cp);
    // A byte that does not decode counts as part of a word, and stepping over just that byte keeps
    // the loop moving.
    if (!cp) p = pos + 1;
    if (space) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos = p;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// The two words of a value separated by white space; nothing unless there are exactly two.
std::optional<std::pair<std::string_view, std::string_view>> two_words(std::string_view text) {
  const auto words = white_space_words(text);
  if (words.size() != 2) return std::nullopt;
  return std::pair{words[0], words[1]};
}

ColorRgb to_rgb(const lib::Rgb& c) { return ColorRgb{c.r, c.g, c.b}; }

// Lets image settings arrive in any order: a background_tint before background_image starts an
// image without a path, and the path is filled in later. These values stand for whatever the files
// do not mention. parse_texts drops an image that never got a path.
BackgroundImageModel& image_of(TerminalApplyRequest& request) {
  if (!request.background_image) {
    BackgroundImageModel image;
    image.path.reset();
    image.visibility = 0.25f;
    image.fit = ImageFit::Cover;
    image.position = design::model::ImageAnchor::Center;
    image.linear = true;
    image.tint_gaps = true;
    image.flip = design::model::ImageMirror::None;
    request.background_image = image;
  }
  return *request.background_image;
}

// The first colour starts from the complete dark set, so a file that sets just a few colours still
// yields a full one.
TerminalColors& colors_of(TerminalApplyRequest& request) {
  if (!request.colors) request.colors = adapters::default_dark_terminal_colors();
  return *request.colors;
}

// The colour target of a colour key, or nothing for other keys.
std::optional<ColorRgb*> colour_slot(TerminalColors& c, std::string_view key) {
  // These two are plain colours that can be pointed at; the other named ones are optional fields,
  // which apply_colour assigns itself.
  if (key == "foreground") return &c.foreground;
  if (key == "background") return &c.background;
  return std::nullopt;
}

bool is_colour_key(std::string_view key) {
  if (key == "foreground" || key == "background" || key == "cursor" || key == "cursor_text_color" ||
      key == "selection_background" || key == "selection_foreground")
    return true;
  // A bare "color" fails because the rest is empty. "color300" passes: it is still a colour line,
  // though it has no place among the 16 ANSI colours.
  return key.starts_with("color") && parse_unsigned(key.substr(5)).has_value();
}

// Call it only with a key that is_colour_key accepts, as the number in the last branch is
// dereferenced without a test.
void apply_colour(TerminalApplyRequest& request, std::string_view key, const ColorRgb& colour) {
  auto& c = colors_of(request);
  if (auto slot = colour_slot(c, key)) **slot = colour;
  else if (key == "cursor") c.cursor = colour;
  else if (key == "cursor_text_color") c.cursor_text = colour;
  else if (key == "selection_background") c.selection_background = colour;
  else if (key == "selection_foreground") c.selection_foreground = colour;
  else {
    const auto n = *parse_unsigned(key.substr(5));
    // Comparing before the cast keeps a saturated 64-bit number from being narrowed into a valid
    // index.
    if (n <= 15) set_ansi_color(c, static_cast<std::size_t>(n), colour);
  }
}

// Follows one include line; read failures and refused paths are passed over.
void follow_include(std::string_view value, TerminalApplyRequest& request, const Path& file_folder,
                    const std::optional<Path>& confinement, int depth) {
  // The confinement test runs on the expanded path, so "~/" and absolute includes are held to the
  // same folder as relative ones.
  auto path = keep_if_inside_root(expand_config_path(value, file_folder), confinement);
  if (!path) return;
  auto text = lib::read_text_file_shared(*path, lib::kTextFileCap);
  if (!text) return;
  // The included file's own folder is passed on, so its relative includes resolve from there. With
  // nullptr, lines that are not understood are not mixed into the main file's retained text.
  parse_kitty_lines(**text, request, nullptr, path->parent_path(), confinement, depth + 1);
}

// True when the line was taken over (not retained).
bool apply_line(std::string_view key, std::string_view value, TerminalApplyRequest& request, const Path& file_folder,
                const std::optional<Path>& confinement, int depth) {
  // The value is taken as it stands, and a later font_family line replaces it.
  if (key == "font_family") {
    request.font_family = std::string(value);
    return true;
  }
  if (key == "font_size") {
    // The comma expression stores the value and returns true. Returning false leaves the request
    // as it was and lets the caller retain the line, a pattern the keys below share.
    if (auto v = parse_f32(value)) return request.font_size = *v, true;
    return false;
  }
  if (key == "modify_font") {
    auto words = two_words(value);
    if (!words) return false;
    auto [kind, amount] = *words;
    if (kind == "cell_width" && amount.ends_with("px")) {
      // "cell_width 2px" gives a spacing of 2, while "cell_width 7px" lies outside -2 to 6 and is
      // retained as the user's own line. cell_height works alike with 90% to 160%. Other
      // modify_font kinds are also retained.
      auto n = parse_signed_small(amount.substr(0, amount.size() - 2));
      if (n && *n >= -2 && *n <= 6) return request.letter_spacing_px = static_cast<std::int8_t>(*n), true;
    } else if (kind == "cell_height" && amount.ends_with('%')) {
      auto n = parse_unsigned(amount.substr(0, amount.size() - 1));
      if (n && *n >= 90 && *n <= 160) return request.line_height_percent = static_cast<std::uint16_t>(*n), true;
    }
    return false;
  }
  if (key == "cursor_shape") {
    request.cursor_shape = std::string(value);
    return true;
  }
  if (key == "cursor_trail") {
    // Kitty takes a number here, the request a yes or no, so the exact number is not kept.
    if (auto v = parse_u32(value)) return request.cursor_trail = *v != 0, true;
    return false;
  }
  if (key == "cursor_blink_interval") {
    // The whole value must be one number. A line that adds further words, such as easing
    // functions, does not parse and is retained.
    if (auto v = parse_kitty_number(value)) return request.cursor_blink = *v > 0, true;
    return false;
  }
  if (key == "background_opacity") {
    if (auto v = parse_f32(value)) return request.background_opacity = *v, true;
    return false;
  }
  if (key == "background_blur") {
    if (auto v = parse_u32(value)) return request.background_blur = *v != 0, true;
    return false;
  }
  if (key == "hide_window_decorations") {
    // Kitty knows further values such as titlebar-only that do not fit a yes or no; those lines
    // are retained.
    const auto w = lower_ascii(value);
    if (w == "1" || w == "yes" || w == "true") return request.hide_decorations = true, true;
    if (w == "0" || w == "no" || w == "false") return request.hide_decorations = false, true;
    return false;
  }
  if (key == "window_padding_width") {
    const auto numbers = parse_padding_numbers(value);
    if (numbers.empty()) return false;
    // The request stores horizontal first, kitty writes vertical first: "12 8" becomes {8, 12},
    // and a single "10" becomes {10, 10}. With three or four numbers, the first two are used.
    if (numbers.size() == 1) request.padding = design::model::WindowPadding{numbers[0], numbers[0]};
    else request.padding = design::model::WindowPadding{numbers[1], numbers[0]};
    return true;
  }
  if (is_colour_key(key)) {
    // Colour lines are taken (never retained) whether or not the colour reads.
    if (auto c = lib::parse_hex_color(value)) apply_colour(request, key, to_rgb(*c));
    return true;
  }
  if (key == "background_image") {
    // Clears the whole image, including tint and layout read so far, so "none" in the managed file
    // also undoes an image from kitty.conf.
    if (value.empty() || value == "none") {
      request.background_image.reset();
      return true;
    }
    // A result from the check means the path is refused; the line is then retained and an earlier
    // image stays.
    if (check_background_image_path(value)) return false;
    image_of(request).path = std::string(value);
    return true;
  }
  if (key == "background_tint") {
    auto t = parse_kitty_number(value);
    if (!t) return false;
    // Undoes the writer's complement: a tint of 0.75 gives a visibility of 0.25. The clamp maps a
    // tint above 1 to 0 and a negative one to 1; NaN needs its own test because it passes through
    // std::clamp.
    double v = 1.0 - *t;
    if (std::isnan(v)) v = 0.0;
    image_of(request).visibility = static_cast<float>(std::clamp(v, 0.0, 1.0));
    return true;
  }
  if (key == "background_tint_gaps") {
    auto t = parse_kitty_number(value);
    if (!t) return false;
    image_of(request).tint_gaps = *t > 0;
    return true;
  }
  if (key == "background_image_layout") {
    // "clamped" and "centered" both map to Center, which is written back as "centered". A layout
    // without a counterpart, such as mirror-tiled, leaves `fit` empty and the line is retained.
    std::optional<ImageFit> fit;
    if (value == "cscaled") fit = ImageFit::Cover;
    else if (value == "scaled") fit = ImageFit::Contain;
    else if (value == "tiled") fit = ImageFit::Tile;
    else if (value == "clamped" || value == "centered") fit = ImageFit::Center;
    if (!fit) return false;
    image_of(request).fit = *fit;
    return true;
  }
  if (key == "background_image_linear") {
    auto b = parse_kitty_bool(value);
    if (!b) return false;
    image_of(request).linear = *b;
    return true;
  }
  if (key == "include") {
    // The main files are depth 0, so includes are followed from depths 0, 1 and 2, and a file at
    // depth 3 is read without following its own. This also ends files that include each other. The
    // result is false either way, so the include line itself is retained.
    if (depth < kMaxIncludeDepth) follow_include(value, request, file_folder, confinement, depth);
    return false;
  }
  return false;
}

bool is_present(const Path& path) {
  std::error_code ec;
  // std::filesystem::status follows links, so a link to nothing counts as absent, and so does a
  // path whose status cannot be read.
  return std::filesystem::exists(std::filesystem::status(path, ec)) && !ec;
}

}  // namespace

// Checks the form by hand before converting, because std::from_chars would stop at the first odd
// character and still report success. ".5", "5." and "1e3" pass; "1e", "5px" and "+-5" do not.
std::optional<double> parse_kitty_number(std::string_view text) {
  std::string_view t = text;
  bool negative = false;
  if (t.starts_with('+') || t.starts_with('-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  const auto word = lower_ascii(t);
  if (word == "inf" || word == "infinity")
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++int_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large: infinity; too small: zero (the exponent's sign tells which).
    const auto e = t.find_first_of("eE");
    v = (e != std::string_view::npos && t.substr(e + 1).starts_with('-')) ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc{}) {
    // Reached only if the conversion refuses a text that passed the checks above.
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::optional<bool> parse_kitty_bool(std::string_view text) {
  const auto w = lower_ascii(text);
  if (w == "1" || w == "y" || w == "yes" || w == "true") return true;
  if (w == "0" || w == "n" || w == "no" || w == "false") return false;
  return std::nullopt;
}

// Words that are not numbers are skipped, not counted as zero: "8px 4" yields just 4.
std::vector<std::uint16_t> parse_padding_numbers(std::string_view text) {
  std::vector<std::uint16_t> out;
  for (auto word : white_space_words(text)) {
    auto v = parse_kitty_number(word);
    if (!v) continue;
    // 7.5 becomes 8, -3 becomes 0 and infinity becomes 65535. Limiting comes before the cast,
    // since converting a double outside the target's range is undefined.
    double r = std::round(*v);
    if (std::isnan(r)) r = 0;
    out.push_back(static_cast<std::uint16_t>(std::clamp(r, 0.0, 65535.0)));
  }
  return out;
}

void set_ansi_color(TerminalColors& colors, std::size_t index, const ColorRgb& color) {
  if (index <= 15) colors.ansi[index] = color;
}

std::optional<Path> expand_config_path(std::string_view text, const Path& file_folder) {
  // Trimming follows the quote removal, so spaces just inside the quotes go as well.
  const auto t = lib::trim_unicode(strip_both_quotes(text));
  if (t.empty()) return std::nullopt;
  auto home = lib::user_home_dir();
  if (!home) return std::nullopt;
  Path out;
  // The offsets are the prefix lengths: 2, 6 and 8. A form such as "~name/x" matches none of them
  // and is taken as relative to the file's folder.
  if (t.starts_with("~/")) out = *home / t.substr(2);
  else if (t.starts_with("$HOME/")) out = *home / t.substr(6);
  else if (t.starts_with("${HOME}/")) out = *home / t.substr(8);
  else if (t.starts_with('/')) out = Path(t);
  else out = file_folder / t;
  if (!out.is_absolute()) return std::nullopt;
  return out;
}

std::optional<Path> keep_if_inside_root(const std::optional<Path>& path, const std::optional<Path>& confinement) {
  if (!path) return std::nullopt;
  if (!confinement) return path;
  if (!is_small_regular_file_inside(*path, *confinement)) return std::nullopt;
  return path;
}

namespace {

// `shell_integration`, when given, gets the words of the last line that sets the key, as
// kitty_shell_integration_value_of finds them in the same text.
// `includes`, when given, is set when a line includes another file (which the result then
// depends on as well).
void parse_lines(std::string_view text, TerminalApplyRequest& request, std::string* retained, const Path& file_folder,
                 const std::optional<Path>& confinement, int depth,
                 std::optional<std::vector<std::string>>* shell_integration, bool* includes = nullptr) {
  // A first line behind a byte order mark never sets shell_integration (the mark is part of its
  // first word), although its setting is read.
  const bool marked = text.starts_with("\xEF\xBB\xBF");
  // The mark is taken off so that it does not become part of the first key.
  if (marked) text.remove_prefix(3);
  if (retained) retained->reserve(retained->size() + text.size());
  bool kept_any = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto nl = text.find('\n', pos);
    // A text that ends in a line feed stops here, so "a\n" gives one line, not a second empty one.
    // Empty text gives none.
    if (nl == std::string_view::npos && pos == text.size()) break;
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // size() + 1 ends the loop after a last line without a line feed.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);

    const auto keep = [&] {
      if (!retained) return;
      // A flag is used instead of testing for empty text, because a first kept line may itself be
      // empty and still needs a line feed after it.
      if (kept_any) *retained += '\n';
      *retained += line;
      kept_any = true;
    };
    // Most lines of a kitty.conf are comments or empty: those need no trimming to be told.
    if (line.empty() || line.front() == '#') {
      keep();
      continue;
    }
    // The trimmed view is for parsing; keep() stores the untrimmed line, so indentation survives.
    const auto trimmed = lib::trim_unicode(line);
    if (trimmed.empty() || trimmed.front() == '#') {
      keep();
      continue;
    }
    // The prefix test avoids splitting every line into words. The key is not known to apply_line,
    // so the line is also retained. After the mark is removed, the first line starts at
    // text.data(), which is how it is recognised.
    if (shell_integration && trimmed.starts_with(kShellIntegrationKey) && !(marked && line.data() == text.data()))
      if (auto words = shell_integration_words(trimmed)) *shell_integration = std::move(words);
    std::size_t key_end = 0;
    while (key_end < trimmed.size() && !is_key_end(trimmed[key_end])) ++key_end;
    const auto key = trimmed.substr(0, key_end);
    const auto value = lib::trim_unicode(trimmed.substr(key_end));

    if (key == "include") {
      // The hook line is neither followed nor retained: parse_texts applies the managed file
      // itself after the main one, and keeping the line would make it look like the user's own
      // text.
      const auto target = strip_both_quotes(value);
      if (target == "zarnwick.conf" || target == "./zarnwick.conf" || target == "mirevane.conf" ||
          target == "./mirevane.conf")
        continue;
      // Set even when the include is then refused or cannot be read. Nested files need no report
      // of their own, as the line that led to them has already set it.
      if (includes) *includes = true;
    }
    if (!apply_line(key, value, request, file_folder, confinement, depth)) keep();
  }
}

// What a read of kitty.conf and zarnwick.conf depends on, their texts in full.
struct KittyTexts {
  Path folder;
  std::optional<Path> confinement;
  std::optional<SharedText> main, managed;
  // The folder takes part in the comparison because relative includes and the recorded kitty.conf
  // path depend on it, even when both texts are equal.
  bool operator==(const KittyTexts&) const = default;
};

// The request the two texts set, and whether it came from them alone (no include followed).
std::pair<TerminalApplyRequest, bool> parse_texts(const KittyTexts& texts) {
  TerminalApplyRequest request;
  request.terminal_id = "kitty";
  bool includes = false;
  if (texts.main) {
    // Gathered from the main file alone, since the managed file holds the value written by this
    // program. Without a kitty.conf the field stays unset and adapter_generate looks the value up
    // itself.
    std::optional<std::vector<std::string>> shell_integration;
    parse_lines(texts.main->text(), request, &request.unmanaged_text, texts.folder, texts.confinement, 0, &shell_integration,
                &includes);
    // The path is stored with the value so that adapter_generate can tell whether it belongs to
    // the kitty.conf it is about to change.
    request.shell_integration = TerminalApplyRequest::ReadBackValue{
        texts.folder / "kitty.conf", shell_integration_to_write(std::move(shell_integration))};
  }
  if (texts.managed)
    parse_lines(texts.managed->text(), request, nullptr, texts.folder, texts.confinement, 0, nullptr, &includes);
  // Tint or layout lines without any background_image leave an image that has no path; it is
  // dropped, so the request does not claim a picture.
  if (request.background_image && !request.background_image->path) request.background_image.reset();
  return {std::move(request), !includes};
}

}  // namespace

// The entry for included files and outside callers, which need neither the shell_integration words
// nor the include report.
void parse_kitty_lines(std::string_view text, TerminalApplyRequest& request, std::string* retained,
                       const Path& file_folder, const std::optional<Path>& confinement, int depth) {
  parse_lines(text, request, retained, file_folder, confinement, depth, nullptr);
}

// An empty optional is a success that means nothing is set up, while an error means the folder is
// unsuitable or a file that is present could not be read. Includes are more lenient: a failed read
// there is passed over.
Result<std::optional<TerminalApplyRequest>> kitty_read_current(const Path& folder,
                                                               const std::optional<Path>& confinement) {
  auto dir = lib::require_absolute_dir(folder);
  if (!dir) return std::unexpected(dir.error());
  const Path main = folder / "kitty.conf";
  const Path managed = folder / "zarnwick.conf";
  // A confinement folder (an unpacked foreign package) holds for the two main files as for
  // their includes: a link pointing out of it is not followed.
  const auto usable = [&](const Path& p) {
    return is_present(p) && (!confinement || is_small_regular_file_inside(p, *confinement));
  };
  const bool has_main = usable(main);
  const bool has_managed = usable(managed);
  if (!has_main && !has_managed) return std::optional<TerminalApplyRequest>{};

  KittyTexts texts{folder, confinement, std::nullopt, std::nullopt};
  if (has_main) {
    auto text = lib::read_text_file_shared(main, lib::kTextFileCap);
    if (!text) return std::unexpected(text.error());
    texts.main = SharedText{std::move(*text)};
  }
  if (has_managed) {
    auto text = lib::read_text_file_shared(managed, lib::kTextFileCap);
    if (!text) return std::unexpected(text.error());
    texts.managed = SharedText{std::move(*text)};
  }
  // Read each time; parsed again only when the bytes differ from the last ones parsed.
  static thread_local LastParse<KittyTexts, TerminalApplyRequest> last;
  // One remembered parse per thread, so no lock is needed. parse_texts must depend on nothing but
  // its argument and the included files it reports, or a stale result could be returned.
  return std::optional<TerminalApplyRequest>{last.get(std::move(texts), parse_texts)};
}

}  // namespace zarnwick::adapters::kitty
