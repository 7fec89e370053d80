// Reading and editing a parsed document. Every edit is a splice of the text at spans of the
// index, followed by a full parse of the result: the document changes only when the new text is
// valid TOML, and the index always describes the current text.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "lib/utf8.hpp"
#include "platform/json/json.hpp"
#include "platform/toml/index.hpp"

namespace zarnwick::platform::toml {

using detail::Index;
using detail::kNone;
using detail::Node;
using detail::NodeId;
using detail::Origin;

// Scans the entries in order and compares keys byte for byte, so a dotted name is not split into
// parts. The pointer points into this Value's own entries and lives only as long as they stay put.
const Value* Value::find(std::string_view key) const {
  for (const auto& [k, v] : entries) {
    if (k == key) return &v;
  }
  return nullptr;
}

// The empty text always parses.
Document::Document() : index_(std::move(*detail::build_index(""))) {}
Document::~Document() = default;
// The index is rebuilt from the text, which parsed before.
Document::Document(const Document& other)
    : text_(other.text_), index_(std::move(*detail::build_index(text_))) {}
Document& Document::operator=(const Document& other) {
  // The copy is made in full as a temporary and then moved in, so an exception during its parse
  // leaves this document as it was. Each copy costs a whole parse.
  if (this != &other) *this = Document(other);
  return *this;
}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

lib::Result<Document> Document::parse(std::string_view text) {
  auto built = detail::build_index(text);
  if (!built) return std::unexpected(built.error());
  // Text and index are replaced together on the new object. Input that does not parse has returned
  // its error above, before a document exists.
  Document doc;
  doc.text_.assign(text);
  doc.index_ = std::move(*built);
  return doc;
}

// Every edit ends here. The new text is parsed before either member changes, so a failed edit
// leaves text and index as they were. A successful one replaces the index, and references a caller
// took from it earlier must not be used again.
lib::Result<void> Document::apply(std::string next) {
  auto built = detail::build_index(next);
  if (!built) {
    return std::unexpected(lib::AppError::internal(
        fmt::format("the edit would make the document invalid TOML ({})", built.error().text())));
  }
  text_ = std::move(next);
  index_ = std::move(*built);
  return {};
}

namespace {

// ---- reading ------------------------------------------------------------------------------
NodeId resolve(const Index& ix, const KeyPath& path) {
  // Node 0 is the root table, so an empty path resolves to the root itself.
  NodeId cur = 0;
  for (const auto& k : path) {
    // Only tables can be stepped through, but the last part may name a value of any kind. Callers
    // that need a table check the kind of the result themselves.
    if (ix.nodes[cur].kind != ValueKind::Table) return kNone;
    cur = ix.child(cur, k);
    if (cur == kNone) return kNone;
  }
  return cur;
}

// Copies the whole subtree, so the result does not depend on the document afterwards. Only `raw`
// is cut from the text; the other fields come from the index.
Value to_value(const Index& ix, std::string_view text, NodeId id, const detail::Span* span) {
  const Node& nd = ix.nodes[id];
  Value v;
  v.kind = nd.kind;
  v.text = nd.text;
  v.integer = nd.integer;
  v.number = nd.number;
  v.boolean = nd.boolean;
  // An array element is found by its span, a keyed value by its entry. A node with neither, such
  // as a table opened by a header, keeps an empty `raw`, which format_value takes as the sign to
  // build the text from the fields.
  if (span) {
    v.raw.assign(text.substr(span->begin, span->end - span->begin));
  } else if (nd.kv != kNone) {
    const auto& kv = ix.kvs[nd.kv];
    v.raw.assign(text.substr(kv.value_begin, kv.value_end - kv.value_begin));
  }
  if (nd.kind == ValueKind::Array) {
    v.items.reserve(nd.items.size());
    for (std::size_t i = 0; i < nd.items.size(); ++i) {
      // There can be fewer spans than items; an item without one is passed no span instead of
      // reading past the end.
      v.items.push_back(to_value(ix, text, nd.items[i], i < nd.item_spans.size() ? &nd.item_spans[i] : nullptr));
    }
  } else if (nd.kind == ValueKind::Table) {
    v.entries.reserve(nd.children.size());
    for (const auto& [k, cid] : nd.children) v.entries.push_back({k, to_value(ix, text, cid, nullptr)});
  }
  return v;
}

// Each part is quoted on its own, so the parts a and b.c give a."b.c" and not three parts. An
// empty part becomes a pair of quotes, so a non-empty `out` reliably means that a dot is due.
std::string join_key(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '.';
    out += quote_key(p);
  }
  return out;
}

// ---- splicing -----------------------------------------------------------------------------
struct Piece {
  // Byte offsets into the text before the edit, with `end` not included. Equal offsets make a pure
  // insertion, and an empty replacement a pure deletion.
  std::uint32_t begin = 0, end = 0;
  std::string replacement;
};

// For "a = 1" and the piece {4, 5, "2"} this gives "a = 2". The offsets fit only the text they
// were worked out for, so a second piece has to be computed anew after the first is applied.
std::string splice(const std::string& text, const Piece& p) {
  std::string out;
  out.reserve(text.size() + p.replacement.size());
  out.append(text, 0, p.begin);
  out += p.replacement;
  out.append(text, p.end, std::string::npos);
  return out;
}

// Empty text counts as blank too.
bool blank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// What goes before a new section at the end: a line end and one blank line, unless there.
std::string section_separator(std::string_view text, const std::string& nl) {
  // The byte order mark is no content: a text with nothing else but white space needs no
  // separator.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (blank(text)) return {};
  if (text.back() != '\n') return nl + nl;
  // One line end is taken off, and a line break still at the end then means a blank line is
  // already there. "a = 1\n" leaves "a = 1" and gets one more break; "a = 1\n\n" leaves "a = 1\n"
  // and gets none.
  text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  if (text.empty() || text.back() == '\n') return {};
  return nl;
}

// Where a key goes in a section without keys: before a block of comment lines that sits right
// above the next header (separated from the header line before by a blank line), else at the
// end of the section.
std::uint32_t keyless_insert_point(std::string_view text, const detail::Section& sec) {
  // Collects the start of each line in the section body, so that the lines can then be walked from
  // the bottom up.
  std::uint32_t begin = sec.header_end, end = sec.body_end;
  std::vector<std::uint32_t> starts;
  for (std::uint32_t i = begin; i < end;) {
    starts.push_back(i);
    auto nl = text.find('\n', i);
    if (nl == std::string_view::npos || nl >= end) break;
    i = static_cast<std::uint32_t>(nl + 1);
  }
  // `at` climbs over the comment lines at the bottom of the body. With a blank line and then "#
  // next" before the following header, it stops at the start of "# next", so the new key lands
  // above that comment. If the last line is blank, `at` is still the end of the section.
  std::uint32_t at = end;
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    auto line = text.substr(*it, (it == starts.rbegin() ? end : *(it - 1)) - *it);
    auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '\r' || line[first] == '\n') {
      return at;  // a blank line ends the block
    }
    if (line[first] != '#') return at;
    at = *it;
  }
  return end;  // only comments since the header: they stay with it
}

}  // namespace

