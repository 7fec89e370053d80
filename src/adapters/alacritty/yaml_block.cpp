/*
 * Edits the block-style part of YAML line by line, so every line it does not touch keeps its text.
 * parse splits the text into lines and builds a tree of entries that refer back to those lines by
 * index and byte range, refusing constructs it cannot place. value_at and raw_at look scalars up
 * through that tree, while set_raw and remove change the lines themselves and print joins them
 * again. The tree is a cache over the lines: an edit has to drop or refresh it before the next
 * lookup, because its line numbers and offsets go stale.
 */
#include "adapters/alacritty/yaml_block.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "design/validation/issue.hpp"

namespace zarnwick::adapters::alacritty {

namespace toml = platform::toml;

namespace {

// Scalar can be read, replaced and removed; Mapping can be descended into. Opaque marks a value
// that is kept as it lies, such as a list, a flow collection, an anchor or a multi-line scalar:
// lookups treat it as absent and set_raw refuses to write to or through it.
enum class Kind { Scalar, Mapping, Opaque };

// One key with its block, located by positions in the document's lines rather than by copied text.
// The positions hold only while the lines stay as they were when the tree was read.
struct Entry {
  std::size_t line = 0;  // the key's line
  std::size_t last = 0;  // the last line that is not blank or a comment in its block
  std::size_t indent = 0;
  std::string key;
  Kind kind = Kind::Mapping;
  std::size_t value_from = 0;                  // just after the key's colon
  std::size_t value_begin = 0, value_end = 0;  // the scalar's bytes in the key's line
  std::vector<Entry> children;
  const Entry* child(std::string_view k) const {
    for (const auto& c : children)
      if (c.key == k) return &c;
    return nullptr;
  }
  Entry* child(std::string_view k) {
    for (auto& c : children)
      if (c.key == k) return &c;
    return nullptr;
  }
};

lib::AppError refusal(std::size_t line, std::string_view what_de, std::string_view what_en) {
  return lib::AppError::validation_failed(design::validation::localized(
      "alacritty.yml enthält in Zeile {} YAML, das Zarnwick nicht sicher bearbeiten kann ({}); die Datei bleibt "
      "unverändert.",
      "alacritty.yml holds YAML in line {} that Zarnwick cannot edit safely ({}); the file is left unchanged.",
      line + 1, lib::lang_text(what_de, what_en)));
}

// Blank lines and comments carry no structure, so their indentation is never checked and a comment
// at column 0 does not end a nested block.
bool is_trivia(std::string_view line) {
  const auto at = line.find_first_not_of(' ');
  return at == std::string_view::npos || line[at] == '#';
}

// Meant for lines that are not trivia: a line of spaces would give npos, which compares as deeper
// than everything.
std::size_t indent_of(std::string_view line) { return line.find_first_not_of(' '); }

// The end of a scalar that starts at `from`: a closing quote, or a plain scalar up to " #".
// npos for a quoted scalar left open on its line.
std::size_t scalar_end(std::string_view line, std::size_t from) {
  if (from >= line.size()) return from;
  const char q = line[from];
  if (q == '\'' || q == '"') {
    for (std::size_t i = from + 1; i < line.size(); ++i) {
      // In double quotes a backslash hides the next character, so \" does not close the scalar.
      if (q == '"' && line[i] == '\\') {
        ++i;
        continue;
      }
      if (line[i] != q) continue;
      // In single quotes a doubled quote stands for one quote character and does not close the
      // scalar.
      if (q == '\'' && i + 1 < line.size() && line[i + 1] == '\'') {
        ++i;
        continue;
      }
      return i + 1;
    }
    return std::string_view::npos;
  }
  std::size_t end = line.size();
  // A "#" starts a comment only after a space: "a#b" is kept whole, while in "size: 12 # pt" the
  // scalar starts at 6 and ends at 8, giving "12" without the trailing space.
  for (std::size_t i = from; i < line.size(); ++i)
    if (line[i] == '#' && i > from && line[i - 1] == ' ') {
      end = i;
      break;
    }
  while (end > from && line[end - 1] == ' ') --end;
  return end;
}

// The value written on an entry's own line from `from` on: a scalar's bytes, or a value left as
// it lies. False when the line holds none (the entry is a mapping or has a list below it).
bool read_inline_value(std::string_view line, std::size_t from, bool has_block, Entry& e) {
  std::size_t v = from;
  while (v < line.size() && line[v] == ' ') ++v;
  if (v >= line.size() || line[v] == '#') return false;
  const char c = line[v];
  const std::size_t stop = scalar_end(line, v);
  // A value with deeper lines below it (has_block) runs over several lines, so replacing only its
  // first line would leave the rest behind. It becomes Opaque, like the values whose first
  // character starts a flow collection, anchor, alias, tag or block scalar.
  if (c == '{' || c == '[' || c == '&' || c == '*' || c == '!' || c == '|' || c == '>' || c == '%' || c == '@' ||
      c == '`' || stop == std::string_view::npos || has_block) {
    e.kind = Kind::Opaque;
    e.value_begin = e.value_end = 0;
  } else {
    e.kind = Kind::Scalar;
    e.value_begin = v;
    e.value_end = stop;
  }
  return true;
}

// Recursive descent over a range of lines: block reads one level, key_of splits each entry line,
// and deeper lines are passed to another call of block.
struct Parser {
  const std::vector<std::string>& lines;

