#pragma once
// An editor for the YAML that alacritty before 0.13 reads (alacritty.yml): block mappings of
// plain or quoted scalars, edited line by line so every comment, blank line and untouched value
// stays as it was. What it cannot edit with certainty (flow collections, anchors, aliases, tags,
// block scalars, several documents, tabs in the indentation) is left alone where it lies off the
// edited keys and refused where it lies on them.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::adapters::alacritty {

class YamlBlockDocument {
 public:
  // Refuses a text whose top level is not a block mapping it can read.
  static lib::Result<YamlBlockDocument> parse(std::string_view text);

  // The scalar at table.key, typed as YAML's core schema reads it (quoted texts are strings;
  // plain integers, decimals and true/false their kinds; null and empty give nothing).
  std::optional<platform::toml::Value> value_at(const std::vector<std::string>& table, std::string_view key) const;
  // The scalar exactly as written (quotes included), for copying it back unchanged.
  std::optional<std::string> raw_at(const std::vector<std::string>& table, std::string_view key) const;
  // Sets table.key to an already rendered scalar, creating the missing mappings.
  lib::Result<void> set_raw(const std::vector<std::string>& table, std::string_view key, std::string_view scalar);
  // Removes table.key and the mappings it leaves without entries; true when it was there.
  lib::Result<bool> remove(const std::vector<std::string>& table, std::string_view key);
  // No mapping entry at all (comments and blank lines only).
  bool empty() const;
  std::string print() const;

  // Scalars rendered so the reader above gives the value back.
  static std::string quoted(std::string_view text);
  static std::string number(double value);

 private:
  struct Tree;
  // The mappings of lines_, read once and kept until the next edit that adds or takes out
  // lines (a scalar set in place has its entry read again): a value look-up or an edit would
  // otherwise read the whole file again.
  lib::Result<std::shared_ptr<Tree>> tree() const;

  std::vector<std::string> lines_;  // without line ends
  mutable std::shared_ptr<Tree> tree_;
  std::string eol_ = "\n";
  bool final_eol_ = true;
};

}  // namespace zarnwick::adapters::alacritty
