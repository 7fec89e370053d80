/*
 * Judges terminal requests, describes file states to be restored or removed, and compares program
 * versions. The validator collects all its findings in one list in which errors and warnings sit
 * side by side, and joining the error messages later leaves the warnings out. The planning
 * functions only read the disk and return saved path states that describe the wanted result;
 * write_managed_file is the one function here that writes. No state is kept between calls, so
 * there is no required order among them.
 */
#include "adapters/terminal_rules.hpp"

#include <sys/stat.h>

#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "adapters/managed/edits.hpp"
#include "persistence/saved_state.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::adapters {
namespace dv = design::validation;

namespace {

// Covers three groups: below 0x20, DEL at 0x7f, and 0x80 to 0x9f. The last group takes two bytes
// in UTF-8, which is why the test works on code points and not on bytes.
bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

// True when some code point (invalid bytes are skipped) is a control character or one of `extra`.
bool has_control_or(std::string_view text, std::u32string_view extra = {}) {
  // decode_utf8_at moves pos past the code point it read. On a bad byte the loop has to step
  // forward itself, or it would stay on that byte for good.
  for (std::size_t pos = 0; pos < text.size();) {
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      ++pos;
      continue;
    }
    if (is_control(*cp) || extra.find(*cp) != std::u32string_view::npos) return true;
  }
  return false;
}

// Each byte that does not decode counts as one, so "a", a stray 0xFF and "b" make 3. The count
// therefore cannot fall short because of broken text.
std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n)
    if (!lib::decode_utf8_at(text, pos)) ++pos;
  return n;
}

