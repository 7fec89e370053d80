#pragma once
// The import commands: the user's own configuration or a foreign package saved as a new design.
// An import creates exactly one new file in the designs folder and never replaces one.
#include <filesystem>
#include <optional>
#include <string>

#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"

namespace zarnwick::import {

struct ImportedDesignRef {
  std::string id;
  std::string name;
  bool operator==(const ImportedDesignRef&) const = default;
};

// {"id", "name"}
platform::json::Json to_json(const ImportedDesignRef& ref);

// Names the copy by a non-blank override (checked for safety, the design then validated), and
// saves it under its id, or "system-import" when that is no valid id, with "-2", "-3", … when
// the file is taken.
lib::Result<ImportedDesignRef> create_design_from_import(design::document::DesignModel design,
                                                         const std::optional<std::string>& name_override,
                                                         const std::filesystem::path& designs_folder);

// The desktop's file chooser (kdialog, then zenity when kdialog is missing, fails, is cancelled
// or answers nothing): the chosen path, or nothing.
std::optional<std::string> choose_foreign_package_path();

commands::Outcome pick_foreign_package_path_cmd(const commands::Args& args);
commands::Outcome import_system_config_cmd(const commands::Args& args);
commands::Outcome inspect_foreign_package_cmd(const commands::Args& args);
commands::Outcome import_foreign_package_cmd(const commands::Args& args);

}  // namespace zarnwick::import
