#pragma once
// Saved designs of a few kinds, as a long-time user has them: for the benchmarks that measure
// what many designs cost.
#include <string>

#include "design/document/document.hpp"
#include "design/store/store.hpp"

namespace zarnwick::test {

// Saves `count` designs into the designs folder of the current home; false when one could not
// be saved.
inline bool save_sample_designs(int count) {
  auto folder = design::store::designs_dir();
  if (!folder) return false;
  for (int i = 0; i < count; ++i) {
    const std::string id = "my-" + std::to_string(1700000000000LL + i);
    auto design = design::document::new_empty_design(id, "Entwurf " + std::to_string(i));
    design.global.font.family = i % 3 == 0 ? "Fira Code" : i % 3 == 1 ? "DejaVu Sans Mono" : "JetBrains Mono";
    design.terminal_assignments.push_back({i % 2 ? "kitty" : "alacritty", {}, {}});
    if (!design::store::save_design(design, *folder / (id + ".json"))) return false;
  }
  return true;
}

}  // namespace zarnwick::test
