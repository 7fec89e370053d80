// Every accepted text prints back byte for byte; the plain reader agrees with the tree;
// whatever strict JSON nlohmann reads (comments ignored) is accepted with the same value; and
// edits always print a text that parses back to the edited tree's value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jsonc/jsonc.hpp"

namespace jsonc = zarnwick::platform::jsonc;
using jsonc::Json;

namespace {

// The precision argument bounds the print because a string_view need not end in a NUL byte; the
// abort is what the fuzzer sees as a finding.
[[noreturn]] void fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "jsonc fuzz: %s\ninput: %.*s\n", what, static_cast<int>(input.size()), input.data());
  std::abort();
}

void check(bool ok, const char* what, std::string_view input) {
  if (!ok) fail(what, input);
}

// The printed tree parses again to the same value as the tree itself.
void check_reprint(const jsonc::Document& doc, std::string_view input, const char* what) {
  // Besides the value, the text must be a fixed point: printing the reparsed tree gives the same
  // bytes. A document without a root has only its text compared.
  auto again = jsonc::parse(doc.print());
  check(again.has_value(), what, input);
  check(again->print() == doc.print(), what, input);
  check(doc.prints_as(again->print()), what, input);
  if (doc.root()) check(again->root()->to_json() == doc.root()->to_json(), what, input);
}

// Searches depth first, a parent before its children. With below set, n itself is passed over, but
// recursion clears the flag, so its children do count: for {"a":[{"b":1}]}, kind object and below
// true, the result is {"b":1}. The pointer belongs to the tree.
jsonc::Node* first_of(jsonc::Node* n, jsonc::Kind kind, bool below) {
  if (!below && n->kind() == kind) return n;
  if (n->is_object()) {
    for (const auto& k : n->keys())
      if (auto* a = first_of(n->get(k), kind, false)) return a;
  } else if (n->is_array()) {
    for (std::size_t i = 0; i < n->size(); ++i)
      if (auto* a = first_of(n->element(i), kind, false)) return a;
  }
  return nullptr;
}

jsonc::Node* first_array(jsonc::Node* n) { return first_of(n, jsonc::Kind::array, false); }

// Needs input that parses to an object root, since neither is checked here. It parses a copy of
// its own, so its edits never reach edit_array, and repeats each root edit on the plain value
// before for comparison.
void edit_object(std::string_view input, std::uint8_t choice) {
  auto doc = jsonc::parse(input);
  jsonc::Node* root = doc->root();
  Json before = root->to_json();
  if (choice & 1) {
    auto keys = root->keys();
    if (!keys.empty()) {
      std::string k = keys[choice % keys.size()];
      root->remove(k);
      before.erase(k);
      check(root->to_json() == before, "remove changed other members", input);
      check_reprint(*doc, input, "remove printed a bad text");
    }
  }
  // The keys are read again because the removal may have taken the last one, and a modulo by zero
  // must not happen. With choice 5 and three keys, index 2 is removed, then 5 % 2 = 1 is replaced.
  if (auto keys = root->keys(); !keys.empty()) {
    std::string k = keys[choice % keys.size()];
    Json replaced = Json::object({{"r", Json::array({1, 2.5})}});
    root->set(k, replaced);
    before[k] = replaced;
    check(root->to_json() == before, "replace gave the wrong value", input);
    check_reprint(*doc, input, "replace printed a bad text");
  }
  if (jsonc::Node* inner = first_of(root, jsonc::Kind::object, true)) {
    inner->append("zw_inner", "v");
    check_reprint(*doc, input, "append to an inner object printed a bad text");
    // first_of does not tell where the inner object lies, so the append cannot be repeated on
    // before; it is taken afresh from the tree.
    before = root->to_json();
  }
  Json added = {{"zw", Json::array({1, "x\n", Json::object()})}, {"n", nullptr}};
  root->set("zw_fuzz", added);
  before["zw_fuzz"] = added;
  check(root->to_json() == before, "set gave the wrong value", input);
  check_reprint(*doc, input, "set printed a bad text");
  root->get("zw_fuzz")->append("deep", Json::object({{"k", 2}}));
  check_reprint(*doc, input, "nested append printed a bad text");
}

// Unlike edit_object, this takes any root, and returns early when no array is found.
void edit_array(std::string_view input, std::uint8_t choice) {
  auto doc = jsonc::parse(input);
  jsonc::Node* arr = first_array(doc->root());
  if (!arr) return;
  std::vector<Json> before;
  for (std::size_t i = 0; i < arr->size(); ++i) before.push_back(arr->element(i)->to_json());
  std::vector<std::size_t> order;
  for (std::size_t i = arr->size(); i-- > 0;) order.push_back(i);
  // Swapping two places keeps order a permutation. Three elements start as 2, 1, 0; choice 7 swaps
  // the front with index 7 % 3 = 1, giving 1, 2, 0. Place j then holds the old element order[j].
  if (!order.empty() && (choice & 2)) std::swap(order.front(), order[choice % order.size()]);
  check(arr->rearrange(order), "rearrange refused a permutation", input);
  for (std::size_t j = 0; j < order.size(); ++j)
    check(arr->element(j)->to_json() == before[order[j]], "rearrange lost an element", input);
  check_reprint(*doc, input, "rearrange printed a bad text");
  if (arr->size() > 0) {
    arr->erase(choice % arr->size());
    check_reprint(*doc, input, "erase printed a bad text");
  }
  // The modulo is size + 1 so that the place after the last element can be chosen too.
  arr->insert(arr->size() ? choice % (arr->size() + 1) : 0, Json::object({{"type", "cpu"}}));
  check_reprint(*doc, input, "insert printed a bad text");
  arr->insert(arr->size(), 7);
  check_reprint(*doc, input, "append printed a bad text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto doc = jsonc::parse(input);
  auto plain = jsonc::parse_value(input);
  // nlohmann stops reading at a NUL byte, so it is no judge of texts that hold one.
  Json strict = input.find('\0') == std::string_view::npos
                    ? Json::parse(input.begin(), input.end(), nullptr, false, true)
                    : Json(Json::value_t::discarded);
  if (!doc) {
    const std::string& msg = doc.error().text();
    check(msg.starts_with("line ") && msg.find(", column ") != std::string::npos, "error without a position", input);
    check(!plain.has_value(), "plain reader accepted what the tree refused", input);
    // The nesting limit is ours alone.
    if (msg.find("nesting deeper than") == std::string::npos)
      check(strict.is_discarded(), "refused a text that strict JSON accepts", input);
    return 0;
  }
  check(doc->print() == input, "print(parse(x)) != x", input);
  check(doc->prints_as(input), "prints_as(x) is false where print gives x", input);
  check(plain.has_value(), "plain reader refused what the tree accepted", input);
  // The outer result says whether the text was accepted, the inner one whether it holds a value.
  check(plain->has_value() == (doc->root() != nullptr), "plain reader disagrees on the root", input);
  if (!doc->root()) return 0;
  check(**plain == doc->root()->to_json(), "plain value differs from the tree", input);
  // Compared only when the strict reader gave a value, as the tree may accept texts it discards.
  if (!strict.is_discarded()) check(strict == **plain, "value differs from strict JSON", input);
  // One byte from the middle steers the edits: for {"a":1} it is data[3], a quote (34), so nothing
  // is removed.
  std::uint8_t choice = size ? data[size / 2] : 0;
  if (doc->root()->is_object()) edit_object(input, choice);
  edit_array(input, choice);
  return 0;
}