std::optional<Value> Document::get(const KeyPath& path) const {
  NodeId id = resolve(*index_, path);
  if (id == kNone) return std::nullopt;
  return to_value(*index_, text_, id, nullptr);
}

std::optional<Value> Document::value_at(const KeyPath& table, std::string_view key) const {
  NodeId t = resolve(*index_, table);
  if (t == kNone || index_->nodes[t].kind != ValueKind::Table) return std::nullopt;
  NodeId id = index_->child(t, key);
  if (id == kNone) return std::nullopt;
  return to_value(*index_, text_, id, nullptr);
}

std::optional<ValueKind> Document::kind_at(const KeyPath& path) const {
  NodeId id = resolve(*index_, path);
  if (id == kNone) return std::nullopt;
  return index_->nodes[id].kind;
}

// An empty optional compares unequal to any kind, so a path that leads nowhere gives false without
// a check of its own.
bool Document::has_table(const KeyPath& path) const { return kind_at(path) == ValueKind::Table; }

std::vector<std::string> Document::keys(const KeyPath& table) const {
  std::vector<std::string> out;
  NodeId t = resolve(*index_, table);
  if (t == kNone || index_->nodes[t].kind != ValueKind::Table) return out;
  for (const auto& [k, id] : index_->nodes[t].children) out.push_back(k);
  return out;
}

