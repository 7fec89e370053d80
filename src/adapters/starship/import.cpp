/*
 * Reads the text of a starship.toml into an editable prompt layout of one or two lines, plus a
 * report of what the layout could not take over. The `format` string is cut into tokens, and the
 * tokens become lines, modules and a separator style. Each module's own table then fills in its
 * colours, symbol and visibility. Whatever the layout cannot express marks the item `keep_native`
 * or lands in the report's `unmapped` list. The `Importer` steps share one `result` and build on
 * each other: the lines must exist before the items are read, and the list of imported modules
 * before the leftover tables are sorted. At the end each remaining item is test-merged into the
 * document, and only those that change nothing stay editable.
 */
#include "adapters/starship/import.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "adapters/starship/format_text.hpp"
#include "adapters/starship/generate.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::adapters::starship {
namespace toml = platform::toml;
using design::model::ColorRgb;
using design::model::LayoutItem;
using design::model::ModuleVisibility;
using design::model::PromptModuleSpec;
using design::model::PromptSeparator;
using design::model::SegmentShow;
using design::model::StarshipLayout;
using design::validation::is_valid_prompt_symbol;
using platform::json::Json;

namespace {

// `text` is empty for LineBreak and Space. For Module it is the name without "$" or braces.
struct Token {
  enum class Kind { LineBreak, Module, Separator, Space, Text } kind;
  std::string text;  // module id, glyph or literal text
};

bool is_separator_glyph(char32_t c) {
  return c == 0xE0B0 || c == 0xE0B2 || c == 0xE0B4 || c == 0xE0B6 || c == 0xE0BA || c == 0xE0BC;
}
bool is_name_char(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Working on code points lets the tokenizer compare and cut glyphs by index. An invalid sequence
// becomes U+FFFD instead of failing the import. The loop ends only because decode_utf8_at moves
// `pos` forward, on failure too.
std::u32string decode(std::string_view text) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = lib::decode_utf8_at(text, pos);
    out.push_back(cp ? *cp : U'\uFFFD');
  }
  return out;
}
std::string encode(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) lib::append_utf8(out, c);
  return out;
}

std::vector<Token> tokenize(std::string_view format) {
  const std::u32string s = decode(format);
  std::vector<Token> tokens;
  std::u32string buffer;
  auto flush = [&] {
    if (!buffer.empty()) tokens.push_back({Token::Kind::Text, encode(buffer)});
    buffer.clear();
  };
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = s[i];
    if (c == U'\n') {
      flush();
      tokens.push_back({Token::Kind::LineBreak, {}});
      ++i;
    } else if (c == U' ') {
      // Spaces are tokens of their own, so "a b" gives Text, Space, Text. walk_format later
      // decides whether a space belongs to the layout or is the user's.
      flush();
      tokens.push_back({Token::Kind::Space, {}});
      ++i;
    } else if (c == U'$') {
      std::u32string name;
      std::size_t next = i + 1;
      // "${name}" allows any characters up to the brace, "$name" only name characters. An unclosed
      // "${" or an empty "${}" leaves `name` empty, and the "$" is then kept as literal text.
      if (next < s.size() && s[next] == U'{') {
        const auto close = s.find(U'}', next + 1);
        if (close != std::u32string::npos) {
          name = s.substr(next + 1, close - next - 1);
          next = close + 1;
        }
      } else {
        while (next < s.size() && is_name_char(s[next])) name += s[next++];
      }
      if (name.empty()) {
        buffer += c;
        ++i;
      } else {
        flush();
        tokens.push_back({Token::Kind::Module, encode(name)});
        i = next;
      }
    } else if (c == U'(' || c == U')') {
      // The parentheses of a conditional group are dropped and their content is read as if it
      // stood outside.
      flush();
      ++i;
    } else if (c == U'[') {
      // The next "]" must be followed directly by "(": "[text](style)".
      auto close = s.find(U']', i + 1);
      // Only the first "]" is tried. Without "(" right after it, or without a later ")", the "["
      // is plain text and reading goes on with the next character.
      if (close != std::u32string::npos && (close + 1 >= s.size() || s[close + 1] != U'('))
        close = std::u32string::npos;
      const auto end = close == std::u32string::npos ? close : s.find(U')', close + 2);
      if (end == std::u32string::npos) {
        buffer += c;
        ++i;
        continue;
      }
      flush();
      const std::u32string inner = s.substr(i + 1, close - i - 1);
      // A styled group holding just a separator glyph, or a space and the glyph, is layout. Its
      // style is dropped here, since the layout keeps only the kind of separator.
      if (inner.size() == 1 && is_separator_glyph(inner[0])) {
        tokens.push_back({Token::Kind::Separator, encode(inner)});
      } else if (inner.size() == 2 && inner[0] == U' ' && is_separator_glyph(inner[1])) {
        tokens.push_back({Token::Kind::Space, {}});
        tokens.push_back({Token::Kind::Separator, encode(inner.substr(1))});
      } else {
        // Any other group stays one Text token, brackets and style included, so the report can
        // quote it. A "$name" inside it does not become a module.
        tokens.push_back({Token::Kind::Text, encode(std::u32string_view(s).substr(i, end - i + 1))});
      }
      i = end + 1;
    } else if (c == U'\\') {
      // The escaped character goes straight into the buffer, so "\\$" or "\\[" does not start a
      // module or a group. A backslash at the very end stands for itself.
      if (i + 1 < s.size()) {
        buffer += s[i + 1];
        i += 2;
      } else {
        buffer += c;
        ++i;
      }
    } else {
      buffer += c;
      ++i;
    }
  }
  flush();
  return tokens;
}

