// Reading, printing and editing the tree. Edits only rewrite the trivia next to what changes,
// so everything else prints back byte for byte.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/jsonc/internal.hpp"

namespace zarnwick::platform::jsonc {
namespace {

using Item = Access::Item;
using detail::split_trivia;
using detail::TriviaSplit;

// The five parts of one stretch of trivia (see TriviaSplit).
struct Parts {
  std::string_view head, nl, above, indent, pre;
  bool has_newline = false;
  // Everything after the head: what stays when the head moves elsewhere.
  std::string_view after_head;
};

Parts parts_of(std::string_view t) {
  TriviaSplit s = split_trivia(t);
  Parts p;
  p.head = t.substr(0, s.head_end);
  p.nl = t.substr(s.head_end, s.nl_end - s.head_end);
  p.above = t.substr(s.nl_end, s.above_end - s.nl_end);
  p.indent = t.substr(s.above_end, s.indent_end - s.above_end);
  p.pre = t.substr(s.indent_end);
  p.has_newline = s.has_newline();
  p.after_head = t.substr(s.head_end);
  return p;
}

template <class... S>
std::string cat(const S&... parts) {
  std::string out;
  out.reserve((std::string_view(parts).size() + ...));
  (out.append(std::string_view(parts)), ...);
  return out;
}

// Whether cat(parts...) would give exactly `whole`, found without building it.
template <class... S>
bool cat_is(std::string_view whole, const S&... parts) {
  if ((std::string_view(parts).size() + ...) != whole.size()) return false;
  const auto next = [&](std::string_view part) {
    const bool same = whole.starts_with(part);
    whole.remove_prefix(part.size());
    return same;
  };
  return (next(std::string_view(parts)) && ...);
}

// ---- printing ----------------------------------------------------------------------------

// Printing goes to a string, or is checked against a text without building one.
struct TextCheck {
  std::string_view rest;
  bool same = true;
  // Most pieces of a tree are empty or a few bytes long.
  TextCheck& operator+=(std::string_view s) {
    if (s.empty() || !same) return *this;
    same = s.size() <= rest.size() && std::char_traits<char>::compare(rest.data(), s.data(), s.size()) == 0;
    if (same) rest.remove_prefix(s.size());
    return *this;
  }
  TextCheck& operator+=(char c) {
    same = same && !rest.empty() && rest.front() == c;
    if (same) rest.remove_prefix(1);
    return *this;
  }
};

// Printing only counts, and notes where each element of one array stands; it stops once that
// array is behind it.
struct ElementSpans {
  const Node* array;
  std::size_t at = 0;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  bool passed = false;
  ElementSpans& operator+=(std::string_view s) {
    at += s.size();
    return *this;
  }
  ElementSpans& operator+=(char) {
    ++at;
    return *this;
  }
  void enter(const Node& n) {
    if (n.parent() == array) spans.emplace_back(at, 0);
  }
  void leave(const Node& n) {
    if (n.parent() == array) spans.back().second = at - spans.back().first;
    if (&n == array) passed = true;
  }
};

// Whether a walk has what it was for and need not go on.
template <class Out>
bool walk_is_over(const Out& out) {
  if constexpr (std::is_same_v<Out, TextCheck>) return !out.same;
  if constexpr (std::is_same_v<Out, ElementSpans>) return out.passed;
  return false;
}

template <class Out>
void print_node(const Node& n, Out& out);

template <class Out>
void print_items(const Node& n, Out& out, char open, char close) {
  out += open;
  for (const Item& it : Access::items(n)) {
    // A check that has found a difference need not walk the rest.
    if (walk_is_over(out)) return;
    out += it.lead;
    if (n.is_object()) {
      out += it.key;
      out += it.after_key;
      out += ':';
      out += it.after_colon;
    }
    print_node(*it.value, out);
    if (it.comma) {
      out += it.post;
      out += ',';
    }
  }
  out += Access::tail(n);
  out += close;
}

template <class Out>
void print_node(const Node& n, Out& out) {
  if constexpr (std::is_same_v<Out, ElementSpans>) out.enter(n);
  switch (n.kind()) {
    case Kind::object: print_items(n, out, '{', '}'); break;
    case Kind::array: print_items(n, out, '[', ']'); break;
    default: out += Access::text(n); break;
  }
  if constexpr (std::is_same_v<Out, ElementSpans>) out.leave(n);
}

// ---- plain values ------------------------------------------------------------------------

Json number_json(std::string_view t) {
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (t.find_first_of(".eE") == std::string_view::npos) {
    if (t.starts_with('-')) {
      std::int64_t v = 0;
      auto r = std::from_chars(b, e, v);
      if (r.ec == std::errc() && r.ptr == e) return Json(v);
    } else {
      std::uint64_t v = 0;
      auto r = std::from_chars(b, e, v);
      if (r.ec == std::errc() && r.ptr == e) return Json(v);
    }
  }
  double d = 0;
  auto r = std::from_chars(b, e, d);
  if (r.ec == std::errc::result_out_of_range) {
    d = platform::json::number_literal_too_large(t) ? std::numeric_limits<double>::infinity() : 0.0;
    if (t.starts_with('-')) d = -d;
  }
  return Json(d);
}

// Every escape is longer than what it stands for: a key written shorter than the name is never
// it, one of the same length only without escapes, and a longer one only with them.
bool key_is(const Item& it, std::string_view key) {
  std::string_view raw = it.key;
  std::string_view body = raw.substr(1, raw.size() - 2);
  if (body.size() < key.size()) return false;
  if (body.size() == key.size()) return body == key && body.find('\\') == std::string_view::npos;
  if (body.find('\\') == std::string_view::npos) return false;
  return detail::decode_string_token(raw) == key;
}

// ---- layout of new text ------------------------------------------------------------------

const Node& root_of(const Node& n) {
  const Node* p = &n;
  while (p->parent()) p = p->parent();
  return *p;
}

const Item* holder(const Node& n) {
  const Node* p = n.parent();
  if (!p) return nullptr;
  for (const Item& it : Access::items(*p))
    if (it.value.get() == &n) return &it;
  return nullptr;
}

// Indentation of the line on which the container's opening bracket stands.
std::string line_indent(const Node& c) {
  const Item* it = holder(c);
  if (!it) return "";
  Parts p = parts_of(it->lead);
  if (p.has_newline) return std::string(p.indent);
  return line_indent(*c.parent());
}

bool breaks_lines(const Node& c) {
  for (const Item& it : Access::items(c))
    if (parts_of(it.lead).has_newline) return true;
  if (parts_of(Access::tail(c)).has_newline) return true;
  if (c.size() == 0) return !c.parent() || breaks_lines(*c.parent());
  return false;
}

std::optional<std::string> find_unit(const Node& c, const std::string& base) {
  for (const Item& it : Access::items(c)) {
    Parts p = parts_of(it.lead);
    if (!p.has_newline) continue;
    if (p.indent.size() > base.size() && p.indent.starts_with(base))
      return std::string(p.indent.substr(base.size()));
    break;
  }
  for (const Item& it : Access::items(c)) {
    const Node& v = *it.value;
    if (!v.is_object() && !v.is_array()) continue;
    Parts p = parts_of(it.lead);
    if (auto u = find_unit(v, p.has_newline ? std::string(p.indent) : base)) return u;
  }
  return std::nullopt;
}

bool find_newline(const Node& c, std::string& nl) {
  auto look = [&](const std::string& t) {
    std::size_t i = t.find('\n');
    if (i == std::string::npos) return false;
    nl = i > 0 && t[i - 1] == '\r' ? "\r\n" : "\n";
    return true;
  };
  for (const Item& it : Access::items(c)) {
    if (look(it.lead) || look(it.after_key) || look(it.after_colon) || look(it.post)) return true;
    if ((it.value->is_object() || it.value->is_array()) && find_newline(*it.value, nl)) return true;
  }
  return look(Access::tail(c));
}

// How new lines look in this document: its line break and one level of indentation
// (four spaces, fastfetch's own style, when the document shows none).
struct Style {
  std::string nl = "\n";
  std::string unit = "    ";
};

Style style_of(const Node& n) {
  const Node& root = root_of(n);
  Style s;
  find_newline(root, s.nl);
  if (auto u = find_unit(root, "")) s.unit = *u;
  return s;
}

// Strings and numbers are spelled by the program's one JSON writer.
std::string dump_scalar(const Json& v) { return json::write_compact(v); }
std::string key_token(std::string_view key) {
  std::string out;
  json::append_string(out, key);
  return out;
}

// A new value: expanded one item a line (indented below `base`) or on one line.
std::unique_ptr<Node> build(const Json& v, bool expand, const std::string& base, const Style& st) {
  if (v.is_object() || v.is_array()) {
    auto n = Access::make(v.is_object() ? Kind::object : Kind::array);
    auto& items = Access::items(*n);
    items.reserve(v.size());
    std::string inner = base + st.unit;
    std::size_t count = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++count) {
      Item item;
      item.lead = expand ? st.nl + inner : (count == 0 ? "" : " ");
      if (v.is_object()) {
        item.key = key_token(it.key());
        item.after_colon = std::string(1, ' ');  // not = " ": g++ 12 warns falsely there
      }
      item.value = build(it.value(), expand, inner, st);
      Access::set_parent(*item.value, n.get());
      item.comma = count + 1 < v.size();
      items.push_back(std::move(item));
    }
    if (expand && !items.empty()) Access::tail(*n) = st.nl + base;
    return n;
  }
  Kind kind = Kind::null;
  std::string text = "null";
  if (v.is_string()) {
    kind = Kind::string;
    text = dump_scalar(v);
  } else if (v.is_boolean()) {
    kind = Kind::boolean;
    text = v.get<bool>() ? "true" : "false";
  } else if (v.is_number() && !(v.is_number_float() && !std::isfinite(v.get<double>()))) {
    kind = Kind::number;
    text = dump_scalar(v);
  }
  auto n = Access::make(kind);
  Access::text(*n) = std::move(text);
  return n;
}

// A line break and indentation for an item that has to start a line of its own: the
// indentation of the first sibling on a line of its own, else one level below the container.
std::string fresh_line(const Node& c, const Style& st) {
  for (const Item& it : Access::items(c)) {
    Parts p = parts_of(it.lead);
    if (p.has_newline) return cat(st.nl, p.indent);
  }
  return cat(st.nl, line_indent(c), st.unit);
}

// Puts a new item before items[index] (index == size appends), choosing its trivia from its
// neighbours, and builds its value to match.
Node* place(Node& c, std::size_t index, std::string key_token, const Json& v) {
  auto& items = Access::items(c);
  std::string& tail = Access::tail(c);
  const Style st = style_of(c);
  Item it;
  it.key = std::move(key_token);
  if (c.is_object()) it.after_colon = std::string(1, ' ');
  bool expand = false;
  std::string indent;
  const std::size_t n = items.size();
  if (n == 0) {
    expand = breaks_lines(c);
    if (expand) {
      std::string base = line_indent(c);
      std::string_view s = tail;
      while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
      if (s.ends_with('\n')) s.remove_suffix(s.ends_with("\r\n") ? 2 : 1);
      indent = base + st.unit;
      it.lead = cat(s, st.nl, indent);
      tail = st.nl + base;
    }
  } else if (index == n) {
    Item& last = items[n - 1];
    Parts lp = parts_of(last.lead);
    std::string slot;
    if (lp.has_newline) {
      expand = true;
      indent = std::string(lp.indent);
      slot = cat(lp.nl, lp.indent);
    } else {
      slot = lp.indent.empty() ? std::string(" ") : std::string(lp.indent);
    }
    Parts tp = parts_of(tail);
    if (!tp.head.empty() && !lp.has_newline) {
      // The comment after the last element ends its line: the new one starts the next.
      slot = fresh_line(c, st);
      expand = true;
      indent = slot.substr(st.nl.size());
    }
    it.lead = cat(tp.head, slot);
    tail = std::string(tp.after_head);
    it.comma = last.comma;  // a trailing comma stays a trailing comma
    last.comma = true;
  } else {
    Item& cur = items[index];
    Parts p = parts_of(cur.lead);
    if (p.has_newline) {
      expand = true;
      indent = std::string(p.indent);
      it.lead = cat(p.head, p.nl, p.indent);
      cur.lead = cat(p.nl, p.above, p.indent, p.pre);
    } else {
      it.lead = std::string(p.indent);
      cur.lead = cat(p.indent.empty() ? std::string_view(" ") : p.indent, p.pre);
    }
    it.comma = true;
  }
  it.value = build(v, expand, indent, st);
  Access::set_parent(*it.value, &c);
  Node* out = it.value.get();
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, n)), std::move(it));
  return out;
}