std::vector<TopLevelItem> Document::top_level_items() const {
  std::vector<TopLevelItem> out;
  for (const auto& [k, id] : index_->nodes[0].children) out.push_back({k, index_->nodes[id].kind});
  return out;
}

// The root node is there even for an empty text, so this needs no check.
Value Document::root() const { return to_value(*index_, text_, 0, nullptr); }

// ---- editing --------------------------------------------------------------------------------
namespace {

// The new text for an entry `key = value` added to the table `t`, reached by `path`; `rel` is
// the key below `t` (more than one part when tables below `t` are missing).
lib::Result<Piece> insertion(const Index& ix, const std::string& text, NodeId t, const KeyPath& path,
                             const std::vector<std::string>& rel, const std::string& value) {
  // The origin of the table decides where the entry goes, and the first case that fits wins:
  // inside inline braces, after the last dotted sibling, in the table's own section, and otherwise
  // in a new section at the end.
  const Node& nd = ix.nodes[t];
  const std::string& nl = ix.newline;
  auto inline_insert = [&](NodeId owner, const std::vector<std::string>& key) {
    const Node& in = ix.nodes[owner];
    std::string entry = join_key(key) + " = " + value;
    // An empty table has no earlier value to follow, so the place is counted from the opening
    // brace. "{}" becomes "{ a = 1 }".
    if (in.entries.empty()) {
      // The white space the user left inside the braces stays: the entry goes after its first
      // character.
      if (in.close == in.open + 1) return Piece{in.open + 1, in.close, " " + entry + " "};
      // In "{ }" this is the position of the closing brace, so a space is added after the entry
      // and the result is "{ a = 1 }". In "{  }" the second space is already there and nothing is
      // added.
      const std::uint32_t after = in.open + 2;
      return Piece{after, after, entry + (after == in.close ? " " : "")};
    }
    // The entry goes right after the last value, so the white space before the closing brace
    // stays: "{ x = 1 }" becomes "{ x = 1, y = 2 }".
    std::uint32_t at = ix.kvs[in.entries.back()].value_end;
    return Piece{at, at, ", " + entry};
  };
  auto line_insert = [&](std::uint32_t at, const std::vector<std::string>& key) {
    std::string line = join_key(key) + " = " + value + nl;
    // The last line of the text may lack a line break; without this one the new key would be glued
    // to it.
    if (at > 0 && text[at - 1] != '\n') line = nl + line;
    return Piece{at, at, line};
  };
  // A table made by dotted keys has no header, so a new key must repeat the prefix its siblings
  // carry: next to `a.b = 1`, a key c of table a is written as a.c.
  auto with_prefix = [&](const std::vector<std::string>& prefix) {
    std::vector<std::string> key = prefix;
    key.insert(key.end(), rel.begin(), rel.end());
    return key;
  };

  if (nd.origin == Origin::Inline) return inline_insert(t, rel);
  if (nd.origin == Origin::Dotted && nd.dotted_inline != kNone) return inline_insert(nd.dotted_inline, with_prefix(nd.dotted_prefix));
  // Placed after the last line that belongs to this table, which keeps the dotted siblings
  // together in the section that holds them.
  if (nd.origin == Origin::Dotted && nd.dotted_section != kNone && nd.last_kv != kNone) {
    return line_insert(ix.kvs[nd.last_kv].line_end, with_prefix(nd.dotted_prefix));
  }
  bool has_section = nd.origin == Origin::Root || nd.origin == Origin::Header || nd.origin == Origin::AotElement;
  // With more than one part left, a table in between is missing, and the entry gets a section of
  // its own further down rather than a dotted key here.
  if (has_section && rel.size() == 1) {
    const auto& sec = ix.sections[nd.section];
    std::uint32_t at = sec.has_keys ? sec.content_end : keyless_insert_point(text, sec);
    Piece piece = line_insert(at, rel);
    // The first key of a section right above a header keeps a blank line before that header.
    if (!sec.has_keys && at == sec.body_end && at < text.size()) piece.replacement += nl;
    return piece;
  }
  if (nd.origin == Origin::AotElement) {
    return std::unexpected(lib::AppError::invalid_input("a table inside an array of tables cannot be created here"));
  }
  // A new section at the end of the document.
  KeyPath header = path;
  // All parts but the last name the section and the last is the key in it: path a with rel b, c
  // gives the header [a.b] and the line `c = ...` below it. A single part leaves the header equal
  // to the path.
  header.insert(header.end(), rel.begin(), rel.end() - 1);
  auto at = static_cast<std::uint32_t>(text.size());
  std::string out = section_separator(text, nl);
  out += "[" + join_key(header) + "]" + nl + quote_key(rel.back()) + " = " + value + nl;
  return Piece{at, at, out};
}

// The pieces of text that make up the key `id` (value lines, inline entries, sections).
void collect(const Index& ix, NodeId id, std::vector<Piece>& out) {
  // A node with an entry of its own gives exactly one piece and no recursion, because whatever it
  // contains lies inside that text. Other nodes may be spread over several places.
  const Node& nd = ix.nodes[id];
  if (nd.kv != kNone) {
    const auto& kv = ix.kvs[nd.kv];
    if (kv.inline_owner == kNone) {
      out.push_back({kv.line_begin, kv.line_end, {}});
      return;
    }
    const Node& in = ix.nodes[kv.inline_owner];
    // The position among the entries decides which neighbouring comma goes too, since the braces
    // must hold neither a doubled nor a dangling one.
    std::size_t m = in.entries.size(), i = 0;
    while (i < m && in.entries[i] != nd.kv) ++i;
    // The only entry takes all the white space with it: "{ a = 1 }" becomes "{}".
    if (m == 1) {
      out.push_back({in.open + 1, in.close, {}});
    } else if (i + 1 < m) {
      // Cuts up to the next key, comma included: "{ a = 1, b = 2 }" without a is "{ b = 2 }".
      out.push_back({kv.key_begin, ix.kvs[in.entries[i + 1]].key_begin, {}});
    } else {
      // The last entry takes the comma before it: "{ a = 1, b = 2 }" without b is "{ a = 1 }".
      out.push_back({ix.kvs[in.entries[i - 1]].value_end, kv.value_end, {}});
    }
    return;
  }
  // The cut ends at content_end and not at body_end, so text between the two, such as comments
  // above the next header, stays in the document.
  if (nd.section != kNone && nd.origin != Origin::Root) {
    const auto& sec = ix.sections[nd.section];
    out.push_back({sec.header_begin, sec.content_end, {}});
  }
  if (nd.array_of_tables) {
    for (NodeId item : nd.items) collect(ix, item, out);
  }
  // Subtables with headers of their own and dotted keys can stand anywhere in the text, so each
  // adds its own pieces. A table that exists only through them has no other text.
  for (const auto& [k, cid] : nd.children) collect(ix, cid, out);
}

}  // namespace