// Both ends are allowed. NaN and the infinities are refused by isfinite before the range is looked
// at.
bool unit_interval(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// Changes only A to Z; bytes of multi-byte characters pass through untouched, so valid UTF-8 stays
// valid and the result does not depend on the locale.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// Stops at the first refusal, so the order of the tests decides which message the user sees. The
// trimmed text is only examined; the caller's path is not changed.
std::optional<std::string> check_background_image_path(std::string_view path) {
  const std::string_view text = lib::trim_unicode(path);
  if (text.empty())
    return lib::lang_text("Der Pfad zum Hintergrundbild darf nicht leer sein", "Background image path cannot be empty");
  // Counts code points, not bytes: 4096 two-byte letters pass although they fill 8192 bytes.
  if (code_points(text) > 4096)
    return lib::lang_text("Der Pfad zum Hintergrundbild ist zu lang (höchstens 4096 Zeichen)",
                          "Background image path is too long (max 4096 characters)");
  if (has_control_or(text))
    return lib::lang_text("Der Pfad zum Hintergrundbild darf keine Steuerzeichen enthalten",
                          "Background image path cannot contain control characters");
  // Looks for two dots anywhere, not just as a whole path component, so "../a.png" and "a..b.png"
  // are both refused.
  if (text.find("..") != std::string_view::npos)
    return lib::lang_text("Der Pfad zum Hintergrundbild darf kein '..' enthalten",
                          "Background image path cannot contain '..'");
  return std::nullopt;
}

// An unset optional field is skipped, so a request that changes one setting is judged on that
// setting and its terminal_id. Tests do not stop at the first finding. Unusual cursor shapes and
// large paddings are only warnings; the other findings are errors.
Issues validate_terminal_request(const TerminalApplyRequest& r) {
  Issues issues;
  if (lib::trim_unicode(r.terminal_id).empty())
    dv::push_issue(issues, "terminal_id", "Die Terminal-Kennung darf nicht leer sein", "Terminal identifier cannot be empty");
  // An empty name is refused here as well, under the same message as the forbidden characters.
  if (r.font_family && (r.font_family->empty() || has_control_or(*r.font_family, U"\"\\,")))
    dv::push_issue(issues, "font_family",
                   "Die Schriftart darf keine Steuerzeichen, Anführungszeichen, Backslashes oder Kommas enthalten",
                   "Font family cannot contain control characters, quotes, backslashes or commas");
  // The accepted range is written out and negated, so NaN and infinity land on the refusing side
  // together with sizes such as 0.5 or 101.
  if (r.font_size && !(std::isfinite(*r.font_size) && *r.font_size >= 1.0f && *r.font_size <= 100.0f))
    dv::push_issue(issues, "font_size", "Die Schriftgröße muss eine Zahl zwischen 1 und 100 pt sein",
                   "Font size must be a valid number between 1 and 100 pt");
  if (r.line_height_percent && (*r.line_height_percent < 90 || *r.line_height_percent > 160))
    dv::push_issue(issues, "line_height_percent", "Die Zeilenhöhe muss zwischen 90 und 160 Prozent liegen",
                   "Line height must be between 90 and 160 percent");
  if (r.letter_spacing_px && (*r.letter_spacing_px < -2 || *r.letter_spacing_px > 6))
    dv::push_issue(issues, "letter_spacing_px", "Der Zeichenabstand muss zwischen -2 und 6 px liegen",
                   "Letter spacing must be between -2 and 6 px");
  if (r.background_opacity && !unit_interval(*r.background_opacity))
    dv::push_issue(issues, "background_opacity", "Die Deckkraft muss eine Zahl zwischen 0,0 und 1,0 sein",
                   "Opacity must be a valid number between 0.0 and 1.0");
  if (r.cursor_shape) {
    // Control characters are an error, an unknown shape only a warning. The else keeps a text with
    // control characters out of the formatted warning, which quotes the shape.
    if (has_control_or(*r.cursor_shape)) {
      dv::push_issue(issues, "cursor_shape",
                     "Die Cursor-Form darf keine Steuerzeichen, Zeilenumbrüche oder Nullzeichen enthalten",
                     "Cursor shape cannot contain control characters, newlines, or null bytes");
    } else {
      // Compared in lower case, so "Beam" raises no warning; the warning itself shows the spelling
      // the user gave.
      const std::string lowered = ascii_lower(*r.cursor_shape);
      if (lowered != "block" && lowered != "beam" && lowered != "underline")
        dv::push_warning(issues, "cursor_shape",
                         dv::localized("Ungewöhnliche Cursor-Form „{}“; erwartet block, beam oder underline",
                                       "Unusual cursor shape '{}'; expected block, beam, or underline", *r.cursor_shape));
    }
  }
  // The explicit length 3 is needed: built from the bare literal, the view would end before the
  // NUL and null bytes would go unnoticed.
  if (r.custom_shaders && (r.custom_shaders->find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos ||
                           r.custom_shaders->find("..") != std::string::npos))
    dv::push_issue(issues, "custom_shaders", "Ein eigener Shader darf keine Zeilenumbrüche, Nullzeichen oder „..“ enthalten",
                   "Custom shader cannot contain newlines, null bytes, or path traversal elements ('..')");
  if (r.background_image) {
    // The path is optional within the image settings, while the visibility below is checked
    // whenever image settings are present.
    if (r.background_image->path)
      if (auto refusal = check_background_image_path(*r.background_image->path))
        dv::push_issue_formatted(issues, "background_image.path", std::move(*refusal));
    if (!unit_interval(r.background_image->visibility))
      dv::push_issue(issues, "background_image.visibility", "Die Sichtbarkeit muss eine Zahl zwischen 0,0 und 1,0 sein",
                     "Visibility must be a valid number between 0.0 and 1.0");
  }
  // Exactly 500 raises nothing; 501 in either of the two values gives one warning that shows both.
  if (r.padding && ((*r.padding)[0] > 500 || (*r.padding)[1] > 500))
    dv::push_warning(issues, "padding",
                     dv::localized("Ungewöhnlich großer Innenabstand ({}px, {}px); üblich sind höchstens 500px",
                                   "Unusually large window padding ({}px, {}px); typically <= 500px", (*r.padding)[0],
                                   (*r.padding)[1]));
  return issues;
}

std::uint32_t file_mode_or_default(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0644;
  // The mask drops the file type bits: st_mode 0100600 gives 0600. Set-user-ID, set-group-ID and
  // sticky bits are kept.
  return st.st_mode & 07777;
}

std::string bytes_sha256_hex(std::string_view bytes) { return lib::sha256_hex(bytes); }

// Digest and hex text are both taken from the same content here, so the two cannot disagree within
// one saved state.
lib::SavedPath saved_regular_file(const std::filesystem::path& path, std::string_view content, std::uint32_t mode) {
  return lib::SavedPath{path, lib::SavedRegular{bytes_sha256_hex(content), mode, lib::to_hex(content)}};
}

// Absent bytes and invalid UTF-8 give the same empty answer, so a caller cannot tell the two cases
// apart. Present but empty bytes give an empty text, not none.
std::optional<std::string> bytes_to_text_or_none(const std::optional<std::string>& bytes) {
  if (!bytes || !lib::is_valid_utf8(*bytes)) return std::nullopt;
  return *bytes;
}

std::optional<std::string> recorded_text(const lib::SavedRegular& state) {
  auto bytes = persistence::decode_saved_hex(state.content_hex);
  if (!bytes) return std::nullopt;
  return bytes_to_text_or_none(std::move(*bytes));
}

std::string remove_lines_equal_to(std::string_view text, std::string_view line) {
  // Both sides are trimmed, so indentation does not protect a line. A blank `line` matches every
  // blank line in the text.
  const std::string_view unwanted = lib::trim_unicode(line);
  const std::string_view nl = managed::text_line_ending(text);
  std::string out;
  // Tracks whether a line was kept, which out.empty() could not tell: after a kept empty first
  // line, out is still empty but the next line needs its separator.
  bool any = false;
  for (auto l : managed::split_text_lines(text)) {
    if (lib::trim_unicode(l) == unwanted) continue;
    if (any) out += nl;
    out += l;
    any = true;
  }
  if (any && text.ends_with('\n')) out += nl;
  return out;
}

std::string error_messages_joined(const Issues& issues) {
  std::string out;
  for (const auto& issue : issues) {
    // An empty result therefore means that there was no error with a message, even if warnings are
    // present.
    if (issue.severity != dv::IssueSeverity::Error) continue;
    if (!out.empty()) out += ", ";
    out += issue.message;
  }
  return out;
}

lib::Result<void> write_managed_file(const std::filesystem::path& managed_file, std::string_view content) {
  // A bare file name has no parent folder, so there is nothing to create.
  if (managed_file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(managed_file.parent_path(), ec);
    if (ec) return std::unexpected(lib::AppError::from_error_code(ec));
  }
  // The same mode an apply plans (kept, or 0644 for a new file), so a direct write and a later
  // plan of the same content agree.
  return lib::atomic_write(managed_file, content, static_cast<mode_t>(file_mode_or_default(managed_file)));
}

std::optional<lib::SavedPath> plan_hook_removal(const std::filesystem::path& main_file,
                                                const std::vector<std::string>& hook_lines) {
  auto text = lib::read_config_text(main_file);
  if (!text) return std::nullopt;
  // Only the hook lines go; every other line keeps its bytes and its own line ending, so a file
  // without a hook is left alone even when its line endings are mixed.
  const std::string_view all(*text);
  // The lines must be views into the text, because their start offsets are worked out below by
  // subtracting pointers. The text has to stay alive and unchanged throughout the loop.
  const auto lines = managed::split_text_lines(all);
  std::string kept;
  bool removed = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t begin = static_cast<std::size_t>(lines[i].data() - all.data());
    // A slice runs to the start of the next line and so carries its own line ending. In
    // "a\r\nhook\nb" the lines start at 0, 3 and 8; leaving out bytes 3 to 7 gives "a\r\nb".
    const std::size_t end = i + 1 < lines.size() ? static_cast<std::size_t>(lines[i + 1].data() - all.data()) : all.size();
    // A byte-order mark in front of the first line belongs to the file, not to the hook.
    std::string_view line = lines[i];
    const bool bom = i == 0 && line.starts_with("\xEF\xBB\xBF");
    if (bom) line.remove_prefix(3);
    bool is_hook = false;
    for (const auto& hook : hook_lines)
      if (lib::trim_unicode(line) == lib::trim_unicode(hook)) is_hook = true;
    if (is_hook) {
      removed = true;
      if (bom) kept.append("\xEF\xBB\xBF");
    } else {
      kept.append(all.substr(begin, end - begin));
    }
  }
  if (!removed) return std::nullopt;
  return saved_regular_file(main_file, kept, file_mode_or_default(main_file));
}