// Expects a glyph that is_separator_glyph accepted; the two glyphs not named here fall through to
// Slant.
PromptSeparator separator_of(std::string_view glyph) {
  if (glyph == "\ue0b0" || glyph == "\ue0b2") return PromptSeparator::PowerlineArrow;
  if (glyph == "\ue0b4" || glyph == "\ue0b6") return PromptSeparator::Rounded;
  return PromptSeparator::Slant;
}
// Rounded, None and the already spaced kinds come back unchanged, so calling it twice does no
// harm.
PromptSeparator spaced(PromptSeparator s) {
  if (s == PromptSeparator::PowerlineArrow) return PromptSeparator::PowerlineArrowSpaced;
  if (s == PromptSeparator::Slant) return PromptSeparator::SlantSpaced;
  return s;
}

// "(" and "[" + separator glyph + "]": how a pill opens.
bool has_pill_opening(std::string_view format) {
  // Looks at the raw format because tokenize drops the "(" that marks a pill. The bound `i + 3 <
  // s.size()` also keeps short texts from wrapping around below zero.
  const std::u32string s = decode(format);
  for (std::size_t i = 0; i + 3 < s.size(); ++i)
    if (s[i] == U'(' && s[i + 1] == U'[' && is_separator_glyph(s[i + 2]) && s[i + 3] == U']') return true;
  return false;
}

// Null both for a missing key and for a key that holds something other than a table.
const toml::Value* table_of(const toml::Value& root, std::string_view key) {
  const toml::Value* v = root.find(key);
  return v && v->is_table() ? v : nullptr;
}

// Matches whole words only: "bold green" counts, "nobold" does not. It serves styles that
// parse_starship_style refuses, where the weight can still be shown.
bool has_bold_word(std::string_view style) {
  for (std::size_t pos = 0; pos < style.size();) {
    const std::size_t start = style.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(style.find_first_of(" \t", start), style.size());
    if (style.substr(start, end - start) == "bold") return true;
    pos = end;
  }
  return false;
}