Node* replace_value(Node& c, Item& it, const Json& v) {
  Parts p = parts_of(it.lead);
  std::string indent = p.has_newline ? std::string(p.indent) : line_indent(c);
  it.value = build(v, p.has_newline, indent, style_of(c));
  Access::set_parent(*it.value, &c);
  return it.value.get();
}

void erase_item(Node& c, std::size_t i) {
  auto& items = Access::items(c);
  std::string& tail = Access::tail(c);
  const std::size_t n = items.size();
  Item& it = items[i];
  Parts p = parts_of(it.lead);
  if (i + 1 < n) {
    Item& next = items[i + 1];
    Parts q = parts_of(next.lead);
    std::string_view nl = !p.nl.empty() ? p.nl : (!q.above.empty() ? q.nl : std::string_view());
    // An element on a line of its own keeps its own indentation, however the file mixes them.
    std::string_view indent = p.has_newline && q.has_newline ? q.indent : p.indent;
    next.lead = cat(p.head, nl, p.above, q.above, indent, q.pre);
  } else {
    Parts t = parts_of(tail);
    // A comment that ends the line before this item keeps its line break.
    std::string_view nl = !p.above.empty() || !p.head.empty() ? p.nl : t.nl;
    std::string_view rest = t.after_head.substr(t.nl.size());
    tail = cat(p.head, nl, p.above, rest);
    if (i > 0 && !it.comma) items[i - 1].comma = false;
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
}

// What erase_item from the last down to `from` gives, in one pass: each step keeps the erased
// item's comment lines above it and drops the comment on its line, so the tail ends up as the
// head of `from`'s lead, one line break, every erased item's lines above in order, and the
// old tail's rest. Splitting only each lead once keeps it linear.
void erase_items_from(Node& c, std::size_t from) {
  auto& items = Access::items(c);
  std::string& tail = Access::tail(c);
  const std::size_t n = items.size();
  Parts t = parts_of(tail);
  std::string_view head = t.head, nl = t.nl;
  const std::string_view rest = t.after_head.substr(t.nl.size());
  std::vector<std::string_view> above(n - from);
  std::size_t size = rest.size();
  for (std::size_t i = n; i-- > from;) {
    Parts p = parts_of(items[i].lead);
    if (!p.above.empty() || !p.head.empty()) nl = p.nl;
    head = p.head;
    above[i - from] = p.above;
    size += p.above.size();
  }
  std::string next;
  next.reserve(head.size() + nl.size() + size);
  next.append(head).append(nl);
  for (std::string_view a : above) next.append(a);
  next.append(rest);
  if (from > 0 && !items[n - 1].comma) items[from - 1].comma = false;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(from), items.end());
  tail = std::move(next);
}

}  // namespace