lib::Result<void> Document::set_text(const KeyPath& table, std::string_view key, const std::string& value,
                                     SetOptions options) {
  // Bounded: each round either edits or removes one obstacle.
  for (int round = 0; round < 64; ++round) {
    // Read again in each round, because a removal in the round before has replaced the index.
    const Index& ix = *index_;
    NodeId t = 0;
    std::size_t depth = 0;
    bool obstacle = false;
    // Walks down as far as tables exist. Afterwards `t` is the deepest one found and `depth` the
    // number of path parts that led to it.
    for (; depth < table.size(); ++depth) {
      NodeId ch = ix.child(t, table[depth]);
      if (ch == kNone) break;
      if (ix.nodes[ch].kind != ValueKind::Table) {
        if (!options.replace) {
          return std::unexpected(lib::AppError::invalid_input(
              fmt::format("'{}' holds a value, not a table", join_key(KeyPath(table.begin(), table.begin() + static_cast<long>(depth) + 1)))));
        }
        obstacle = true;
        break;
      }
      t = ch;
    }
    if (obstacle) {
      // `ix` is stale once the obstacle is gone.
      auto removed = remove(KeyPath(table.begin(), table.begin() + static_cast<long>(depth)), table[depth]);
      if (!removed) return std::unexpected(removed.error());
      continue;
    }
    // Splits the path into what exists and what is missing: for table a.b.c of which only a
    // exists, and key k, `path` is {a} and `rel` is {b, c, k}. A `rel` of one part means that the
    // whole table is there.
    KeyPath path(table.begin(), table.begin() + static_cast<long>(depth));
    std::vector<std::string> rel(table.begin() + static_cast<long>(depth), table.end());
    rel.emplace_back(key);
    if (rel.size() == 1) {
      NodeId existing = ix.child(t, key);
      if (existing != kNone) {
        const Node& e = ix.nodes[existing];
        // Without an entry of its own the key has no single value range to overwrite, so its text
        // must be removed before the new value can go in. A key that has an entry is overwritten
        // whatever its kind, even without `replace`.
        if (e.kv == kNone) {
          if (!options.replace) {
            return std::unexpected(lib::AppError::invalid_input(fmt::format("'{}' holds a table", quote_key(key))));
          }
          auto removed = remove(table, key);
          if (!removed) return std::unexpected(removed.error());
          continue;
        }
        const auto& kv = ix.kvs[e.kv];
        // Only the bytes of the value change; the key's spelling, the spacing and a comment after
        // the value stay. `value` goes in as it is, so it must already be TOML text.
        return apply(splice(text_, {kv.value_begin, kv.value_end, value}));
      }
    }
    auto piece = insertion(ix, text_, t, path, rel, value);
    if (!piece) return std::unexpected(piece.error());
    return apply(splice(text_, *piece));
  }
  return std::unexpected(lib::AppError::internal("the key could not be set"));
}

