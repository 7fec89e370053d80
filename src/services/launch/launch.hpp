#pragma once
// Real terminal windows opened from the workbench: on the user's configuration, or on a
// throw-away copy of the draft in a private temporary folder. Nothing of the user's is written.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/registry/registry.hpp"
#include "design/document/document.hpp"
#include "commands/handler.hpp"
#include "system/system_info.hpp"
#include "services/diff_preview/diff_preview.hpp"

namespace zarnwick::services::launch {

using EnvEntries = std::vector<std::pair<std::string, std::string>>;
template <class T>
using Checked = std::expected<T, std::string>;

// The program of a terminal id (exact, lower case); none for any other id.
std::optional<std::string_view> terminal_program(std::string_view terminal_id);

// The adapter's preview launch for the folder, when the registry's adapter has exactly this id.
std::optional<adapters::PreviewLaunch> terminal_preview_launch(std::string_view terminal_id,
                                                               const std::filesystem::path& folder);

// The text of the first planned file that carries one (a whole file or a managed block's body).
std::optional<std::string> first_generated_text(const std::vector<adapters::managed::PlannedFile>& files);

// Started in a process group of its own, streams on the null device, in the home folder, with
// the cleaned environment and then `env` on top. A thread of its own waits for it to end and
// then removes `own_folder`, which also records the terminal's process id.
// The refusal is "{name} could not be started: {system text}".
Checked<void> launch_terminal_detached(const std::string& program_path, std::string_view name,
                                       const std::vector<std::string>& args, const EnvEntries& env,
                                       const std::optional<std::filesystem::path>& own_folder = std::nullopt);

// The resolved id, its program and where it was found, or the refusal text.
struct FoundTerminal {
  std::string id;
  std::string program;
  std::string path;
};
Checked<FoundTerminal> find_terminal(std::string_view terminal_id);

// TMPDIR when it is an absolute path, else "/tmp".
std::filesystem::path preview_temp_root();
// Removes the caller's own preview folders whose terminal has ended or that were not modified
// for an hour; never follows a link. Runs before every preview and at the program's start.
void clean_up_preview_folders(const std::filesystem::path& temp_root);
// zarnwick-preview-{id}-{pid}-{six random letters or digits}, mode 0700, created new.
Checked<std::filesystem::path> create_preview_folder(const std::filesystem::path& temp_root,
                                                     std::string_view terminal_id);
// Created new with mode 0600.
Checked<void> write_preview_file(const std::filesystem::path& path, std::string_view text);
// The two lines of bin/zarnwick-fetch: it runs the program as the fetch wrapper.
std::string preview_starter_text(std::string_view executable);
// Creates bin/ and its starter; ZARNWICK_FETCH_BIN and PATH for the terminal.
Checked<EnvEntries> write_preview_starter(const std::filesystem::path& folder, const std::filesystem::path& executable,
                                          const std::optional<std::string>& path_value);

// The draft's prompt and system-information texts, each present when rendered.
using ToolTexts = services::diff_preview::ToolConfigTexts;

// The draft preview. `load` gives the draft (in memory only, the draft lock is not taken);
// `render` its tools' texts for this snapshot and registry. Checks the draft's terminal
// settings, makes and fills the folder and starts the terminal. Replies with the id, or
// konsole's fixed text.
using LoadDraft = std::function<Checked<design::document::DesignModel>()>;
using RenderTexts = std::function<Checked<ToolTexts>(const design::document::DesignModel&, const system::SystemInfo&,
                                                     const adapters::registry::AdapterRegistry&)>;
Checked<std::string> launch_draft_preview(std::string_view terminal_id, const LoadDraft& load, const RenderTexts& render);

// Konsole takes no configuration from the preview folder; the page reads the space in this reply.
inline constexpr std::string_view kKonsolePreviewReply =
    "konsole (Prompt & Systeminfo aus Entwurf; Fensterfarben erst nach Anwenden)";

commands::Outcome v2_launch_test_terminal(const commands::Args& args);
// The terminal on a copy of its draft (the draft lock is not taken; nothing of the draft is written).
commands::Outcome v2_launch_draft_preview_terminal(const commands::Args& args);

}  // namespace zarnwick::services::launch