std::vector<lib::SavedPath> plan_managed_file_removal(const std::vector<std::filesystem::path>& managed_files) {
  std::vector<lib::SavedPath> out;
  for (const auto& path : managed_files) {
    struct stat st{};
    // lstat looks at the link itself, so a dangling link still counts as present and is planned
    // for removal.
    if (::lstat(path.c_str(), &st) == 0) out.push_back(lib::SavedPath{path, lib::SavedMissing{}});
  }
  return out;
}

// version_older_than answers false both for a current version and for an unreadable one, so a
// second question with a huge major number separates them. "0.26.5" is older than 1000000.0 and
// hence readable; "abc" is not, and the result is false.
bool version_at_least(const std::optional<std::string>& version, unsigned major, unsigned minor) {
  // Older than a version no program has: the text is readable as a version at all.
  const bool readable = version_older_than(version, 1000000, 0);
  return readable && !version_older_than(version, major, minor);
}

bool version_older_than(const std::optional<std::string>& version, unsigned major, unsigned minor) {
  if (!version) return false;
  std::string_view text = lib::trim_unicode(*version);
  if (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
  // Leading decimal digits of one dotted part, at most nine.
  auto number = [](std::string_view part) -> std::optional<unsigned> {
    // Nine digits give at most 999999999, which fits a 32-bit unsigned, so the sum cannot
    // overflow. Reading stops at the first other character, so "26.5" gives 26.
    std::size_t n = 0;
    unsigned value = 0;
    while (n < part.size() && n < 9 && part[n] >= '0' && part[n] <= '9') value = value * 10 + (part[n++] - '0');
    if (n == 0) return std::nullopt;
    return value;
  };
  const auto dot = text.find('.');
  const auto got_major = number(text.substr(0, dot));
  if (!got_major) return false;
  // A missing or unreadable minor part counts as 0, so "1" and "1.x" both compare as 1.0.
  const unsigned got_minor = dot == std::string_view::npos ? 0 : number(text.substr(dot + 1)).value_or(0);
  // The minor number matters only when the major ones are equal: "v1.13.1" is older than 1.14, but
  // 2.0 is not.
  return *got_major < major || (*got_major == major && got_minor < minor);
}

}  // namespace zarnwick::adapters