namespace {

// Equal as decoded values; the spelling (raw text) does not count. Zero keeps its sign and NaN
// equals NaN, so a kept text always decodes to exactly the value asked for.
bool same_decoded(const Value& a, const Value& b) {
  // The kind comes first, so the integer 1 and the float 1.0 are different.
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ValueKind::String:
    case ValueKind::OffsetDateTime:
    case ValueKind::LocalDateTime:
    case ValueKind::LocalDate:
    case ValueKind::LocalTime:
      return a.text == b.text;
    case ValueKind::Integer:
      return a.integer == b.integer;
    case ValueKind::Float:
      // NaN compares unequal even to itself, so it has to be settled before the plain comparison
      // below.
      if (std::isnan(a.number) || std::isnan(b.number)) return std::isnan(a.number) && std::isnan(b.number);
      // 0.0 == -0.0 is true, so only the sign bit tells them apart.
      return a.number == b.number && std::signbit(a.number) == std::signbit(b.number);
    case ValueKind::Boolean:
      return a.boolean == b.boolean;
    case ValueKind::Array:
      return std::ranges::equal(a.items, b.items, same_decoded);
    case ValueKind::Table:
      // Entries are compared pair by pair in order, so two tables with the same keys in another
      // order count as different.
      return std::ranges::equal(a.entries, b.entries, [](const TableEntry& x, const TableEntry& y) {
        return x.key == y.key && same_decoded(x.value, y.value);
      });
  }
  return false;
}

