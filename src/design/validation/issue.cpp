/*
 * Builds findings and turns lists of them into text. The push functions differ in whether path and
 * message arrive ready-made or as a German and English pair, and all end in one helper that
 * appends to the caller's list. The text side leaves warnings out of its lists and has two styles:
 * a debug form with quoted and escaped values, and plain "path: message" lines, which the
 * validation error is built from.
 */
#include "design/validation/issue.hpp"

#include <fmt/format.h>
#include <glib.h>

#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::design::validation {

namespace {

// Takes path and message by value and moves them into the list, so callers with a finished string
// can hand it over without a copy. The code stays unset for findings made here.
void push(Issues& issues, std::string field, std::string message, IssueSeverity severity) {
  issues.push_back(ValidationIssue{std::move(field), std::move(message), severity, std::nullopt});
}

// Characters the debug form writes as \u{..}: the unprintable ones and combining marks.
bool escaped_in_debug(char32_t cp) {
  // Tested first; the type lookup below adds the non-spacing and enclosing marks, which would
  // otherwise attach to the character or quote before them.
  if (lib::is_unprintable(cp)) return true;
  const auto type = g_unichar_type(static_cast<gunichar>(cp));
  return type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK;
}

}  // namespace

// Walks the text one code point at a time. An apostrophe stays bare here, while debug_char escapes
// it and leaves the double quote bare.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {  // not UTF-8: shown as the replacement character
      out.append("\xEF\xBF\xBD");
      // A failed decode must still move on by one byte, or the loop would never end. Two bad bytes
      // in a row give two replacement characters.
      ++pos;
      continue;
    }
    switch (*cp) {
      case U'\\': out.append("\\\\"); break;
      case U'"': out.append("\\\""); break;
      case U'\t': out.append("\\t"); break;
      case U'\n': out.append("\\n"); break;
      case U'\r': out.append("\\r"); break;
      case U'\0': out.append("\\0"); break;
      default:
        if (escaped_in_debug(*cp)) out.append(fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(*cp)));
        else out.append(text.substr(start, pos - start));
    }
  }
  out.push_back('"');
  return out;
}

std::string debug_char(char32_t cp) {
  switch (cp) {
    case U'\\': return "'\\\\'";
    case U'\'': return "'\\''";
    case U'\t': return "'\\t'";
    case U'\n': return "'\\n'";
    case U'\r': return "'\\r'";
    case U'\0': return "'\\0'";
    default: break;
  }
  if (escaped_in_debug(cp) || cp > 0x10FFFF) return fmt::format("'\\u{{{:x}}}'", static_cast<std::uint32_t>(cp));
  return "'" + lib::encode_utf8(cp) + "'";
}

namespace {

std::string optional_debug(const std::optional<std::string>& value) {
  return value ? "Some(" + debug_quoted(*value) + ")" : std::string("None");
}

}  // namespace

void push_issue(Issues& issues, std::string_view field, std::string_view german, std::string_view english) {
  push(issues, std::string(field), lib::lang_text(german, english), IssueSeverity::Error);
}
void push_issue_formatted(Issues& issues, std::string_view field, std::string message) {
  push(issues, std::string(field), std::move(message), IssueSeverity::Error);
}
void push_issue_at(Issues& issues, std::string field, std::string_view german, std::string_view english) {
  push(issues, std::move(field), lib::lang_text(german, english), IssueSeverity::Error);
}
void push_issue_at_formatted(Issues& issues, std::string field, std::string message) {
  push(issues, std::move(field), std::move(message), IssueSeverity::Error);
}
void push_warning(Issues& issues, std::string_view field, std::string message) {
  push(issues, std::string(field), std::move(message), IssueSeverity::Warning);
}

bool has_errors(const Issues& issues) {
  for (const auto& i : issues)
    if (i.severity == IssueSeverity::Error) return true;
  return false;
}

// Path and code are optional and show as Some("...") or None, which keeps an unset path apart from
// an empty one.
std::string debug_text(const ValidationIssue& issue) {
  return fmt::format("ValidationIssue {{ field: {}, message: {}, severity: {}, code: {} }}", optional_debug(issue.field),
                     debug_quoted(issue.message), issue.severity == IssueSeverity::Error ? "Error" : "Warning",
                     optional_debug(issue.code));
}

namespace {

// "[a, b]" of the errors, each written by `entry`.
template <class Entry>
std::string bracketed_errors(const Issues& issues, Entry entry) {
  std::string out = "[";
  bool first = true;
  for (const auto& i : issues) {
    if (i.severity != IssueSeverity::Error) continue;
    // The separator hangs on errors already written, not on the position in the list, so a leading
    // warning leaves no stray comma. A list without errors gives "[]".
    if (!first) out.append(", ");
    first = false;
    out.append(entry(i));
  }
  out.push_back(']');
  return out;
}

}  // namespace

std::string errors_debug_list(const Issues& issues) { return bracketed_errors(issues, debug_text); }

std::string issue_listing(const Issues& issues) {
  return bracketed_errors(issues, [](const ValidationIssue& i) {
    // The severity can be fixed text because bracketed_errors passes on errors alone. A missing
    // path shows as "" here, where debug_text would write None.
    return fmt::format("ValidationIssue {{ field: {}, message: {}, severity: Error, code: {} }}",
                       debug_quoted(i.field.value_or("")), debug_quoted(i.message), optional_debug(i.code));
  });
}


std::string errors_lines(const Issues& issues) {
  std::string out;
  for (const auto& i : issues) {
    if (i.severity != IssueSeverity::Error) continue;
    // Works as the test for the first line because each line written holds at least ": ", so the
    // text is no longer empty after one error.
    if (!out.empty()) out.push_back('\n');
    out.append(fmt::format("{}: {}", i.field ? std::string_view(*i.field) : std::string_view("unknown"), i.message));
  }
  return out;
}

lib::AppError design_validation_error(std::string_view design_id, const Issues& issues) {
  return lib::AppError::validation_failed(fmt::format("Design '{}' failed validation:\n{}", design_id, errors_lines(issues)));
}

}  // namespace zarnwick::design::validation
