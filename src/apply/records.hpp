#pragma once
// The records the apply planner and its helpers exchange, the detected-adapter filter, and the
// texts of the start-up animation's errors.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "adapters/adapter.hpp"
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

inline bool reports_detected(const adapters::TerminalAdapter& a, const system::SystemInfo& s) {
  return a.adapter_detected(s);
}
inline bool reports_detected(const adapters::ShellAdapter& a, const system::SystemInfo& s) {
  return a.adapter_detected(s);
}
inline bool reports_detected(const adapters::PromptAdapter& a, const system::SystemInfo& s) {
  return a.adapter_detected(s);
}
inline bool reports_detected(const adapters::SysinfoAdapter& a, const system::SystemInfo& s) {
  return a.sysinfo_installed(s);
}

// From `pos` on, the next adapter reported as detected (pos moves past it); nullptr at the end.
template <class Handle>
Handle next_detected_adapter(const std::vector<Handle>& adapters, std::size_t& pos, const system::SystemInfo& snapshot) {
  while (pos < adapters.size()) {
    const Handle& candidate = adapters[pos++];
    if (candidate && reports_detected(*candidate, snapshot)) return candidate;
  }
  return nullptr;
}

// Every adapter of the list reported as detected, in list order.
template <class Handle>
std::vector<Handle> collect_detected_adapters(const std::vector<Handle>& adapters, const system::SystemInfo& snapshot) {
  std::vector<Handle> out;
  std::size_t pos = 0;
  while (Handle next = next_detected_adapter(adapters, pos, snapshot)) out.push_back(std::move(next));
  return out;
}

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