// A value already equal to the one asked for keeps the file's own text (a literal string stays
// literal, 1_000 stays 1_000), so setting unchanged settings leaves the bytes alone.
bool holds_equal(const Document& doc, const KeyPath& table, std::string_view key, const Value& wanted) {
  // A missing key or table gives no value and so counts as not equal, which sends the caller on to
  // set_text.
  auto current = doc.value_at(table, key);
  return current && same_decoded(*current, wanted);
}

}  // namespace

lib::Result<void> Document::set_string(const KeyPath& table, std::string_view key, std::string_view value,
                                       SetOptions options) {
  if (holds_equal(*this, table, key, Value{.kind = ValueKind::String, .text = std::string(value)})) return {};
  return set_text(table, key, quote_string(value), options);
}
lib::Result<void> Document::set_bool(const KeyPath& table, std::string_view key, bool value, SetOptions options) {
  if (holds_equal(*this, table, key, Value{.kind = ValueKind::Boolean, .boolean = value})) return {};
  return set_text(table, key, value ? "true" : "false", options);
}
lib::Result<void> Document::set_integer(const KeyPath& table, std::string_view key, std::int64_t value,
                                        SetOptions options) {
  if (holds_equal(*this, table, key, Value{.kind = ValueKind::Integer, .integer = value})) return {};
  return set_text(table, key, std::to_string(value), options);
}
lib::Result<void> Document::set_float(const KeyPath& table, std::string_view key, double value, SetOptions options) {
  // A file that holds the integer 1 is rewritten when 1.0 is asked for, because the kinds differ.
  if (holds_equal(*this, table, key, Value{.kind = ValueKind::Float, .number = value})) return {};
  return set_text(table, key, format_float(value), options);
}
lib::Result<void> Document::set_value(const KeyPath& table, std::string_view key, const Value& value,
                                      SetOptions options) {
  // Only decoded values are compared, so asking for 1_000 where 1000 stands changes nothing. When
  // a write is needed, format_value uses the value's own raw text if it has one.
  if (holds_equal(*this, table, key, value)) return {};
  return set_text(table, key, format_value(value), options);
}

// True means the table exists on return, whether found or made; false means that something on the
// path is not a table, and nothing was changed. An error comes only from a failed edit.
lib::Result<bool> Document::ensure_table(const KeyPath& path) {
  if (path.empty()) return true;
  const Index& ix = *index_;
  NodeId t = 0;
  std::size_t depth = 0;
  for (; depth < path.size(); ++depth) {
    NodeId ch = ix.child(t, path[depth]);
    if (ch == kNone) break;
    if (ix.nodes[ch].kind != ValueKind::Table) return false;
    t = ch;
  }
  if (depth == path.size()) return true;
  const Node& nd = ix.nodes[t];
  std::vector<std::string> rel(path.begin() + static_cast<long>(depth), path.end());
  // TOML does not let a header extend an inline table, so the missing part has to be written
  // inside the braces.
  if (nd.frozen || nd.origin == Origin::Inline || (nd.origin == Origin::Dotted && nd.dotted_inline != kNone)) {
    // Inside an inline table: an empty inline table as a new entry.
    std::string last = rel.back();
    rel.pop_back();
    KeyPath parent(path.begin(), path.begin() + static_cast<long>(depth));
    KeyPath table = parent;
    // The missing parents go into the table path and set_text joins them into a dotted key: for `t
    // = {}` and the path t.a.b the result is `t = { a.b = {} }`.
    table.insert(table.end(), rel.begin(), rel.end());
    auto r = set_text(table, last, "{}", {});
    if (!r) return std::unexpected(r.error());
    return true;
  }
  const std::string& nl = ix.newline;
  std::string out = section_separator(text_, nl);
  // One header is enough even when several levels are missing, as [a.b] also defines a.
  out += "[" + join_key(path) + "]" + nl;
  auto at = static_cast<std::uint32_t>(text_.size());
  auto r = apply(splice(text_, {at, at, out}));
  if (!r) return std::unexpected(r.error());
  return true;
}

