#pragma once
// What an adapter plans for one file: the path, a one-line description for the plan display,
// and the edit that brings the file to its desired state. Adapters only compute these; the
// transaction engine alone writes files.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zarnwick::adapters::managed {

// The file holds exactly this text (kind 0).
struct Write {
  std::string content;
  bool operator==(const Write&) const = default;
};
// The file holds exactly these bytes with these permission bits (kind 1; the fetch starter).
struct WriteWithMode {
  std::string content;
  std::uint32_t mode = 0644;
  bool operator==(const WriteWithMode&) const = default;
};
// The user's file keeps its text and holds the managed block with this body (kind 2).
struct ManagedBlock {
  std::string body;
  std::string comment_prefix;
  bool operator==(const ManagedBlock&) const = default;
};
// `managed_file` holds exactly `content`, and `main_config` (the planned file's target) holds
// `hook_line` (kind 3). Both paths belong to the plan.
struct IncludeManaged {
  std::filesystem::path main_config;
  std::string hook_line;
  std::filesystem::path managed_file;
  std::string content;
  bool operator==(const IncludeManaged&) const = default;
};
// The file does not exist afterwards (kind 4).
struct Remove {
  bool operator==(const Remove&) const = default;
};
// The user's file keeps its text without the managed block (kind 5).
struct RemoveBlock {
  std::string comment_prefix;
  bool operator==(const RemoveBlock&) const = default;
};

// The six kinds, in kind order (variant index == kind number).
using ManagedEdit = std::variant<Write, WriteWithMode, ManagedBlock, IncludeManaged, Remove, RemoveBlock>;

struct PlannedFile {
  std::filesystem::path target;
  std::string description;  // already in the interface language
  ManagedEdit desired;
  // The user's own links the paths above were reached through (the owner check follows them).
  std::vector<std::filesystem::path> links{};
  // Set for a file written onto the user's own text: that text (inner absent: the user had no
  // file), kept for the next apply.
  std::optional<std::optional<std::string>> user_text{};
  bool operator==(const PlannedFile&) const = default;
};

// How a running instance picks up a change after an apply: nothing, a signal to the running
// processes named `process_name`, or a program started with its arguments.
struct NoReload {
  bool operator==(const NoReload&) const = default;
};
struct ReloadSignal {
  std::string process_name;
  int signal = 0;
  bool operator==(const ReloadSignal&) const = default;
};
struct ReloadCommand {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const ReloadCommand&) const = default;
};
using ReloadAction = std::variant<NoReload, ReloadSignal, ReloadCommand>;

// An explanation gathered while planning a component. `flag` set: a warning the apply shows the
// user; clear: an informational capability gap.
struct ComponentNote {
  std::string field;    // a dotted design-field path or a component key
  std::string message;  // already in the interface language
  bool flag = false;
  bool operator==(const ComponentNote&) const = default;
};

// One unit of a plan: what an adapter hands back when it renders, named by the planner.
struct PlannedComponent {
  std::string component;           // adapter id, or "animation", "terminal_override", "zarnwick_fetch"
  std::vector<PlannedFile> files;  // in planning order
  ReloadAction reload;
  std::vector<ComponentNote> notes;
  bool operator==(const PlannedComponent&) const = default;
};

// A planned file whose edit writes the whole content.
inline PlannedFile new_planned_file(std::filesystem::path target, std::string description, std::string content) {
  return PlannedFile{std::move(target), std::move(description), Write{std::move(content)}};
}

// A planned file that writes the content as an executable (mode 0755).
inline PlannedFile new_executable_planned_file(std::filesystem::path target, std::string description,
                                               std::string content) {
  return PlannedFile{std::move(target), std::move(description), WriteWithMode{std::move(content), 0755}};
}

// A planned file targeting `main_path` that writes `managed_content` to `managed_path` and makes
// sure `main_path` holds `hook_line`.
inline PlannedFile new_hook_planned_file(std::filesystem::path main_path, std::string hook_line,
                                         std::filesystem::path managed_path, std::string description,
                                         std::string managed_content) {
  PlannedFile file{main_path, std::move(description), Write{}};
  file.desired = IncludeManaged{std::move(main_path), std::move(hook_line), std::move(managed_path),
                                std::move(managed_content)};
  return file;
}

}  // namespace zarnwick::adapters::managed
