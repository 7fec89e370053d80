/*
 * Rewrites text so that characters a reader could not see show up as escapes, in one loop that
 * serves both public forms.
 */
#include "update/escape.hpp"

#include <fmt/format.h>

#include "lib/unicode.hpp"

namespace zarnwick::update {
namespace {

enum class Form { Plain, Quoted };

// Decoding advances pos, so start to pos spans one character's original bytes. Plain also escapes
// the single quote and everything unprintable; Quoted escapes only control characters beyond the
// common cases.
std::string escape(std::string_view text, Form form) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {  // texts from JSON are UTF-8; a stray byte is shown as the replacement character
      out.append("\xEF\xBF\xBD");
      ++pos;
      continue;
    }
    switch (*cp) {
      case U'\\': out.append("\\\\"); continue;
      case U'"': out.append("\\\""); continue;
      case U'\t': out.append("\\t"); continue;
      case U'\n': out.append("\\n"); continue;
      case U'\r': out.append("\\r"); continue;
      case U'\'':
        if (form == Form::Plain) {
          out.append("\\'");
          continue;
        }
        break;
      default: break;
    }
    const bool hide = form == Form::Plain ? lib::is_unprintable(*cp) : is_control_char(*cp);
    if (hide) out.append(fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(*cp)));
    else out.append(text.substr(start, pos - start));
  }
  return out;
}

}  // namespace

bool is_control_char(char32_t cp) { return cp < 32 || (cp >= 127 && cp <= 159); }

std::string escape_debug(std::string_view text) { return escape(text, Form::Plain); }

std::string quote_debug(std::string_view text) { return "\"" + escape(text, Form::Quoted) + "\""; }

}  // namespace zarnwick::update
