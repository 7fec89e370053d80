/*
 * Handles the import commands, from choosing a package to storing a new design. Both saving
 * commands follow the same path: scan the system, build a design from configuration files or a
 * foreign package, find the designs folder, and hand over to create_design_from_import. That
 * function settles the name, finds a free id and writes the file. Failures are passed on as failed
 * outcomes and end the command before anything later runs.
 */
#include "import/commands/import_commands.hpp"

#include <fmt/format.h>
#include <sys/wait.h>

#include <cstdlib>

#include "adapters/registry/registry.hpp"
#include "design/store/store.hpp"
#include "design/validation/design.hpp"
#include "design/validation/text_checks.hpp"
#include "import/configs/configs.hpp"
#include "import/foreign/foreign_package.hpp"
#include "lib/text_safety.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "system/process/process.hpp"
#include "system/scan.hpp"
#include "workbench/view/view.hpp"

namespace zarnwick::import {
namespace fs = std::filesystem;
using lib::AppError;
using lib::Unexpected;

namespace {

// Upper bound in bytes for a whole id, counting the "-2" style suffix.
constexpr std::size_t kDesignIdLimit = 128;

commands::Outcome reply(const lib::Result<ImportedDesignRef>& ref) {
  if (!ref) return commands::fail(ref.error());
  return commands::ok(to_json(*ref));
}

// A path when the dialog ended successfully and printed one.
std::optional<std::string> chosen(const std::optional<system::process::DialogResult>& r) {
  // The exit code has a meaning only when the process ended by itself, so WIFEXITED must be tested
  // before WEXITSTATUS. A dialog killed by a signal counts as no choice.
  if (!r || !WIFEXITED(r->status) || WEXITSTATUS(r->status) != 0) return std::nullopt;
  // Kept in a named variable because the trimmed view below points into it. Trimming removes the
  // newline that the dialog prints after the path.
  const std::string text = lib::lossy_utf8(r->out);
  const std::string_view path = lib::trim_unicode(text);
  if (path.empty()) return std::nullopt;
  return std::string(path);
}

}  // namespace

std::optional<std::string> choose_foreign_package_path() {
  const char* home = std::getenv("HOME");
  // Without HOME the dialog starts in the current folder.
  const std::string start = home ? std::string(home) : std::string(".");  // its bytes: the same folder
  if (auto kdialog = system::process::find_executable("kdialog")) {
    auto path = chosen(system::process::run_dialog(
        *kdialog, {"--getopenfilename", start,
                   "Dotfiles & Archive (*.zip *.tar.gz *.tgz *.tar.xz *.tar kitty.conf starship.toml config.jsonc) | "
                   "Ordner"}));
    // Only a real answer ends the search here; otherwise control falls through to zenity, whose
    // result is final.
    if (path) return path;
  }
  if (auto zenity = system::process::find_executable("zenity")) {
    return chosen(system::process::run_dialog(
        *zenity,
        {"--file-selection",
         lib::lang_text("--title=Fremdes Konfigurationspaket auswählen", "--title=Choose a foreign configuration package"),
         lib::lang_text("--file-filter=Archive und Konfigurationen | *.zip *.tar.gz *.tgz *.tar.xz *.tar kitty.conf "
                        "starship.toml config.jsonc",
                        "--file-filter=Archives and configurations | *.zip *.tar.gz *.tgz *.tar.xz *.tar kitty.conf "
                        "starship.toml config.jsonc")}));
  }
  return std::nullopt;
}

commands::Outcome pick_foreign_package_path_cmd(const commands::Args&) {
  auto path = choose_foreign_package_path();
  // No choice is reported as success with a null value, so the caller can tell a cancelled dialog
  // from an error.
  return commands::ok(path ? platform::json::Json(*path) : platform::json::Json(nullptr));
}

platform::json::Json to_json(const ImportedDesignRef& ref) {
  platform::json::Json out = platform::json::Json::object();
  out["id"] = ref.id;
  out["name"] = ref.name;
  return out;
}

lib::Result<ImportedDesignRef> create_design_from_import(design::document::DesignModel design,
                                                         const std::optional<std::string>& name_override,
                                                         const fs::path& designs_folder) {
  if (name_override) {
    const std::string_view name = lib::trim_unicode(*name_override);
    // A blank override counts as none, and the design keeps its own name.
    if (!name.empty()) {
      if (auto safe = lib::check_text_safety(name); !safe) return Unexpected(safe.error());
      design.name = std::string(name);
      // The design is validated after the new name is set, so the name's own rules are part of the
      // check.
      if (design::validation::has_errors(design::validation::validate_design(design)))
        return Unexpected(AppError::validation_failed(
            lib::lang_text("Ungültiger neuer Design-Name", "Invalid overridden design name")));
    }
  }
  const std::string base = design::validation::is_valid_design_id(design.id) ? design.id : "system-import";
  // There is no upper limit: the loop ends with a saved file or with an error other than "already
  // exists".
  for (std::uint64_t n = 1;; ++n) {
    const std::string suffix = n == 1 ? "" : fmt::format("-{}", n);
    // The base is shortened to make room for the suffix. With a base of 128 characters, the first
    // try uses it whole; the second keeps 126 and adds "-2", which is 128 again.
    const std::string id = base.substr(0, kDesignIdLimit - suffix.size()) + suffix;
    const fs::path file = designs_folder / (id + ".json");
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link makes the name taken. If the
    // lookup itself fails, the save is tried anyway and reports the problem.
    if (const auto taken = fs::symlink_status(file, ec); !ec && taken.type() != fs::file_type::not_found) continue;
    // Set before saving so that the id inside the design agrees with the file name.
    design.id = id;
    auto saved = design::store::save_new_design(design, file);
    // Another import took the name between the look and the write: the next one.
    if (!saved && saved.error().is_io(lib::IoKind::AlreadyExists)) continue;
    if (!saved) return Unexpected(saved.error());
    return ImportedDesignRef{id, design.name};
  }
}

namespace {

// The prompt and fetch files the terminal runs: its own copies where it has them, as the
// live view reads them; the user's files otherwise.
std::optional<ImportSourcePaths> terminal_sources(const std::string& terminal) {
  const auto folder = workbench::view::terminal_config_folder(terminal);
  if (!folder) return std::nullopt;
  ImportSourcePaths source;
  std::error_code ec;
  if (fs::exists(*folder / "starship.toml", ec)) source.starship_file = *folder / "starship.toml";
  if (fs::exists(*folder / "fastfetch.jsonc", ec)) source.fastfetch_file = *folder / "fastfetch.jsonc";
  // Nullopt means the terminal has no copies of its own. With just one of the two files present,
  // the other path stays unset in the returned record.
  if (!source.starship_file && !source.fastfetch_file) return std::nullopt;
  return source;
}

}  // namespace

commands::Outcome import_system_config_cmd(const commands::Args& args) {
  const auto snapshot = system::scan_system();
  // The terminal chosen in the header is the one whose look is taken over; without one, the
  // first configuration found.
  std::optional<configs::CurrentTerminalSettings> chosen;
  // Set only when a terminal was named and has its own files; otherwise it reaches
  // build_design_from_configs empty. Inside this function the variable chosen hides the helper of
  // the same name.
  std::optional<ImportSourcePaths> source;
  if (auto id = args.opt_text("terminalId")) {
    auto terminal = adapters::registry::resolve_terminal_id(*id);
    // An id that cannot be resolved, or settings that cannot be read, end the command; there is no
    // fallback to another terminal's configuration.
    if (!terminal) return commands::fail_message(std::move(terminal.error()));
    auto read = configs::read_terminal_settings(*terminal);
    if (!read) return commands::fail_message(std::move(read.error()));
    chosen = std::move(*read);
    source = terminal_sources(*terminal);
  }
  auto imported = configs::build_design_from_configs(snapshot, source, std::move(chosen));
  auto folder = design::store::designs_dir();
  if (!folder) return commands::fail(folder.error());
  return reply(create_design_from_import(std::move(imported.design), args.opt_text("nameOverride"), *folder));
}

// Runs the analysis and returns its preview as JSON; no design is saved.
commands::Outcome inspect_foreign_package_cmd(const commands::Args& args) {
  auto preview = analyse_foreign_package(fs::path(args.text("packagePath")), system::scan_system());
  if (!preview) return commands::fail(preview.error());
  return commands::ok(to_json(*preview));
}

commands::Outcome import_foreign_package_cmd(const commands::Args& args) {
  const auto snapshot = system::scan_system();
  // The package is analysed again from its path, as nothing is kept from an earlier inspection.
  // What gets saved therefore reflects the package at this moment.
  auto preview = analyse_foreign_package(fs::path(args.text("packagePath")), snapshot);
  if (!preview) return commands::fail(preview.error());
  auto folder = design::store::designs_dir();
  if (!folder) return commands::fail(folder.error());
  return reply(create_design_from_import(std::move(preview->design), args.opt_text("nameOverride"), *folder));
}

}  // namespace zarnwick::import
