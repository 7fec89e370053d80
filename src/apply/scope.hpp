#pragma once
// Which components an apply of a draft touches, and the first plan made from that choice.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apply/planner.hpp"

namespace zarnwick::apply {

struct DraftApplyPlan {
  std::vector<PlannedComponent> components;
  std::vector<std::string> scope;
  // The draft's areas whose tool is not installed, so the apply leaves them out: "starship",
  // "fastfetch".
  std::vector<std::string> skipped_areas;
  bool operator==(const DraftApplyPlan&) const = default;
};

// The ids of the available detected terminals that have an adapter, trimmed and lower-cased,
// sorted, without duplicates.
std::vector<std::string> list_apply_all_terminals(const adapters::AdapterRegistry& registry,
                                                  const system::SystemInfo& snapshot);

// The distinct paths the files write or remove (an included managed file counts as well), in
// first-seen order, compared component by component.
std::vector<std::filesystem::path> collect_planned_paths(const std::vector<PlannedFile>& files);

// Fresh snapshot and registry; a planner failure comes back as its English display text.
std::expected<DraftApplyPlan, std::string> plan_draft_apply(std::string_view terminal_id,
                                                            const design::document::DesignModel& draft, bool apply_all);
std::expected<DraftApplyPlan, std::string> plan_draft_apply(const adapters::AdapterRegistry& registry,
                                                            const system::SystemInfo& snapshot,
                                                            std::string_view terminal_id,
                                                            const design::document::DesignModel& draft, bool apply_all,
                                                            const PlannerServices& services = {});

}  // namespace zarnwick::apply
