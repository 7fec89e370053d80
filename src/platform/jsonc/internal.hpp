#pragma once
// Shared by the parser and the editor of this module only.
#include <memory>
#include <string>
#include <string_view>

#include "platform/jsonc/jsonc.hpp"

namespace zarnwick::platform::jsonc {

struct Access {
  using Item = Node::Item;
  static std::unique_ptr<Node> make(Kind kind) { return std::unique_ptr<Node>(new Node(kind)); }
  static std::string& text(Node& n) { return n.text_; }
  static std::vector<Item>& items(Node& n) { return n.items_; }
  static const std::vector<Item>& items(const Node& n) { return n.items_; }
  static const std::string& text(const Node& n) { return n.text_; }
  static std::string& tail(Node& n) { return n.tail_; }
  static const std::string& tail(const Node& n) { return n.tail_; }
  static void set_parent(Node& n, Node* p) { n.parent_ = p; }
  static std::string& lead(Document& d) { return d.lead_; }
  static std::unique_ptr<Node>& root(Document& d) { return d.root_; }
  static std::string& trail(Document& d) { return d.trail_; }
};

namespace detail {

// A stretch of trivia (white space and comments) between two tokens, cut at its line feeds
// outside comments:  head | line break | lines above | indentation | rest of the last line.
// Without a line feed, head, line break and lines above are empty and the indentation is the
// leading run of blanks.
struct TriviaSplit {
  std::size_t head_end = 0;
  std::size_t nl_end = 0;
  std::size_t above_end = 0;
  std::size_t indent_end = 0;
  bool has_newline() const { return nl_end > 0; }
};
TriviaSplit split_trivia(std::string_view t);

// The text of a string token (quotes included) that the parser has already checked.
std::string decode_string_token(std::string_view token);

}  // namespace detail
}  // namespace zarnwick::platform::jsonc