bool contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// "[symbol](style)": the symbol and the style, when the text has that shape.
std::optional<std::pair<std::string, std::string>> split_symbol(const std::string& t) {
  if (t.empty() || t.front() != '[') return std::nullopt;
  // Splits at the first "](" and needs ")" as the last character: "[❯](bold green)" gives "❯" and
  // "bold green", while a trailing space after ")" gives nothing.
  const auto open = t.find("](", 1);
  if (open == std::string::npos) return std::nullopt;
  std::string rest = t.substr(open + 2);
  if (rest.empty() || rest.back() != ')') return std::nullopt;
  rest.pop_back();
  return std::make_pair(t.substr(1, open - 1), rest);
}

// What starship's `$all` stands for (and so the prompt of a file without `format`), in its
// order, as far as the prompt module table knows the modules; "line_break" where it breaks.
constexpr std::string_view kAllModules[] = {
    "username", "hostname", "directory", "git_branch", "git_status", "docker_context",
    "package",  "golang",   "nodejs",    "python",     "rust",       "cmd_duration",
    "line_break", "jobs",   "time",      "status",     "os",         "character"};

// `symbol` stays unset when the format shows the bare value template.
struct FormatShape {
  std::uint8_t padding = 0;
  std::optional<std::string> symbol;
};

// The shape the generator writes: "[" pad core pad "]($style)" (+ " "; git_status in "()").
std::optional<FormatShape> read_format_shape(std::string text, const PromptModuleSpec& row) {
  // Example for a `value_template` of "$branch": "[ X $branch ]($style) " loses its last space and
  // the tail, leaving " X $branch " with one space on each side. The core "X $branch" ends with "
  // $branch", so the padding is 1 and the symbol "X".
  if (row.id == "git_status" && text.size() >= 2 && text.front() == '(' && text.back() == ')')
    text = text.substr(1, text.size() - 2);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  constexpr std::string_view kTail = "]($style)";
  if (text.size() < 1 + kTail.size() + 1 || text.front() != '[' || !text.ends_with(kTail))
    return std::nullopt;
  const std::string inner = text.substr(1, text.size() - 1 - kTail.size());
  // A blank text must leave here, because the searches below need at least one character that is
  // not a space.
  if (design::validation::is_blank(inner)) return std::nullopt;
  const std::size_t lead = inner.find_first_not_of(' ');
  const std::size_t trail = inner.size() - 1 - inner.find_last_not_of(' ');
  // The layout has one padding number for both sides, so uneven padding or more than three spaces
  // is not a generated shape.
  if (lead != trail || lead > 3) return std::nullopt;
  const std::string core = inner.substr(lead, inner.size() - lead - trail);
  FormatShape shape{static_cast<std::uint8_t>(lead), std::nullopt};
  if (core == row.value_template) return shape;
  std::string symbol;
  if (row.value_template == "$symbol") {
    symbol = core;
  } else {
    const std::string tail = fmt::format(" {}", row.value_template);
    if (!core.ends_with(tail) || core.size() == tail.size()) return std::nullopt;
    symbol = core.substr(0, core.size() - tail.size());
  }
  // Must come before unescaping: an escaped "\\$" is a literal dollar sign, but once unescaped it
  // could no longer be told from a variable.
  if (has_format_variable(symbol)) return std::nullopt;
  symbol = unescape_format_text(symbol);
  if (!is_valid_prompt_symbol(symbol)) return std::nullopt;
  shape.symbol = symbol;
  return shape;
}

// Holds `root` by reference, so the value must outlive the importer. walk_format has to run first,
// then read_items; list_tables relies on the `imported_modules` that read_items fills.
struct Importer {
  const toml::Value& root;
  StarshipImport result;
  // The first module with a recognised format sets the padding of the whole layout; later ones no
  // longer touch it.
  bool padding_taken = false;
  bool expand = true;

