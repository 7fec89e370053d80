#pragma once
// Pieces the planner tests share: snapshots, drafts, capability lists and a language guard.
#include <string>
#include <vector>

#include "adapters/capabilities/capabilities.hpp"
#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "system/system_info.hpp"

namespace zarnwick::apply::testing {

using adapters::capabilities::FeatureSupport;
using design::document::DesignModel;

inline system::DetectedComponent component(std::string id, bool available = true) {
  system::DetectedComponent c;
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

// Sets the message language for one test and puts it back.
class Language {
 public:
  explicit Language(bool english) : saved_(lib::ui_language_english.load()) { lib::ui_language_english = english; }
  ~Language() { lib::ui_language_english = saved_; }

 private:
  bool saved_;
};

}  // namespace zarnwick::apply::testing