lib::Result<bool> Document::remove(const KeyPath& table, std::string_view key) {
  bool removed = false;
  // One piece per round: pieces of one inline table depend on each other.
  for (std::size_t round = 0; round < 100000; ++round) {
    const Index& ix = *index_;
    // Looked up again each round, as the table itself can vanish with its last key when only
    // dotted keys or subsections made it exist. That is a normal end, and `removed` tells whether
    // anything was cut.
    NodeId t = resolve(ix, table);
    if (t == kNone || ix.nodes[t].kind != ValueKind::Table) return removed;
    NodeId id = ix.child(t, key);
    if (id == kNone) return removed;
    std::vector<Piece> pieces;
    collect(ix, id, pieces);
    // Without a piece the text would not change and the next round would find the same key again.
    if (pieces.empty()) return std::unexpected(lib::AppError::internal("the key has no text to remove"));
    // Drop pieces inside others, then take the last one in the text.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
      // For equal starts the longer piece comes first, so a piece is always met before those lying
      // inside it.
      return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    });
    const Piece* pick = nullptr;
    std::uint32_t reach = 0;
    for (const auto& p : pieces) {
      // With the pieces 10-50, 20-30 and 60-70, the second is skipped as part of the first and
      // 60-70 is picked. The first follows in a later round, with offsets collected afresh.
      if (pick && p.end <= reach && p.begin >= pick->begin) continue;
      pick = &p;
      reach = std::max(reach, p.end);
    }
    auto r = apply(splice(text_, *pick));
    if (!r) return std::unexpected(r.error());
    removed = true;
  }
  return std::unexpected(lib::AppError::internal("the key could not be removed"));
}

lib::Result<bool> Document::remove_array_item(const KeyPath& table, std::string_view key, std::size_t index) {
  const Index& ix = *index_;
  NodeId t = resolve(ix, table);
  if (t == kNone || ix.nodes[t].kind != ValueKind::Table) return false;
  NodeId id = ix.child(t, key);
  if (id == kNone) return false;
  const Node& arr = ix.nodes[id];
  // Elements of an array of tables are sections with headers, not items between brackets, so they
  // are not handled here.
  if (arr.kind != ValueKind::Array || arr.array_of_tables || index >= arr.items.size()) return false;
  const auto& spans = arr.item_spans;
  std::size_t m = spans.size();
  // The end of the item with its comma, when one follows.
  auto after_comma = [&](std::size_t i) {
    // The search starts behind the item, so commas within its own strings or nested arrays are
    // never met. Comments are skipped because a comma in one separates nothing. Without a comma
    // before the closing bracket, the item's own end is returned.
    std::uint32_t p = spans[i].end;
    while (p < arr.array_close) {
      char c = text_[p];
      if (c == ',') return p + 1;
      if (c == '#') {
        while (p < arr.array_close && text_[p] != '\n') ++p;
      } else {
        ++p;
      }
    }
    return spans[i].end;
  };
  std::uint32_t b = spans[index].begin, e = after_comma(index);
  // Alone on its line(s): the whole line goes.
  auto line_start = text_.rfind('\n', b == 0 ? 0 : b - 1);
  std::uint32_t ls = line_start == std::string::npos ? 0 : static_cast<std::uint32_t>(line_start + 1);
  // The line must start after the opening bracket; otherwise cutting the whole line would take the
  // key and the bracket with it.
  bool alone_before = ls > arr.array_open && blank(std::string_view(text_).substr(ls, b - ls));
  std::uint32_t le = e;
  while (le < text_.size() && (text_[le] == ' ' || text_[le] == '\t')) ++le;
  if (le < text_.size() && text_[le] == '#') {
    while (le < text_.size() && text_[le] != '\n') ++le;
  }
  if (le < text_.size() && text_[le] == '\r') ++le;
  // By now `le` has passed blanks, a comment on the same line and a carriage return, so anything
  // but a line break here means that something else shares the line.
  bool alone_after = le < text_.size() && text_[le] == '\n' && le < arr.array_close;
  Piece piece;
  if (alone_before && alone_after) {
    // The item's line break and its comment on that line go too. If it was the last item, the
    // comma of the one before stays, which TOML allows in arrays.
    piece = {ls, le + 1, {}};
  } else if (m == 1) {
    // The comma goes with a sole item, since an array holding only a comma is not valid TOML.
    piece = {b, e, {}};
  } else if (index + 1 < m) {
    // Cuts up to the next item: "[1, 2, 3]" without index 1 is "[1, 3]".
    piece = {b, spans[index + 1].begin, {}};
  } else {
    // Cuts from the end of the item before and leaves a comma after the last one: "[1, 2,]"
    // without index 1 is "[1,]".
    piece = {spans[index - 1].end, spans[index].end, {}};
  }
  auto r = apply(splice(text_, piece));
  if (!r) return std::unexpected(r.error());
  return true;
}