  // `$all` followed by the modules it shows: those not named elsewhere in the format, off by
  // default ones only where the file turns them on.
  std::vector<Token> expand_all(std::vector<Token> tokens, bool line_break_off) const {
    // Names are collected over the whole format first, so a module written after `$all` is also
    // left out of the expansion.
    std::vector<std::string> named;
    for (const Token& t : tokens)
      if (t.kind == Token::Kind::Module && t.text != "all") named.push_back(t.text);
    // starship leaves the modules of the right prompt out of `$all`.
    if (const toml::Value* right = root.find("right_format"); right && right->is_string())
      for (const Token& t : tokenize(right->text))
        if (t.kind == Token::Kind::Module) named.push_back(t.text);
    std::vector<Token> out;
    for (Token& t : tokens) {
      const bool all = t.kind == Token::Kind::Module && t.text == "all";
      // The `$all` token itself stays in the output, because walk_format reports it. `all` is
      // worked out before this line since the move empties `t`.
      out.push_back(std::move(t));
      if (!all) continue;
      for (std::string_view id : kAllModules) {
        if (contains(named, id)) continue;
        if (id == "line_break") {
          if (!line_break_off) out.push_back({Token::Kind::LineBreak, {}});
          continue;
        }
        const PromptModuleSpec* row = design::model::prompt_catalog_find_module(id);
        if (!row) continue;
        // For a module that is off by default, a missing or non-boolean `disabled` counts as off;
        // only `disabled = false` lets it in.
        if (row->off_by_default) {
          const toml::Value* table = table_of(root, id);
          const toml::Value* d = table ? table->find("disabled") : nullptr;
          if (!d || d->kind != toml::ValueKind::Boolean || d->boolean) continue;
        }
        out.push_back({Token::Kind::Module, std::string(id)});
        named.emplace_back(id);  // `$all` twice shows a module once
      }
    }
    return out;
  }