Node::~Node() = default;
Document::~Document() = default;

std::optional<std::string> Node::string_value() const {
  if (kind_ != Kind::string) return std::nullopt;
  return detail::decode_string_token(text_);
}

std::optional<std::string_view> Node::number_text() const {
  if (kind_ != Kind::number) return std::nullopt;
  return std::string_view(text_);
}

std::optional<bool> Node::bool_value() const {
  if (kind_ != Kind::boolean) return std::nullopt;
  return text_ == "true";
}

std::string Node::text() const {
  std::string out;
  print_node(*this, out);
  return out;
}

void Node::append_text(std::string& out) const { print_node(*this, out); }

Json Node::to_json() const {
  switch (kind_) {
    case Kind::object: {
      Json j = Json::object();
      for (const Item& it : items_) j[detail::decode_string_token(it.key)] = it.value->to_json();
      return j;
    }
    case Kind::array: {
      Json j = Json::array();
      for (const Item& it : items_) j.push_back(it.value->to_json());
      return j;
    }
    case Kind::string: return Json(detail::decode_string_token(text_));
    case Kind::number: return number_json(text_);
    case Kind::boolean: return Json(text_ == "true");
    case Kind::null: return Json(nullptr);
  }
  return Json(nullptr);
}

std::vector<std::string> Node::keys() const {
  std::vector<std::string> out;
  if (kind_ != Kind::object) return out;
  out.reserve(items_.size());
  for (const Item& it : items_) out.push_back(detail::decode_string_token(it.key));
  return out;
}

