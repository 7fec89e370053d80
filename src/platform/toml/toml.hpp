#pragma once
// A TOML 1.0 document that keeps its text byte for byte. Parsing builds an index of spans over
// the text (keys, values, table headers, sections); edits splice new text into those spans and
// re-check the whole document, so untouched bytes never change and an edit can never leave a
// document that does not parse. This parser is the program's one answer to "is this valid TOML".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/app_error.hpp"

namespace zarnwick::platform::toml {

// Keys from the root down to a table; {} is the root table.
using KeyPath = std::vector<std::string>;

enum class ValueKind {
  String,
  Integer,
  Float,
  Boolean,
  OffsetDateTime,
  LocalDateTime,
  LocalDate,
  LocalTime,
  Array,  // also an array of tables ([[name]]): its items are tables
  Table,  // from a header, dotted keys, an inline table, or implied by a deeper header
};

// A decoded copy of a value. Date and time values keep their text (with "T" and "Z" in upper
// case); `raw` is the exact source text of a value written in one place (empty for tables
// assembled from headers or dotted keys).
struct TableEntry;

struct Value {
  ValueKind kind = ValueKind::Table;
  std::string text;  // String, and the date and time kinds
  std::int64_t integer = 0;
  double number = 0.0;
  bool boolean = false;
  std::vector<Value> items;                           // Array
  std::vector<TableEntry> entries;  // Table, in file order
  std::string raw;

  const Value* find(std::string_view key) const;
  bool is_table() const { return kind == ValueKind::Table; }
  bool is_string() const { return kind == ValueKind::String; }
};

struct TableEntry {
  std::string key;
  Value value;
};

// One top-level key in file order.
struct TopLevelItem {
  std::string key;
  ValueKind kind;
};

namespace detail {
struct Index;
}

// How Document's set operations treat what stands in their way.
struct SetOptions {
  // Remove a non-table in the path, or a table under the key, instead of refusing.
  bool replace = false;
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&);
  Document& operator=(const Document&);
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // A parse failure is a parse_error whose text starts "line L, column C: " (1-based, columns
  // in characters) followed by what was wrong.
  static lib::Result<Document> parse(std::string_view text);

  // The document's text: the parsed bytes with the edits made since.
  const std::string& print() const { return text_; }

  // ---- reading ------------------------------------------------------------------------
  // The value at a path (through tables and inline tables; not into arrays), or nothing.
  std::optional<Value> get(const KeyPath& path) const;
  // The value under `key` of the table at `table`, or nothing.
  std::optional<Value> value_at(const KeyPath& table, std::string_view key) const;
  std::optional<ValueKind> kind_at(const KeyPath& path) const;
  // True when the path names a table (header, dotted keys, inline or implied).
  bool has_table(const KeyPath& path) const;
  // The keys of the table at `table` in file order; empty when there is no such table.
  std::vector<std::string> keys(const KeyPath& table) const;
  std::vector<TopLevelItem> top_level_items() const;
  // The whole document decoded.
  Value root() const;

  // ---- editing ------------------------------------------------------------------------
  // An existing key keeps its place and the text around its value; only the value's text is
  // replaced. A missing key is appended after the last key of its table (a new top-level key
  // before the first table header); a missing table is appended as a new "[a.b]" section at the
  // end, or as a dotted key inside an inline table that holds it. A key that holds a table, or
  // a non-table in the way of the path, is refused unless `replace` is set, which removes it
  // first (see SetOptions).
  lib::Result<void> set_string(const KeyPath& table, std::string_view key, std::string_view value,
                               SetOptions options = {});
  lib::Result<void> set_bool(const KeyPath& table, std::string_view key, bool value,
                             SetOptions options = {});
  lib::Result<void> set_integer(const KeyPath& table, std::string_view key, std::int64_t value,
                                SetOptions options = {});
  lib::Result<void> set_float(const KeyPath& table, std::string_view key, double value,
                              SetOptions options = {});
  // A copied value: its raw text when it has one, else written out (tables inline).
  lib::Result<void> set_value(const KeyPath& table, std::string_view key, const Value& value,
                              SetOptions options = {});
  // The table at the path, appended as "[a.b]" after the existing content when missing. False
  // when the path holds something other than a table (a value, an array of tables).
  lib::Result<bool> ensure_table(const KeyPath& path);
  // Removes the key with its line (or its entry of an inline table); a key that holds a table
  // takes all of that table's sections and lines with it. A table that existed only through the
  // removed key (implied by its header, or made by its dotted keys) goes too. False when there
  // was no such key.
  lib::Result<bool> remove(const KeyPath& table, std::string_view key);
  // Removes one item of the array under `key` (with its line when it stands alone on one).
  lib::Result<bool> remove_array_item(const KeyPath& table, std::string_view key,
                                      std::size_t index);

 private:
  lib::Result<void> set_text(const KeyPath& table, std::string_view key, const std::string& text,
                             SetOptions options);
  lib::Result<void> apply(std::string next);

  std::string text_;
  std::unique_ptr<detail::Index> index_;
};

// ---- writing values ------------------------------------------------------------------------
// A TOML basic string: quotes, backslashes and control characters escaped (\n, \t, \" ...,
// \u00XX for the others), everything else (private-use glyphs too) as it is; bytes that are not
// UTF-8 become U+FFFD.
std::string quote_string(std::string_view text);
// A key as written: bare when it may be, else quoted.
std::string quote_key(std::string_view key);
std::string format_float(double v);
// A value as TOML text (its raw text when it has one; tables as inline tables).
std::string format_value(const Value& v);

}  // namespace zarnwick::platform::toml