  void walk_format() {
    auto& report = result.report;
    auto& layout = result.layout;
    // There is at least one line from the start, so `lines.back()` below is always valid.
    layout.lines.assign(1, {});
    const toml::Value* format = root.find("format");
    report.format_present = format && format->is_string();
    // A file without `format` is read as if it said `$all`. The report then does not list "all" as
    // unmapped, since the user never wrote it.
    std::vector<Token> tokens =
        report.format_present ? tokenize(format->text) : std::vector<Token>{{Token::Kind::Module, "all"}};
    const toml::Value* line_break = table_of(root, "line_break");
    const toml::Value* lb_disabled = line_break ? line_break->find("disabled") : nullptr;
    const bool lb_off = lb_disabled && lb_disabled->kind == toml::ValueKind::Boolean && lb_disabled->boolean;
    if (expand) tokens = expand_all(std::move(tokens), lb_off);
    // Runs after expand_all, which must still see `$line_break` as a named module; otherwise it
    // would add a second break of its own.
    for (auto& t : tokens)
      if (t.kind == Token::Kind::Module && t.text == "line_break" && !lb_off)
        t = {Token::Kind::LineBreak, {}};

    std::size_t spaces = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      switch (t.kind) {
        case Token::Kind::LineBreak:
          // A third line is not created. The break is reported, and the modules after it join the
          // second line.
          if (layout.lines.size() < 2)
            layout.lines.emplace_back();
          else
            report.unmapped.push_back(
                {"too_many_lines", lib::lang_text("das Format hat mehr als zwei Zeilen",
                                                  "the format has more than two lines")});
          break;
        case Token::Kind::Module:
          if (t.text == "all") {
            if (report.format_present) report.unmapped.push_back({"all", "$all"});
          }
          else if (design::model::prompt_catalog_find_module(t.text)) {
            LayoutItem item;
            item.module = t.text;
            layout.lines.back().push_back(std::move(item));
          } else
            report.unmapped.push_back({"unknown_module", t.text});
          break;
        case Token::Kind::Text:
          report.unmapped.push_back({"text", t.text});
          break;
        case Token::Kind::Separator:
          // The first separator glyph decides the kind for the whole layout.
          if (layout.separator == PromptSeparator::None) layout.separator = separator_of(t.text);
          break;
        case Token::Kind::Space: {
          // Steps back over a run of spaces to find what stands before it. A space between two
          // separators makes the separator kind spaced, and one between a separator and the
          // character is part of the layout too. Every other space is counted: "$directory $time"
          // counts one, and two spaces between separators also count one, because the first is
          // followed by a space.
          std::size_t b = i;
          while (b > 0 && tokens[b - 1].kind == Token::Kind::Space) --b;
          const bool after_separator = b > 0 && tokens[b - 1].kind == Token::Kind::Separator;
          const Token* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
          const bool next_separator = next && next->kind == Token::Kind::Separator;
          const bool next_character = next && next->kind == Token::Kind::Module && next->text == "character";
          if (after_separator && (next_separator || next_character)) {
            if (next_separator) layout.separator = spaced(layout.separator);
          } else {
            ++spaces;
          }
          break;
        }
      }
    }
    // Waits until after the loop, when the separator kind is known.
    if (report.format_present && has_pill_opening(format->text)) layout.separator = spaced(layout.separator);
    if (spaces != 0) report.unmapped.push_back({"spacing", fmt::format("{}", spaces)});
  }

  // Takes the symbols and the look of the character from its table. `clean` turns false as soon as
  // something would not survive a rewrite, but reading goes on so that the item still shows the
  // user's values.
  void read_character(LayoutItem& item, const toml::Value& table) {
    bool clean = true;
    for (std::string_view key : {"success_symbol", "error_symbol"}) {
      const toml::Value* v = table.find(key);
      if (!v || !v->is_string()) continue;
      // The strict shape is the one written here; a bare glyph or white space around it is
      // the user's own and still shown (and kept) as their symbol.
      auto parts = split_symbol(v->text);
      if (!parts || has_format_variable(parts->first) ||
          !is_valid_prompt_symbol(unescape_format_text(parts->first)))
        clean = false;
      auto read = read_symbol_text(v->text);
      if (!read || read->symbol.empty() || !is_valid_prompt_symbol(read->symbol)) {
        clean = false;
        continue;
      }
      if (key == "success_symbol") {
        result.layout.success_symbol = read->symbol;
        // Only the success symbol supplies colour and weight. With "[❯](bold green)" the style is
        // refused because "green" is no hex colour, so the item is kept native but still shown as
        // bold.
        auto style = parse_starship_style(read->style.value_or(""));
        if (!style || !read->style) {
          clean = false;
          item.bold = read->style && has_bold_word(*read->style);
        } else {
          if (style->fg) item.fg = *style->fg;
          item.bold = style->bold;
        }
      } else {
        result.layout.error_symbol = read->symbol;
      }
    }
    for (const auto& entry : table.entries)
      if (entry.key != "disabled" && entry.key != "success_symbol" && entry.key != "error_symbol")
        clean = false;
    // The user's own "disabled = true" stays: the generator leaves a disabled item alone.
    if (const toml::Value* d = table.find("disabled"); d && d->kind == toml::ValueKind::Boolean && d->boolean)
      item.enabled = false;
    item.keep_native = !clean;
  }

  // Compares the module's table with what a layout item can hold. An unknown key, a value out of
  // range, an unreadable style or a foreign format makes the item native; the values that can be
  // read are filled in all the same.
  void read_module(LayoutItem& item, const toml::Value& table, const PromptModuleSpec& row) {
    bool clean = true;
    const ModuleVisibility vis = design::model::prompt_module_visibility_defaults(row.id);
    // The one visibility key accepted for this module, or empty when it has none.
    const std::string_view vis_key = vis.kind == ModuleVisibility::Kind::DurationThreshold
                                         ? std::string_view("min_time")
                                     : vis.kind == ModuleVisibility::Kind::Toggle ? vis.key
                                                                                  : std::string_view();
    for (const auto& entry : table.entries) {
      const std::string& k = entry.key;
      const bool style_key =
          std::find(row.style_keys().begin(), row.style_keys().end(), k) != row.style_keys().end();
      const bool short_dir = row.id == "directory" && k == "fish_style_pwd_dir_length" &&
                             entry.value.kind == toml::ValueKind::Integer && entry.value.integer == 1;
      // The emptiness test matters because TOML allows a quoted empty key, which would otherwise
      // match an empty `vis_key`.
      if (k != "format" && k != "disabled" && !style_key && !(k == vis_key && !vis_key.empty()) && !short_dir)
        clean = false;
    }
    if (vis.kind == ModuleVisibility::Kind::DurationThreshold) {
      if (const toml::Value* v = table.find("min_time")) {
        // The item stores whole seconds from 0 to 3600. A `min_time` of 2000 becomes 2, while 2500
        // cannot be held and leaves the table native.
        if (v->kind == toml::ValueKind::Integer && v->integer % 1000 == 0 && v->integer >= 0 &&
            v->integer <= 3'600'000)
          item.min_seconds = static_cast<std::uint32_t>(v->integer / 1000);
        else
          clean = false;
      }
    } else if (vis.kind == ModuleVisibility::Kind::Toggle) {
      if (const toml::Value* v = table.find(vis.key)) {
        if (v->kind == toml::ValueKind::Boolean)
          item.show = v->boolean == vis.value_for_always ? SegmentShow::Always : SegmentShow::Auto;
        else
          clean = false;
      }
    }
    if (!row.style_keys().empty()) {
      // Only the first style key fills the item; the others merely pass the key check above.
      const toml::Value* v = table.find(row.style_keys().front());
      if (v && v->is_string()) {
        if (auto style = parse_starship_style(v->text)) {
          if (style->fg) item.fg = *style->fg;
          if (style->bg) item.bg = *style->bg;
          item.bold = style->bold;
        } else {
          clean = false;
          item.bold = has_bold_word(v->text);  // the weight is read beside a colour name too
        }
      }
    }
    const toml::Value* format = table.find("format");
    if (format && format->is_string()) {
      if (auto shape = read_format_shape(format->text, row)) {
        item.symbol = shape->symbol;
        if (!padding_taken) {
          result.layout.padding = shape->padding;
          padding_taken = true;
        }
      } else {
        clean = false;
      }
    }
    // A module's own symbol beside a format of the user's.
    if (!item.symbol)
      if (const toml::Value* v = table.find("symbol"); v && v->is_string()) {
        const std::string symbol(lib::trim_unicode(v->text));
        if (!symbol.empty() && is_valid_prompt_symbol(symbol)) item.symbol = symbol;
      }
    if (const toml::Value* d = table.find("disabled"); d && d->kind == toml::ValueKind::Boolean && d->boolean)
      item.enabled = false;
    item.keep_native = !clean;
    if (!clean) item.min_seconds.reset();
    static constexpr std::string_view kOwnLook[] = {"username", "directory", "git_branch",
                                                    "time",     "status",    "rust"};
    // Without a `format` the module shows starship's own look. A `[golang]` table with only
    // `disabled = false` is therefore native, while `[rust]` is left to the merge test in
    // import_starship_toml.
    if (clean && !format && std::find(std::begin(kOwnLook), std::end(kOwnLook), row.id) == std::end(kOwnLook))
      item.keep_native = true;
  }

  void read_items() {
    auto& report = result.report;
    for (auto& line : result.layout.lines)
      for (auto& item : line) {
        report.imported_modules.push_back(item.module);
        const toml::Value* table = table_of(root, item.module);
        // A module without a table keeps its default values and is judged by that same merge test.
        if (!table) continue;
        // The dereference below relies on walk_format, which adds only modules that the catalog
        // knows.
        if (item.module == "character")
          read_character(item, *table);
        else
          read_module(item, *table, *design::model::prompt_catalog_find_module(item.module));
        if (item.keep_native) report.kept_native.push_back(item.module);
      }
    // The user's input symbols, where the format does not show the character: an edit that
    // takes the character over starts from them.
    if (!contains(report.imported_modules, "character"))
      if (const toml::Value* table = table_of(root, "character")) {
        // Only the symbols that read_character writes into the layout are wanted; the item is
        // thrown away.
        LayoutItem unused;
        read_character(unused, *table);
      }
  }

  // These values belong to the whole layout, so they are read even when the format does not show
  // the directory.
  void read_layout_values() {
    if (const toml::Value* dir = table_of(root, "directory"))
      if (const toml::Value* v = dir->find("fish_style_pwd_dir_length");
          v && v->kind == toml::ValueKind::Integer && v->integer == 1)
        result.layout.short_dir = true;
    result.layout.right_prompt = generated_right_prompt(root);
  }

  void list_tables() {
    auto& report = result.report;
    // A table holding nothing but `disabled` has no settings to protect and is skipped.
    for (const auto& row : design::model::prompt_module_table()) {
      if (contains(report.imported_modules, row.id)) continue;
      const toml::Value* table = table_of(root, row.id);
      if (table && std::any_of(table->entries.begin(), table->entries.end(),
                               [](const toml::TableEntry& e) { return e.key != "disabled"; }))
        report.protected_modules.emplace_back(row.id);
    }
    // Takes every top-level table that was not imported, so a protected module appears in this
    // list as well.
    for (const auto& entry : root.entries)
      if (entry.value.is_table() && !contains(report.imported_modules, entry.key))
        report.other_tables.push_back(entry.key);
    if (const toml::Value* v = root.find("add_newline"); v && v->kind == toml::ValueKind::Boolean)
      result.add_newline = v->boolean;
  }
};

}  // namespace