bool Node::keys_within(std::span<const std::string_view> names, std::span<const std::string_view> more) const {
  if (kind_ != Kind::object) return true;
  const auto named = [](const Item& it, std::span<const std::string_view> list) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view name) { return key_is(it, name); });
  };
  return std::all_of(items_.begin(), items_.end(), [&](const Item& it) { return named(it, names) || named(it, more); });
}

const Node* Node::get(std::string_view key) const {
  if (kind_ != Kind::object) return nullptr;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (key_is(*it, key)) return it->value.get();
  return nullptr;
}

Node* Node::get(std::string_view key) { return const_cast<Node*>(std::as_const(*this).get(key)); }

Node* Node::append(std::string_view key, const Json& value) {
  if (kind_ != Kind::object) return nullptr;
  return place(*this, items_.size(), key_token(key), value);
}

Node* Node::set(std::string_view key, const Json& value) {
  if (kind_ != Kind::object) return nullptr;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (key_is(*it, key)) return replace_value(*this, *it, value);
  return append(key, value);
}

bool Node::remove(std::string_view key) {
  if (kind_ != Kind::object) return false;
  bool removed = false;
  for (std::size_t i = items_.size(); i-- > 0;) {
    if (key_is(items_[i], key)) {
      erase_item(*this, i);
      removed = true;
    }
  }
  return removed;
}

