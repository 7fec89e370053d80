#pragma once
// The per-terminal copies of the prompt and system-information settings: written for the
// draft's own terminal, removed for every terminal when a draft goes to all of them.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapters/registry/registry.hpp"
#include "apply/records.hpp"
#include "design/document/document.hpp"

namespace zarnwick::apply {

// The trimmed text of "v2_target_terminal"; nothing when missing, not a string or blank.
std::optional<std::string> draft_target_terminal(const design::document::DesignModel& draft);

adapters::PromptAdapterHandle find_starship_adapter(const std::vector<adapters::PromptAdapterHandle>& detected);
adapters::SysinfoAdapterHandle find_fastfetch_adapter(const std::vector<adapters::SysinfoAdapterHandle>& detected);

// May append the component "terminal_override".
lib::Result<void> plan_terminal_overrides(const adapters::AdapterRegistry& registry,
                                          const design::document::DesignModel& draft,
                                          const system::SystemInfo& snapshot, std::vector<PlannedComponent>& plan);

}  // namespace zarnwick::apply
