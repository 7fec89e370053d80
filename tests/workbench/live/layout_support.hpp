#pragma once
// Small builders and a readable form of prompt layouts for the prompt tests.
#include <string>
#include <utility>

#include "design/model/prompt.hpp"

namespace zarnwick::workbench::layout_test {

inline design::model::LayoutItem item(std::string module) {
  design::model::LayoutItem i;
  i.module = std::move(module);
  return i;
}

// The modules of each line, "|" between lines.
inline std::string modules(const design::model::StarshipLayout& l) {
  std::string out;
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    if (i) out += " | ";
    for (std::size_t j = 0; j < l.lines[i].size(); ++j) out += (j ? " " : "") + l.lines[i][j].module;
  }
  return out;
}

}  // namespace zarnwick::workbench::layout_test