bool is_generated_module_format(std::string_view format, const PromptModuleSpec& row) {
  return read_format_shape(std::string(format), row).has_value();
}

std::optional<std::string> generated_right_prompt(const toml::Value& root) {
  const toml::Value* rf = root.find("right_format");
  if (!rf || !rf->is_string()) return std::nullopt;
  for (std::string_view id : {"time", "cmd_duration", "status"}) {
    // The text must be exactly one of these variables. "$time $status" matches none and is not
    // taken over.
    if (rf->text != fmt::format("${}", id)) continue;
    const toml::Value* table = table_of(root, id);
    const toml::Value* disabled = table ? table->find("disabled") : nullptr;
    const bool set = disabled && disabled->kind == toml::ValueKind::Boolean;
    const PromptModuleSpec* row = design::model::prompt_catalog_find_module(id);
    // A module that is off by default runs only with `disabled = false`; any other runs unless the
    // file says `disabled = true`.
    const bool runs = row && row->off_by_default ? set && !disabled->boolean : !(set && disabled->boolean);
    if (!runs) return std::nullopt;
    return std::string(id);
  }
  return std::nullopt;
}

// Accepts only "#" and six hex digits: "#1a2b3c" gives 26, 43, 60, while "#abc" gives nothing. The
// cast is needed because isxdigit is undefined for negative char values.
std::optional<ColorRgb> parse_style_hex_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  for (char c : text.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  auto rgb = lib::parse_hex_color(text);
  if (!rgb) return std::nullopt;
  return ColorRgb{rgb->r, rgb->g, rgb->b};
}

