#pragma once
// The parse result: a tree of nodes (the decoded values with the rules that decide which
// tables may still be extended) and the spans of the text where each key, value and section
// stands. Internal to the module.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/toml/toml.hpp"

namespace zarnwick::platform::toml::detail {

using NodeId = std::uint32_t;
inline constexpr std::uint32_t kNone = UINT32_MAX;

enum class Origin : std::uint8_t {
  Root,
  Header,      // [a.b]
  Implicit,    // only implied by a deeper header
  Dotted,      // made by dotted keys (in a section or inside an inline table)
  Inline,      // { ... }
  AotElement,  // one [[a]] table
  Value,       // any other value
};

struct Span {
  std::uint32_t begin = 0, end = 0;
};

// One `key = value`, in a section or inside an inline table.
struct KeyValueRec {
  std::uint32_t line_begin = 0;  // start of its line (inside inline tables: the key)
  std::uint32_t key_begin = 0;
  std::uint32_t value_begin = 0, value_end = 0;
  std::uint32_t line_end = 0;  // after the line's newline (inside inline tables: value_end)
  NodeId inline_owner = kNone;
};

struct Section {
  std::uint32_t header_begin = 0, header_end = 0;  // header_end is after its line's newline
  std::uint32_t content_end = 0;                   // end of the last key line, or header_end
  std::uint32_t body_end = 0;                      // start of the next header line, or the end
  bool has_keys = false;
  NodeId table = kNone;
  std::uint32_t depth = 0;  // how deep its table lies in the tree
};

struct Node {
  ValueKind kind = ValueKind::Table;
  Origin origin = Origin::Value;
  bool explicit_table = false;  // declared: no header may declare it again, no dotted key extend it
  bool frozen = false;          // an inline table or array value: closed for good
  bool array_of_tables = false;
  std::string text;
  std::int64_t integer = 0;
  double number = 0.0;
  bool boolean = false;
  std::vector<std::pair<std::string, NodeId>> children;
  std::unique_ptr<std::map<std::string, NodeId, std::less<>>> lookup;  // for large tables
  std::vector<NodeId> items;
  std::vector<Span> item_spans;  // static arrays: the text of each item
  std::uint32_t kv = kNone;      // the key/value that holds this value
  std::uint32_t section = kNone;  // Header, AotElement, Root
  // Dotted tables: where their keys are written, relative to which table, last key written.
  std::uint32_t dotted_section = kNone;
  NodeId dotted_inline = kNone;
  std::vector<std::string> dotted_prefix;
  std::uint32_t last_kv = kNone;
  // Inline tables: '{' and '}' and the entries in order.
  std::uint32_t open = 0, close = 0;
  std::vector<std::uint32_t> entries;
  // Static arrays: '[' and ']'.
  std::uint32_t array_open = 0, array_close = 0;
};

struct Index {
  std::vector<Node> nodes;  // nodes[0] is the root table
  std::vector<KeyValueRec> kvs;
  std::vector<Section> sections;  // sections[0] is the root section
  std::string newline = "\n";     // the style of the document's first line end

  NodeId child(NodeId table, std::string_view key) const;
  void add_child(NodeId table, std::string key, NodeId child);
};

// Parses `text` into an index; the error is the positioned message.
lib::Result<std::unique_ptr<Index>> build_index(std::string_view text);

}  // namespace zarnwick::platform::toml::detail
