// Random edits on generated documents: each changes exactly the decoded value it names (checked
// on the decoded tree as JSON), is refused exactly when the key holds a table or a value stands
// in the way, and leaves text that tomllib reads to the same tree. A removal may also take the
// tables on its path that existed only through the removed key (implied by its header, or made
// by dotted keys): TOML cannot write an empty implied table.
#include <gtest/gtest.h>

#include "platform/toml/toml_support.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::platform::toml {
namespace {

void table_paths(const Value& v, KeyPath& at, std::vector<KeyPath>& out) {
  out.push_back(at);
  for (const auto& e : v.entries) {
    if (!e.value.is_table()) continue;
    at.push_back(e.key);
    table_paths(e.value, at, out);
    at.pop_back();
  }
}

// The node of `tree` at `path` (a path of tables), or nullptr when it is missing; missing
// objects are made when `make` is set.
nlohmann::json* walk(nlohmann::json& tree, const KeyPath& path, bool make) {
  nlohmann::json* cur = &tree;
  for (const auto& k : path) {
    if (!cur->is_object()) return nullptr;
    if (!cur->contains(k)) {
      if (!make) return nullptr;
      (*cur)[k] = nlohmann::json::object();
    }
    cur = &(*cur)[k];
  }
  return cur->is_object() ? cur : nullptr;
}

TEST(TomlEditProperty, RandomEditsChangeOnlyTheirKey) {
  zarnwick::test::TempHome home;
  test::Generator gen(99, 0);
  std::mt19937 rng(5);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<std::filesystem::path> files;
  std::vector<nlohmann::json> expected_trees;
  int edits = 0, refusals = 0;
  for (int i = 0; i < 2500; ++i) {
    std::string text = gen.document();
    auto doc = Document::parse(text);
    if (!doc) continue;
    Value root = doc->root();
    nlohmann::json expected = test::tagged(root);
    std::vector<KeyPath> tables;
    KeyPath at;
    table_paths(root, at, tables);
    KeyPath table = tables[pick(tables.size())];
    if (pick(4) == 0) table.push_back(pick(2) ? "zw_new" : "a");
    auto keys = doc->keys(table);
    std::string key = keys.empty() || pick(3) == 0 ? std::string(pick(2) ? "zw_key" : "b") : keys[pick(keys.size())];
    std::size_t op = pick(4);
    std::string context = fmt::format("op {} at {} key {} in:\n{}", op, nlohmann::json(table).dump(), key, text);

    if (op <= 1) {
      // Set a string or an integer.
      std::optional<Value> existing = doc->value_at(table, key);
      bool holds_table = existing && (existing->is_table() || existing->kind == ValueKind::Array) && existing->raw.empty();
      bool blocked = false;
      const Value* v = &root;
      for (const auto& k : table) {
        v = v->find(k);
        if (!v) break;
        if (!v->is_table()) blocked = true;
      }
      nlohmann::json* parent = blocked ? nullptr : walk(expected, table, true);
      auto r = op == 0 ? doc->set_string(table, key, "v\"\n\xEE\x82\xB0") : doc->set_integer(table, key, -7);
      if (blocked || holds_table) {
        EXPECT_FALSE(r) << context;
        EXPECT_EQ(doc->print(), text) << context;
        ++refusals;
        continue;
      }
      ASSERT_TRUE(r) << r.error().text() << "\n" << context;
      (*parent)[key] = op == 0 ? nlohmann::json("v\"\n\xEE\x82\xB0") : nlohmann::json{{"int", "-7"}};
    } else if (op == 2) {
      auto r = doc->remove(table, key);
      ASSERT_TRUE(r) << r.error().text() << "\n" << context;
      nlohmann::json* parent = walk(expected, table, false);
      EXPECT_EQ(*r, parent && parent->contains(key)) << context;
      if (parent) parent->erase(key);
    } else {
      std::optional<Value> existing = doc->value_at(table, key);
      if (!existing || existing->kind != ValueKind::Array || existing->items.empty() || existing->raw.empty()) continue;
      std::size_t index = pick(existing->items.size());
      auto r = doc->remove_array_item(table, key, index);
      ASSERT_TRUE(r && *r) << context;
      nlohmann::json* parent = walk(expected, table, false);
      ASSERT_TRUE(parent);
      (*parent)[key].erase(index);
    }
    ++edits;
    nlohmann::json got = test::tagged(doc->root());
    if (op == 2 && got != expected) {
      // Drop the tables of the path that became empty, deepest first, while that matches better.
      for (std::size_t d = table.size(); d > 0 && got != expected; --d) {
        nlohmann::json* parent = walk(expected, KeyPath(table.begin(), table.begin() + static_cast<long>(d) - 1), false);
        if (!parent || !parent->contains(table[d - 1]) || !(*parent)[table[d - 1]].empty()) break;
        parent->erase(table[d - 1]);
      }
    }
    EXPECT_EQ(got, expected) << context << "\n---- after:\n" << doc->print();
    files.push_back(home.write(fmt::format("edited/{:05}.toml", i), doc->print()));
    expected_trees.push_back(expected);
  }
  EXPECT_GT(edits, 500);
  EXPECT_GT(refusals, 20);

  auto verdicts = test::run_oracle(files, home.root());
  ASSERT_EQ(verdicts.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(verdicts[i].value("ok", false)) << zarnwick::test::read_file(files[i]);
    EXPECT_EQ(verdicts[i]["value"], expected_trees[i]) << zarnwick::test::read_file(files[i]);
  }
}

}  // namespace
}  // namespace zarnwick::platform::toml
