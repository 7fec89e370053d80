#pragma once
// Every start of fastfetch: where its configuration lives, which program runs, with which
// environment and limits, and in which words a failure is told.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_error.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::fastfetch {

using Path = std::filesystem::path;
using system::process::CapturedOutput;

inline constexpr std::size_t kFastfetchOutputCap = 1048576;  // 1 MiB per stream
inline constexpr std::uintmax_t kFetchConfigCap = 524288;    // 512 KiB, inclusive

// The program and its time-out: all a run needs.
struct FastfetchRunner {
  std::optional<Path> executable;
  std::chrono::milliseconds timeout{10'000};
};

// Built afresh by each caller. The configuration path is the user configuration folder's
// fastfetch/config.jsonc; when that folder is unknown its error is kept, so every read or
// write refuses instead of falling back to a folder relative to wherever the program started.
struct FastfetchContext {
  lib::Result<Path> config_path = Path();
  std::optional<Path> executable;
  std::chrono::milliseconds timeout{10'000};
  FastfetchRunner runner() const { return {executable, timeout}; }
};

// Searches PATH again at each call; never fails.
FastfetchContext fastfetch_context();
// The same for a given user configuration folder (or its error).
FastfetchContext fastfetch_context_in(const lib::Result<Path>& config_dir);
// Only the place of the user's config.jsonc (the context's config_path), for a reader of the
// file that starts no program: PATH is not searched.
lib::Result<Path> fastfetch_config_file(const lib::Result<Path>& config_dir);

// The program run with the arguments as given, TERM=xterm-256color on top of the runner's
// cleaned environment, 1 MiB per stream and the time-out. Any exit status is an answer.
lib::Result<CapturedOutput> run_fastfetch(const FastfetchRunner& runner, const std::vector<std::string>& args);
// The first 200 characters of a failed run's standard error, escapes removed, trimmed.
std::string fetch_error_excerpt(std::string_view stderr_text);
// Standard output of a successful run, unchanged; an unsuccessful one fails with its cleaned
// standard error (first 200 characters).
lib::Result<std::string> run_fastfetch_text(const FastfetchRunner& runner, std::string_view arg);

// The file's text, nothing when it does not exist; a dangling link, a non-regular file and a
// file over 512 KiB are refused.
lib::Result<std::optional<std::string>> read_fetch_config_optional(const Path& path);
// The same for the context's configuration, refused when its folder is unknown.
lib::Result<std::optional<std::string>> read_fetch_config(const FastfetchContext& context);

// The text a design is written onto, for a file read as `existing`: while the file is exactly as
// our last apply left it, the user's own text that apply started from (so what an earlier design
// wrote and this one leaves unset goes back to the user's); the file as it is once the user has
// changed it, or when no such text is known.
std::optional<std::string> user_fetch_text(const Path& path, const std::optional<std::string>& existing);
// The same for a path whose links are already resolved.
std::optional<std::string> user_fetch_text_at(const Path& target, const std::optional<std::string>& existing);
// The context's configuration read so.
lib::Result<std::optional<std::string>> read_user_fetch_config(const FastfetchContext& context);

// Same length, equal when ASCII letters are compared without case, other bytes exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
// The list entry, in the list's spelling, equal to the trimmed name ignoring ASCII case.
std::optional<std::string> find_logo_ignoring_case(const std::vector<std::string>& logos, std::string_view name);

}  // namespace zarnwick::adapters::fastfetch
