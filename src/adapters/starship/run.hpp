#pragma once
// Every start of the starship program: the runner with its environment and limits, the test run
// of a configuration text in a throw-away folder, and the reading of starship's warnings.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/paths.hpp"
#include "lib/app_error.hpp"
#include "system/process/process.hpp"

namespace zarnwick::adapters::starship {

using Path = std::filesystem::path;

inline constexpr std::size_t kTestRunTextCap = 524288;      // 512 KiB, inclusive
inline constexpr std::size_t kStarshipOutputCap = 1048576;  // 1 MiB

// The program and its time-out.
struct StarshipProgram {
  std::optional<Path> executable;
  std::chrono::milliseconds timeout{10'000};
  static StarshipProgram of(const StarshipContext& ctx) { return {ctx.executable, ctx.timeout}; }
};

using adapters::TempFolder;

// Runs starship with STARSHIP_CACHE (and STARSHIP_CONFIG when given) under the runner's cleaned
// environment, 1 MiB output cap and the program's time-out.
lib::Result<system::process::CapturedOutput> run_starship(const StarshipProgram& program,
                                                          const std::vector<std::string>& args,
                                                          const std::optional<Path>& config_path,
                                                          const Path& cache_folder);

// What starship complains about when it reads `text` as its configuration.
lib::Result<std::vector<std::string>> test_run_starship(const StarshipProgram& program,
                                                        std::string_view text);

// All non-blank lines of starship's error output (escapes removed, trailing white space cut)
// when one of them holds "WARN" or "ERROR"; otherwise none.
std::vector<std::string> starship_warning_lines(std::string_view stderr_text);

// The text with its CSI and OSC escape sequences removed.
std::string strip_ansi_escapes(std::string_view text);

}  // namespace zarnwick::adapters::starship