  std::size_t next_content(std::size_t i, std::size_t end) const {
    while (i < end && is_trivia(lines[i])) ++i;
    return i;
  }

  // The key of an entry line, and where its value starts; refuses what is no "key: value".
  lib::Result<std::pair<std::string, std::size_t>> key_of(std::size_t n) const {
    const std::string_view line = lines[n];
    const std::size_t at = indent_of(line);
    const char first = line[at];
    // A list written at the same indent as its key also ends up here, because only deeper lines
    // count as part of the key's block.
    if (first == '-' && (at + 1 == line.size() || line[at + 1] == ' '))
      return std::unexpected(refusal(n, "eine Liste, wo Schlüssel stehen", "a list where keys stand"));
    if (first == '?' || first == '&' || first == '*' || first == '!' || first == '{' || first == '[' ||
        first == '%' || first == '@' || first == '`' || first == '|' || first == '>')
      return std::unexpected(refusal(n, "ein besonderer Schlüssel", "a special key"));
    std::string key;
    std::size_t after = 0;
    if (first == '\'' || first == '"') {
      const std::size_t end = scalar_end(line, at);
      if (end == std::string_view::npos || end >= line.size() || line[end] != ':')
        return std::unexpected(refusal(n, "ein Schlüssel in Anführungszeichen", "a quoted key"));
      // For "a": 1 at column 0, end is 3, so the length 3 - 0 - 2 leaves the one character between
      // the quotes.
      key = std::string(line.substr(at + 1, end - at - 2));
      after = end + 1;
    } else {
      std::size_t colon = std::string_view::npos;
      for (std::size_t i = at; i < line.size(); ++i) {
        // A colon ends the key only before a space or the line's end, so a key such as a:b stays
        // in one piece.
        if (line[i] == ':' && (i + 1 == line.size() || line[i + 1] == ' ')) {
          colon = i;
          break;
        }
        if (line[i] == '#' && i > at && line[i - 1] == ' ') break;
      }
      if (colon == std::string_view::npos)
        return std::unexpected(refusal(n, "eine Zeile ohne „Schlüssel:“", "a line without \"key:\""));
      key = std::string(line.substr(at, colon - at));
      while (!key.empty() && key.back() == ' ') key.pop_back();
      after = colon + 1;
    }
    if (after < line.size() && line[after] != ' ')
      return std::unexpected(refusal(n, "ein Schlüssel ohne Leerzeichen danach", "a key without a space after it"));
    return std::make_pair(std::move(key), after);
  }

