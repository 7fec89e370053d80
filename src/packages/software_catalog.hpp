#pragma once
// The fixed list of optional programs the tools dialog offers, for the machine at hand. Its
// package names are also the allow-list of every package change.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/handler.hpp"
#include "platform/json/json.hpp"
#include "system/system_info.hpp"

namespace zarnwick::packages {

enum class CatalogCategory { Terminal, Shell, PromptAndInfo, Font, Tool, ToolAndFont };
std::string_view enum_name(CatalogCategory category);

struct SoftwareCatalogEntry {
  std::string id;
  std::string name;
  CatalogCategory category = CatalogCategory::Tool;
  std::string description;
  bool installed = false;
  std::optional<std::string> version;
  std::optional<std::string> package_name;
  std::optional<std::string> install_command;
  std::optional<std::string> fallback_command;
  std::optional<std::string> fallback_guidance;
  bool installable_1click = false;
  std::optional<std::string> recommendation;
  std::optional<std::string> website;
};

// Rebuilt from the snapshot at every call; texts in the message language of the moment.
std::vector<SoftwareCatalogEntry> build_software_catalog(const system::SystemInfo& system);
// The package of every entry that has one, in catalogue order.
std::vector<std::string> catalog_package_names(const system::SystemInfo& system);

// The thirteen fields in order, absent ones as null.
platform::json::Json software_catalog_entry_to_json(const SoftwareCatalogEntry& entry);

commands::Outcome get_software_catalog_cmd(const commands::Args& args);

}  // namespace zarnwick::packages