const Node* Node::element(std::size_t index) const {
  if (kind_ != Kind::array || index >= items_.size()) return nullptr;
  return items_[index].value.get();
}

Node* Node::element(std::size_t index) { return const_cast<Node*>(std::as_const(*this).element(index)); }

Node* Node::insert(std::size_t index, const Json& value) {
  if (kind_ != Kind::array || index > items_.size()) return nullptr;
  return place(*this, index, {}, value);
}

Node* Node::replace(std::size_t index, const Json& value) {
  if (kind_ != Kind::array || index >= items_.size()) return nullptr;
  return replace_value(*this, items_[index], value);
}

bool Node::erase(std::size_t index) {
  if (kind_ != Kind::array || index >= items_.size()) return false;
  erase_item(*this, index);
  return true;
}

bool Node::erase_from(std::size_t index) {
  if (kind_ != Kind::array || index > items_.size()) return false;
  if (index < items_.size()) erase_items_from(*this, index);
  return true;
}

bool Node::rearrange(std::span<const std::size_t> order) {
  const std::size_t n = items_.size();
  if (kind_ != Kind::array || order.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (std::size_t k : order) {
    if (k >= n || seen[k]) return false;
    seen[k] = true;
  }
  // Nothing moves: every slot would get back its own lead, comma and tail.
  if (std::ranges::equal(order, std::views::iota(std::size_t{0}, n))) return true;
  // Worked out while every lead is still in place.
  const Style st = style_of(*this);
  const std::string own_line = fresh_line(*this, st);
  // What moves with element k: its comment lines above, the rest of its own line before it
  // and the comment after it on its line, and its indentation when it stood on a line of its
  // own and lands on one. What stays: each slot's line break (and indentation otherwise).
  // The old leads are read as views, so they are kept where nothing moves them meanwhile.
  std::vector<std::string> leads(n);
  std::vector<Parts> parts(n);
  for (std::size_t k = 0; k < n; ++k) {
    leads[k] = std::move(items_[k].lead);
    parts[k] = parts_of(leads[k]);
  }
  const std::string old_tail = std::move(tail_);
  const Parts t = parts_of(old_tail);
  auto trailing = [&](std::size_t k) { return k + 1 < n ? parts[k + 1].head : t.head; };
  const bool last_comma = items_[n - 1].comma;

  // Elements move along the cycles of the order, each once.
  std::vector<bool> moved(n, false);
  for (std::size_t s = 0; s < n; ++s) {
    if (moved[s] || order[s] == s) continue;
    Item first = std::move(items_[s]);
    std::size_t j = s;
    for (; order[j] != s; j = order[j]) {
      items_[j] = std::move(items_[order[j]]);
      moved[j] = true;
    }
    items_[j] = std::move(first);
    moved[j] = true;
  }
  // An element that stays after one that stays (or first) gets back its own lead unchanged, and
  // so does one whose new lead comes out as its old one (the usual case where an element moves
  // along with its neighbours). They are handed back once every lead has been read.
  auto stays = [&](std::size_t j) { return order[j] == j && (j == 0 || order[j - 1] == j - 1); };
  std::vector<bool> own_lead(n, false);
  // A comment that ended a line must end one again where it lands.
  for (std::size_t j = 0; j < n; ++j) {
    items_[j].comma = j + 1 < n || last_comma;
    if (stays(j)) {
      own_lead[j] = true;
      continue;
    }
    const Parts& slot = parts[j];
    const Parts& own = parts[order[j]];
    const std::string_view old_lead = leads[order[j]];
    const std::string_view before = j == 0 ? slot.head : trailing(order[j - 1]);
    Item& it = items_[j];
    if (slot.nl.empty() && !before.empty()) {
      own_lead[j] = cat_is(old_lead, before, own_line, own.above, own.pre);
      if (!own_lead[j]) it.lead = cat(before, own_line, own.above, own.pre);
    } else {
      const std::string_view indent = slot.has_newline && own.has_newline ? own.indent : slot.indent;
      own_lead[j] = cat_is(old_lead, before, slot.nl, own.above, indent, own.pre);
      if (!own_lead[j]) it.lead = cat(before, slot.nl, own.above, indent, own.pre);
    }
  }
  const std::string_view last_trailing = trailing(order[n - 1]);
  if (!last_trailing.empty() && !t.has_newline)
    tail_ = cat(last_trailing, st.nl, line_indent(*this), t.after_head);
  else
    tail_ = cat(last_trailing, t.after_head);
  for (std::size_t j = 0; j < n; ++j)
    if (own_lead[j]) items_[j].lead = std::move(leads[order[j]]);
  return true;
}

std::string Node::element_text(std::size_t index) const {
  const Node* e = element(index);
  return e ? e->text() : std::string();
}

std::string Document::print() const {
  std::string out;
  out.reserve(lead_.size() + trail_.size() + 256);
  out += lead_;
  if (root_) print_node(*root_, out);
  out += trail_;
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> Document::element_spans(const Node& array) const {
  if (!array.is_array() || !root_ || &root_of(array) != root_.get()) return {};
  ElementSpans walk{&array, 0, {}, false};
  walk += lead_;
  print_node(*root_, walk);
  return std::move(walk.spans);
}

bool Document::prints_as(std::string_view text) const {
  TextCheck check{text};
  check += lead_;
  if (root_) print_node(*root_, check);
  check += trail_;
  return check.same && check.rest.empty();
}

}  // namespace zarnwick::platform::jsonc