  // The entries of one block mapping from `begin` to `end` whose lines are indented by `indent`.
  lib::Result<std::vector<Entry>> block(std::size_t begin, std::size_t end, std::size_t indent) const {
    std::vector<Entry> out;
    std::size_t i = next_content(begin, end);
    while (i < end) {
      const std::size_t ind = indent_of(lines[i]);
      // The first content line of a block sets its indent. With a parent at 0 and children at 4, a
      // later line at 2 still belongs to the parent's block but matches no level, and is refused.
      if (ind != indent) return std::unexpected(refusal(i, "eine uneinheitliche Einrückung", "uneven indentation"));
      auto key = key_of(i);
      if (!key) return std::unexpected(key.error());
      Entry e;
      e.line = i;
      e.last = i;
      e.indent = ind;
      e.key = std::move(key->first);
      // Lookups return the first match, so a second entry of the same name could never be reached;
      // it is refused instead.
      for (const auto& other : out)
        if (other.key == e.key) return std::unexpected(refusal(i, "ein doppelter Schlüssel", "a repeated key"));
      // The entry's block: every following line deeper than it, blank and comment lines included.
      std::size_t j = i + 1;
      while (j < end && (is_trivia(lines[j]) || indent_of(lines[j]) > ind)) {
        // Only content lines move last forward. Comments and blank lines that trail a block stay
        // outside it, so insertions go directly after the last real entry and removals leave those
        // lines in place.
        if (!is_trivia(lines[j])) e.last = j;
        ++j;
      }
      const std::string_view line = lines[i];
      e.value_from = key->second;
      const bool has_block = e.last > i;
      if (!read_inline_value(line, e.value_from, has_block, e)) {
        if (has_block) {
          const std::size_t first = next_content(i + 1, j);
          const std::string_view child = lines[first];
          const std::size_t c = indent_of(child);
          if (child[c] == '-' && (c + 1 == child.size() || child[c + 1] == ' ')) {
            e.kind = Kind::Opaque;
          } else {
            auto children = block(i + 1, e.last + 1, c);
            if (!children) return std::unexpected(children.error());
            e.children = std::move(*children);
            e.kind = Kind::Mapping;
          }
        } else {
          e.kind = Kind::Mapping;  // "key:" alone is null: a mapping with nothing in it yet
        }
      }
      out.push_back(std::move(e));
      i = next_content(j, end);
    }
    return out;
  }
};

// Root is an artificial mapping without a line of its own; its children are the top-level entries.
struct Tree {
  Entry root;
  std::size_t step = 2;  // how far the file indents a nested mapping
};

// Takes the first nested mapping that has entries, looking through one level before going deeper.
// A parent at 0 with its first child at 4 gives 4; without nesting the caller falls back to 2.
std::optional<std::size_t> first_step(const Entry& e) {
  for (const auto& c : e.children) {
    if (c.kind != Kind::Mapping || c.children.empty()) continue;
    return c.children.front().indent - c.indent;
  }
  for (const auto& c : e.children)
    if (auto s = first_step(c)) return s;
  return std::nullopt;
}

// The checks on single lines run before the parser, which counts spaces only and would misjudge an
// indent made with tabs. A "---" is accepted on the first line alone, with nothing but a comment
// after it.
lib::Result<Tree> read_tree(const std::vector<std::string>& lines) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const auto text_at = line.find_first_not_of(" \t");
    if (text_at != std::string_view::npos && line.substr(0, text_at).find('\t') != std::string_view::npos)
      return std::unexpected(refusal(n, "ein Tabulator in der Einrückung", "a tab in the indentation"));
    if (line.starts_with("---") && (line.size() == 3 || line[3] == ' '))
      if (n != 0) return std::unexpected(refusal(n, "mehrere Dokumente", "several documents"));
    if (line == "..." || line.starts_with("%"))
      return std::unexpected(refusal(n, "eine YAML-Anweisung", "a YAML directive"));
  }
  const Parser p{lines};
  std::size_t begin = 0;
  if (!lines.empty() && lines[0].starts_with("---")) {
    if (lines[0].find_first_not_of(' ', 3) != std::string::npos && lines[0][lines[0].find_first_not_of(' ', 3)] != '#')
      return std::unexpected(refusal(0, "ein Wert hinter „---“", "a value after \"---\""));
    begin = 1;
  }
  const std::size_t first = p.next_content(begin, lines.size());
  Tree t;
  t.root.kind = Kind::Mapping;
  // No real line belongs to the root, so this index must never be used to reach into the lines.
  t.root.line = std::string::npos;
  if (first == lines.size()) return t;
  if (indent_of(lines[first]) != 0)
    return std::unexpected(refusal(first, "eine eingerückte erste Zeile", "an indented first line"));
  auto entries = p.block(begin, lines.size(), 0);
  if (!entries) return std::unexpected(entries.error());
  t.root.children = std::move(*entries);
  t.step = first_step(t.root).value_or(2);
  return t;
}

// Returns scalars only. A key that is missing, opaque, a mapping or written as "key:" without a
// value all give nullptr, as does a path that runs through anything but mappings.
const Entry* find(const Entry& root, const std::vector<std::string>& table, std::string_view key) {
  const Entry* at = &root;
  for (const auto& part : table) {
    at = at->child(part);
    if (!at || at->kind != Kind::Mapping) return nullptr;
  }
  const Entry* e = at->child(key);
  return e && e->kind == Kind::Scalar ? e : nullptr;
}

