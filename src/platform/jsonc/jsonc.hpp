#pragma once
// The program's one JSONC answer: a syntax tree that keeps every byte of the user's text
// (comments, white space, key order, number spellings), edits that touch only what they change,
// and a lenient plain-value reader that accepts exactly what the tree accepts.
//
// Accepted: JSON (RFC 8259) plus line comments, block comments and trailing commas in objects
// and arrays, and one UTF-8 byte order mark at the start. A text without any value (only white
// space and comments) parses to a document without a root.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::platform::jsonc {

using json::Json;

// Arrays and objects nested deeper than this are refused.
inline constexpr unsigned kMaxDepth = 128;

enum class Kind { object, array, string, number, boolean, null };

class Document;

// One value of the tree. Nodes are owned by their parent (or the document); a pointer handed
// out stays valid until that node is replaced, removed or its document is destroyed.
class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  Kind kind() const { return kind_; }
  bool is_object() const { return kind_ == Kind::object; }
  bool is_array() const { return kind_ == Kind::array; }
  // The containing array or object; nullptr for the root.
  Node* parent() const { return parent_; }

  // The decoded text of a string; nothing for any other kind.
  std::optional<std::string> string_value() const;
  // A number's literal text exactly as written; nothing for any other kind.
  std::optional<std::string_view> number_text() const;
  std::optional<bool> bool_value() const;

  // This value as printed, with the comments inside it.
  std::string text() const;
  // The same, appended to `out`: a caller that reads many values reuses one buffer.
  void append_text(std::string& out) const;
  // The plain value (objects: the last of several same-named properties wins, at the place of
  // the first, as in a JSON parse).
  Json to_json() const;

  // ---- objects ---------------------------------------------------------------------------
  // Property names in document order (a repeated name is listed each time).
  std::vector<std::string> keys() const;
  // Whether every property name is one of `names` or `more`, checked without decoding the
  // names; true for anything that is not an object (it has none).
  bool keys_within(std::span<const std::string_view> names, std::span<const std::string_view> more = {}) const;
  // The value of the property with this exact name; with a repeated name the last one, which
  // is the one a reader that applies properties in order ends up with. nullptr when absent or
  // when this is not an object.
  Node* get(std::string_view key);
  const Node* get(std::string_view key) const;
  // Appends a property after the existing ones, indented like its siblings. nullptr when this
  // is not an object.
  Node* append(std::string_view key, const Json& value);
  // Replaces the value of the property (comments around it stay), or appends it when absent.
  Node* set(std::string_view key, const Json& value);
  // Removes every property with this name, with its comma and the comment on its line; comment
  // lines above it stay. False when there was none.
  bool remove(std::string_view key);

  // ---- arrays (size() also counts an object's properties) ---------------------------------
  std::size_t size() const { return items_.size(); }
  // nullptr when out of range or not an array.
  Node* element(std::size_t index);
  const Node* element(std::size_t index) const;
  // Inserts before the element at index (index == size() appends). nullptr when index is out
  // of range or this is not an array.
  Node* insert(std::size_t index, const Json& value);
  Node* replace(std::size_t index, const Json& value);
  // Removes the element with its comma and the comment on its line; the next element keeps its
  // own indentation.
  bool erase(std::size_t index);
  // Removes every element from index on, as erasing them one by one from the last would, in
  // time linear in what it removes. index == size() removes nothing.
  bool erase_from(std::size_t index);
  // order[j] is the old index of the element that goes to position j; it must be a permutation.
  // Each element moves with the comment lines above it, its comma and the comment on its line,
  // and keeps its indentation from one line of its own to another; the line breaks stay in
  // place. Every element but the last gets a comma;
  // the last has one only when the old last had one. False (and no change) for a bad order.
  bool rearrange(std::span<const std::size_t> order);
  // The element as printed (its own comments included); empty when out of range.
  std::string element_text(std::size_t index) const;

 private:
  friend class Document;
  friend struct Access;
  struct Item {
    std::string lead;         // trivia before the key (objects) or the value (arrays)
    std::string key;          // the key token as written, quotes included (objects only)
    std::string after_key;    // trivia between key and ':'
    std::string after_colon;  // trivia between ':' and value
    std::unique_ptr<Node> value;
    std::string post;  // trivia between value and ',' (empty when there is no comma)
    bool comma = false;
  };

  explicit Node(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string text_;         // scalars: the token as written
  std::vector<Item> items_;  // objects and arrays
  std::string tail_;         // trivia before the closing bracket
  Node* parent_ = nullptr;
};

class Document {
 public:
  Document() = default;
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  ~Document();

  // nullptr when the text held no value.
  Node* root() { return root_.get(); }
  const Node* root() const { return root_.get(); }
  // The whole text; byte for byte the parsed text where nothing was edited.
  std::string print() const;
  // Whether print() would give exactly this text, found without printing.
  bool prints_as(std::string_view text) const;
  // Where each element of `array`, an array of this document, stands in print(): the offset of
  // its text and the text's length, found without printing. Empty for anything else.
  std::vector<std::pair<std::size_t, std::size_t>> element_spans(const Node& array) const;

 private:
  friend struct Access;
  std::string lead_;  // byte order mark and trivia before the root (everything when no root)
  std::unique_ptr<Node> root_;
  std::string trail_;
};

// Parses JSONC into a tree. A syntax error is an AppError of kind parse_error whose text is
// "line L, column C: <what>" (1-based; columns count characters). Never throws.
lib::Result<Document> parse(std::string_view text);

// The lenient plain-value reader: the same grammar as parse, giving the plain value, or
// nothing for a text without a value.
lib::Result<std::optional<Json>> parse_value(std::string_view text);

}  // namespace zarnwick::platform::jsonc