// ---- writing values -------------------------------------------------------------------------
std::string quote_string(std::string_view text) {
  std::string valid;
  // `valid` is declared outside this block because `text` may point into it until the function
  // returns.
  if (!lib::is_valid_utf8(text)) {
    valid = lib::lossy_utf8(text);
    text = valid;
  }
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char ch : text) {
    // As an unsigned byte, a part of a multi-byte UTF-8 character is 0x80 or more and passes
    // through unchanged; as a signed char it could be negative and look like a control character.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string quote_key(std::string_view key) {
  // An empty key needs quotes, and so does one with a dot, which would otherwise be read as two
  // keys. Letters outside ASCII are quoted as well.
  bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  return bare ? std::string(key) : quote_string(key);
}

std::string format_float(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::string s = json::format_f64(v);
  // A number without a point or exponent would be read back as an integer, so "3" becomes "3.0"
  // while a text with an exponent stays as it is.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

std::string format_value(const Value& v) {
  // Raw text wins over all other fields, for nested values as well. To change a Value that came
  // from a document, clear its `raw` too, or the old text is written.
  if (!v.raw.empty()) return v.raw;
  switch (v.kind) {
    case ValueKind::String: return quote_string(v.text);
    case ValueKind::Integer: return std::to_string(v.integer);
    case ValueKind::Float: return format_float(v.number);
    case ValueKind::Boolean: return v.boolean ? "true" : "false";
    case ValueKind::OffsetDateTime:
    case ValueKind::LocalDateTime:
    case ValueKind::LocalDate:
    // Dates and times are written without quotes; with them they would be read back as strings.
    case ValueKind::LocalTime: return v.text;
    case ValueKind::Array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += ", ";
        out += format_value(v.items[i]);
      }
      return out + "]";
    }
    // Always gives the inline form on one line, so a table that stood under a header comes out as,
    // for example, "{ a = 1, b = 2 }".
    case ValueKind::Table: {
      if (v.entries.empty()) return "{}";
      std::string out = "{ ";
      for (std::size_t i = 0; i < v.entries.size(); ++i) {
        if (i) out += ", ";
        out += quote_key(v.entries[i].key) + " = " + format_value(v.entries[i].value);
      }
      return out + " }";
    }
  }
  return {};
}

}  // namespace zarnwick::platform::toml