// Core-schema reading of a scalar as written.
std::optional<toml::Value> typed(std::string_view raw) {
  toml::Value v;
  v.raw = std::string(raw);
  // Null in its written forms, like an empty scalar, is reported as no value at all.
  if (raw.empty() || raw == "~" || raw == "null" || raw == "Null" || raw == "NULL") return std::nullopt;
  if (raw.front() == '\'') {
    v.kind = toml::ValueKind::String;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
      v.text += raw[i];
      // Skips the second half of a doubled quote: 'it''s' reads as it's.
      if (raw[i] == '\'') ++i;
    }
    return v;
  }
  if (raw.front() == '"') {
    v.kind = toml::ValueKind::String;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 2 < raw.size()) {
        const char c = raw[++i];
        v.text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        continue;
      }
      v.text += raw[i];
    }
    return v;
  }
  if (raw == "true" || raw == "True" || raw == "TRUE" || raw == "false" || raw == "False" || raw == "FALSE") {
    v.kind = toml::ValueKind::Boolean;
    v.boolean = raw.front() == 't' || raw.front() == 'T';
    return v;
  }
  const std::string text(raw);
  const bool sign = text.front() == '-' || text.front() == '+';
  const std::string digits = sign ? text.substr(1) : text;
  const bool all_digits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Eighteen digits always fit a 64-bit integer, so stoll cannot overflow. Longer digit runs
  // without a dot fall through to String.
  if (all_digits && digits.size() <= 18) {
    v.kind = toml::ValueKind::Integer;
    v.integer = std::stoll(text);
    return v;
  }
  const auto dot = digits.find('.');
  // Accepts exactly one dot and at least one digit, so 12.5 is a Float while 1.2.3 and 1e3 stay
  // strings. The 40-character cap keeps the number far below the limit of a double, so stod does
  // not overflow.
  const bool decimal = dot != std::string::npos && digits.find('.', dot + 1) == std::string::npos &&
                       digits.size() > 1 && digits.size() <= 40 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  if (decimal) {
    v.kind = toml::ValueKind::Float;
    v.number = std::stod(text);
    return v;
  }
  v.kind = toml::ValueKind::String;
  v.text = text;
  return v;
}

}  // namespace

// Wraps the file-local tree type, so the class can hold it by pointer.
struct YamlBlockDocument::Tree {
  alacritty::Tree read;
};

// Reads the tree on first use and keeps it until an edit resets tree_. A failed read is not
// stored, so the next call tries again and reports the same refusal.
lib::Result<std::shared_ptr<YamlBlockDocument::Tree>> YamlBlockDocument::tree() const {
  if (!tree_) {
    auto read = read_tree(lines_);
    if (!read) return std::unexpected(read.error());
    tree_ = std::make_shared<Tree>(Tree{std::move(*read)});
  }
  return tree_;
}

