#pragma once
// The records the apply planner and its helpers exchange, and the texts of the start-up
// animation's errors.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/registry/registry.hpp"
#include "animation/animation.hpp"
#include "design/validation/issue.hpp"

namespace zarnwick::apply {

using adapters::ComponentNote;
using adapters::PlannedComponent;
using adapters::PlannedFile;
using adapters::ReloadAction;
using adapters::ShellApplyRequest;
using adapters::TerminalApplyRequest;
using adapters::capabilities::FeatureSupport;
using CapabilityContext = adapters::capabilities::CapabilitySelection;
using design::validation::issue_listing;
using Notes = std::vector<ComponentNote>;
// The component names an apply covers; absent and empty differ.
using Scope = std::optional<std::vector<std::string>>;

using adapters::registry::collect_detected_adapters;

// A component of the plan with no reload action.
inline PlannedComponent planned_component(std::string name, std::vector<PlannedFile> files, Notes notes = {}) {
  PlannedComponent c;
  c.component = std::move(name);
  c.files = std::move(files);
  c.notes = std::move(notes);
  return c;
}

// In the message language of this moment.
std::string describe_animation_error(const animation::AnimationError& error);

// A flagged note about the component "animation".
ComponentNote animation_note(std::string message);

// Letters A-Z equal a-z, every other byte exactly, equal lengths.
bool scope_has(const Scope& scope, std::string_view name);

}  // namespace zarnwick::apply
