/*
 * Builds small, fixed inputs for the planner tests, so that a test spells out just what it
 * changes. Components go into a system snapshot, feature entries into capability lists, and the
 * draft is an empty design to which tests add settings.
 */
#pragma once
// Pieces the planner tests share: snapshots, drafts, capability lists and a language guard.
#include <string>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "lib/lang_guard.hpp"
#include "system/system_info.hpp"

namespace zarnwick::apply::testing {

using adapters::capabilities::FeatureSupport;
using design::document::DesignModel;

inline system::DetectedComponent component(std::string id, bool available = true) {
  system::DetectedComponent c;
  // Copies the id first, because the next line moves the string away.
  c.id = id;
  c.name = std::move(id);
  c.available = available;
  return c;
}

inline FeatureSupport supported(std::string id) {
  return FeatureSupport{adapters::capabilities::Supported{}, std::move(id), "", 0};
}
inline FeatureSupport unsupported(std::string id) {
  return FeatureSupport{adapters::capabilities::Unsupported{"no"}, std::move(id), "", 0};
}

inline DesignModel draft() { return design::document::new_empty_design("d", "D"); }

using Language = test::LanguageScope;

}  // namespace zarnwick::apply::testing