// Succeeds only when the whole text can be read as a tree, so unsupported YAML is refused before
// any edit.
lib::Result<YamlBlockDocument> YamlBlockDocument::parse(std::string_view text) {
  YamlBlockDocument d;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Empty text counts as ending in a line end, so lines added to a new file are finished with one.
  d.final_eol_ = text.empty() || text.back() == '\n';
  // One CRLF anywhere selects CRLF for every line that print writes; the lines themselves are
  // stored without their ends.
  if (text.find("\r\n") != std::string_view::npos) d.eol_ = "\r\n";
  std::size_t start = 0;
  while (start < text.size()) {
    const auto nl = text.find('\n', start);
    std::string line(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    d.lines_.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (auto tree = d.tree(); !tree) return std::unexpected(tree.error());
  return d;
}

// The scalar from raw_at with its type worked out; a null value gives nothing, just like a missing
// key.
std::optional<toml::Value> YamlBlockDocument::value_at(const std::vector<std::string>& table,
                                                       std::string_view key) const {
  const auto raw = raw_at(table, key);
  return raw ? typed(*raw) : std::nullopt;
}

std::optional<std::string> YamlBlockDocument::raw_at(const std::vector<std::string>& table,
                                                     std::string_view key) const {
  auto tree = this->tree();
  if (!tree) return std::nullopt;
  const Entry* e = find((*tree)->read.root, table, key);
  if (!e) return std::nullopt;
  return lines_[e->line].substr(e->value_begin, e->value_end - e->value_begin);
}

// Walks down the path as far as it exists, then replaces a scalar, fills an empty "key:", or
// inserts the missing levels. The scalar is written as given, so the caller must already have
// quoted or formatted it.
lib::Result<void> YamlBlockDocument::set_raw(const std::vector<std::string>& table, std::string_view key,
                                            std::string_view scalar) {
  auto held = this->tree();
  if (!held) return std::unexpected(held.error());
  // Keeps the tree alive through the edit: tree_ is reset below while at and next still point into
  // it.
  std::shared_ptr<Tree> kept = std::move(*held);
  auto* tree = &kept->read;
  // Every way out below edits the lines (or refuses); the tree is read again when next asked.
  tree_.reset();
  std::vector<std::string> path = table;
  path.emplace_back(key);
  Entry* at = &tree->root;
  std::size_t depth = 0;
  for (; depth < path.size(); ++depth) {
    Entry* next = at->child(path[depth]);
    if (!next) break;
    const bool leaf = depth + 1 == path.size();
    if (leaf && next->kind == Kind::Scalar) {
      std::string& line = lines_[next->line];
      line.replace(next->value_begin, next->value_end - next->value_begin, scalar);
      // Only this line's value changed, after its key: the entry's value is read again as the
      // parser reads it and the rest of the tree stands. A tree another copy of the document
      // shares is left to it and read again.
      if (kept.use_count() == 1 && read_inline_value(line, next->value_from, next->last > next->line, *next))
        tree_ = std::move(kept);
      return {};
    }
    // A scalar or opaque value in the middle of the path cannot take children, and a mapping that
    // holds entries is not overwritten by a scalar.
    if (next->kind != Kind::Mapping || (leaf && !next->children.empty()))
      return std::unexpected(refusal(next->line, "ein Wert, der keine einfache Zuordnung ist",
                                     "a value that is not a plain mapping"));
    if (leaf) {
      // "key:" with nothing below it: the value goes on its line.
      std::string& line = lines_[next->line];
      const auto colon = line.find(':', next->indent);
      line = line.substr(0, colon + 1) + " " + std::string(scalar);
      return {};
    }
    at = next;
  }
  // Inserted after the last line of the deepest mapping found, indented like its entries.
  std::size_t indent = 0;
  // An existing sibling decides the indent, even where it differs from the file's usual step; an
  // empty mapping gets one step more than its own key.
  if (at != &tree->root) indent = at->children.empty() ? at->indent + tree->step : at->children.front().indent;
  std::vector<std::string> added;
  // With "font:" over "  size: 12" and the path font, normal, family, the walk stops at depth 1.
  // The loop adds "  normal:" and "    family: " with the scalar, placed after the size line.
  for (std::size_t d = depth; d < path.size(); ++d, indent += tree->step) {
    const bool leaf = d + 1 == path.size();
    added.push_back(std::string(indent, ' ') + path[d] + ":" + (leaf ? " " + std::string(scalar) : ""));
  }
  std::size_t pos = lines_.size();
  if (at != &tree->root) {
    pos = at->last + 1;
  } else {
    while (pos > 0 && lines_[pos - 1].empty()) --pos;  // before the file's trailing blank lines
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), added.begin(), added.end());
  return {};
}

// Returns false and leaves the lines alone when the path names no scalar.
lib::Result<bool> YamlBlockDocument::remove(const std::vector<std::string>& table, std::string_view key) {
  auto held = this->tree();
  if (!held) return std::unexpected(held.error());
  const Entry* e = find((*held)->read.root, table, key);
  if (!e) return false;
  tree_.reset();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(e->line),
               lines_.begin() + static_cast<std::ptrdiff_t>(e->last + 1));
  // The mappings along the path that hold no entry any more go too, deepest first.
  for (std::vector<std::string> path = table; !path.empty(); path.pop_back()) {
    // Each erase shifts the line numbers, so the tree is read afresh for every level.
    auto again = read_tree(lines_);
    if (!again) return std::unexpected(again.error());
    const Entry* m = &again->root;
    for (const auto& part : path) {
      m = m ? m->child(part) : nullptr;
    }
    // Stops at the first mapping that still has entries; the levels above hold at least that one
    // and must stay.
    if (!m || m->kind != Kind::Mapping || !m->children.empty()) break;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(m->line),
                 lines_.begin() + static_cast<std::ptrdiff_t>(m->last + 1));
  }
  return true;
}

// True when no top-level key is left, even if comments remain. A tree that cannot be read counts
// as not empty.
bool YamlBlockDocument::empty() const {
  auto tree = this->tree();
  return tree && (*tree)->read.root.children.empty();
}

// The last line gets a line end only if the parsed text had one.
std::string YamlBlockDocument::print() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || final_eol_) out += eol_;
  }
  return out;
}

// Single quotes need no escapes except doubling the quote itself, which typed undoes: it's becomes
// 'it''s'.
std::string YamlBlockDocument::quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Whole numbers keep one decimal, so 12 is written as 12.0 and typed reads it back as a Float
// instead of an Integer.
std::string YamlBlockDocument::number(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return fmt::format("{:.1f}", value);
  return fmt::format("{}", value);
}

}  // namespace zarnwick::adapters::alacritty