// Reads white-space separated words: "bold fg:#ff8800 bg:#102030" gives bold, 255/136/0 on
// 16/32/48. A bare "#" colour is the foreground, and a repeated colour replaces the earlier one.
// One unknown word, even a colour name, refuses the whole style, whereas an empty text is a valid
// style with nothing set.
std::optional<StarshipStyle> parse_starship_style(std::string_view style) {
  StarshipStyle out;
  std::size_t pos = 0;
  while (pos < style.size()) {
    std::size_t start = pos;
    while (start < style.size()) {
      // Decoding moves `probe`, not `start`, so the first character that is not white space stays
      // in the word.
      std::size_t probe = start;
      auto cp = lib::decode_utf8_at(style, probe);
      if (!cp || !lib::is_unicode_white_space(*cp)) break;
      start = probe;
    }
    std::size_t end = start;
    while (end < style.size()) {
      std::size_t probe = end;
      auto cp = lib::decode_utf8_at(style, probe);
      if (cp && lib::is_unicode_white_space(*cp)) break;
      end = probe;
    }
    // Set before the empty-word check, so trailing white space ends the loop instead of being read
    // again forever.
    pos = end;
    const std::string_view word = style.substr(start, end - start);
    if (word.empty()) continue;
    if (word == "bold") {
      out.bold = true;
    } else if (word.starts_with("fg:") || word.starts_with("bg:") || word.starts_with("#")) {
      auto colour = parse_style_hex_color(word.starts_with("#") ? word : word.substr(3));
      if (!colour) return std::nullopt;
      (word.starts_with("bg:") ? out.bg : out.fg) = *colour;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

lib::Result<StarshipImport> import_starship_toml(std::string_view text, AllModules all) {
  auto doc = toml::Document::parse(text);
  if (!doc)
    return std::unexpected(lib::AppError::parse_error(
        fmt::format(fmt::runtime(lib::lang_text("starship.toml ist kein gültiges TOML: {}",
                                                "starship.toml is not valid TOML: {}")),
                    doc.error().text())));
  // A named local, because the importer keeps only a reference to it.
  const toml::Value root = doc->root();
  Importer importer{root, {}};
  importer.expand = all == AllModules::Shown;
  importer.walk_format();
  auto& report = importer.result.report;
  // A file without `format` never counts as fully mapped, so its policy is Preserve. Replace needs
  // a format with nothing in `unmapped`.
  report.format_fully_mapped = report.format_present && report.unmapped.empty();
  importer.result.layout.format_policy =
      report.format_fully_mapped ? design::model::MergePolicy::Replace : design::model::MergePolicy::Preserve;
  importer.read_items();
  importer.read_layout_values();
  importer.list_tables();
  // A module stays editable only where merging it changes nothing: one the file does not
  // configure (starship's own look, or off by default) stays as it is until the user edits it.
  auto& layout = importer.result.layout;
  // Printed once for all items, as the test merges take the document as const and leave it alone.
  const std::string printed = doc->print();
  for (auto& line : layout.lines)
    for (auto& item : line) {
      // Items already native were reported by read_items, so skipping them also avoids a second
      // entry in `kept_native`.
      if (item.keep_native || !item.enabled) continue;
      auto changes = merge_changes_module(*doc, printed, layout, item);
      // A failed merge is treated like a change: the item goes native.
      if (changes && !*changes) continue;
      item.keep_native = true;
      item.min_seconds.reset();
      report.kept_native.push_back(item.module);
    }
  // The explicit move is needed because `result` is a member, which a plain return would copy.
  return std::move(importer.result);
}

// Covers the report only, not the layout or `add_newline`. For "spacing" the detail is the number
// of spaces as text.
Json to_json(const StarshipImportReport& report) {
  Json unmapped = Json::array();
  for (const auto& e : report.unmapped) {
    Json entry = Json::object();
    entry["kind"] = e.kind;
    entry["detail"] = e.detail;
    unmapped.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["format_present"] = report.format_present;
  out["format_fully_mapped"] = report.format_fully_mapped;
  out["imported_modules"] = report.imported_modules;
  out["kept_native"] = report.kept_native;
  out["unmapped"] = std::move(unmapped);
  out["other_tables"] = report.other_tables;
  out["protected_modules"] = report.protected_modules;
  return out;
}

}  // namespace zarnwick::adapters::starship
