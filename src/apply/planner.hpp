#pragma once
// The apply planner: a draft in, the complete ordered plan of an apply out. It reads the
// user's files through the adapters but writes nothing, takes no lock and uses no clock or
// random value, so two plans of unchanged inputs and files are equal.
#include <optional>
#include <string>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "animation/animation.hpp"
#include "apply/fetch_starter.hpp"
#include "apply/records.hpp"
#include "design/document/document.hpp"

namespace zarnwick::apply {

// What the planner takes from outside the draft besides the registry and the snapshot.
struct PlannerServices {
  const animation::AnimationBuilder* animation = nullptr;  // nullptr: the program's binding
  std::optional<FetchStarterSources> fetch_sources;        // nothing: the running program's
};

lib::Result<std::vector<PlannedComponent>> render_managed_files(const adapters::AdapterRegistry& registry,
                                                                const design::document::DesignModel& draft,
                                                                const system::SystemInfo& snapshot, const Scope& scope);
lib::Result<std::vector<PlannedComponent>> render_managed_files(const adapters::AdapterRegistry& registry,
                                                                const design::document::DesignModel& draft,
                                                                const system::SystemInfo& snapshot, const Scope& scope,
                                                                const PlannerServices& services);

}  // namespace zarnwick::apply
