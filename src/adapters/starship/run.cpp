/*
 * Starts starship with a chosen cache and optional configuration, and turns a failed start, a
 * time-out or oversized output into an AppError. The test run writes the text to a temporary
 * folder, has starship load it through run_starship, and reads the complaints from its error
 * output. That reading strips terminal escapes first, then decides whether the lines count as
 * warnings.
 */
#include "adapters/starship/run.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "foundation/output_lines.hpp"

namespace zarnwick::adapters::starship {
namespace fs = std::filesystem;
using lib::AppError;
using lib::lang_text;
namespace proc = system::process;

lib::Result<proc::CapturedOutput> run_starship(const StarshipProgram& program,
                                               const std::vector<std::string>& args,
                                               const std::optional<Path>& config_path,
                                               const Path& cache_folder) {
  // Tested before anything else, since the executable is dereferenced below.
  if (!program.executable)
    return std::unexpected(AppError::capability_unsupported("starship (not installed)"));
  proc::EnvList env{{"STARSHIP_CACHE", cache_folder.string()}};
  if (config_path) env.emplace_back("STARSHIP_CONFIG", config_path->string());
  auto run = proc::run_captured(program.executable->string(), args, env, kStarshipOutputCap, program.timeout);
  if (run) return std::move(*run);
  // One overload for each kind of run error; std::visit does not compile if a kind is left without
  // one.
  struct Describe {
    const StarshipProgram& program;
    AppError operator()(const proc::StartFailure& f) const {
      return AppError::internal(
          fmt::format(fmt::runtime(lang_text("Starship konnte nicht gestartet werden: {}",
                                             "could not start starship: {}")),
                      f.text));
    }
    AppError operator()(const proc::WaitFailure& f) const {
      return AppError::internal(
          fmt::format(fmt::runtime(lang_text("Starship konnte nicht gestartet werden: {}",
                                             "could not start starship: {}")),
                      f.text));
    }
    AppError operator()(const proc::TimedOut&) const {
      // The cast drops fractions: 10,000 ms reads as "10s" and 1,500 ms as "1s".
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(program.timeout).count();
      return AppError::internal(fmt::format(
          fmt::runtime(lang_text("Starship ist nicht innerhalb von {} fertig geworden und wurde gestoppt",
                                 "starship did not finish within {} and was stopped")),
          fmt::format("{}s", seconds)));
    }
    AppError operator()(const proc::OutputTooLarge&) const {
      return AppError::parse_error(lang_text("Starship hat eine unerwartet große Ausgabe erzeugt",
                                             "starship produced unexpectedly large output"));
    }
  };
  return std::unexpected(std::visit(Describe{program}, run.error()));
}

lib::Result<std::vector<std::string>> test_run_starship(const StarshipProgram& program,
                                                        std::string_view text) {
  // The cap is inclusive: 524,288 bytes pass, 524,289 are refused before any folder is made.
  if (text.size() > kTestRunTextCap)
    return std::unexpected(AppError::invalid_input(
        lang_text("starship.toml ist größer als 512 KiB", "starship.toml is larger than 512 KiB")));
  auto folder = TempFolder::create("zarnwick-starship-test");
  if (!folder) return std::unexpected(folder.error());
  const Path config = folder->path() / "starship.toml";
  {
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(AppError::from_errno(errno ? errno : EIO));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write error such as a full disk may show only now; hence
    // the second check. The file must also be complete before starship, a separate process, opens
    // it.
    out.close();
    if (!out) return std::unexpected(AppError::from_errno(errno ? errno : EIO));
  }
  const Path cache = folder->path() / "cache";
  if (::mkdir(cache.c_str(), 0777) != 0) return std::unexpected(AppError::from_errno(errno));
  auto run = run_starship(program, {"print-config"}, config, cache);
  if (!run) return std::unexpected(run.error());
  // An empty list means that no line held a warning or error mark.
  return starship_warning_lines(run->stderr_text);
}

std::string strip_ansi_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // An escape as the last byte has no kind after it, so it is copied as text and text[i + 1]
    // stays in range.
    if (text[i] != '\x1b' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const char kind = text[i + 1];
    if (kind == '[') {  // CSI: parameters and intermediates, then one final byte 0x40..0x7e
      // For ESC "[33mWARN", j runs from index 2 to the "m" at 4, and copying resumes at 5 with
      // "W". A sequence without a final byte drops the rest of the text.
      std::size_t j = i + 2;
      while (j < text.size() &&
             !(static_cast<unsigned char>(text[j]) >= 0x40 && static_cast<unsigned char>(text[j]) <= 0x7e))
        ++j;
      i = j < text.size() ? j + 1 : j;
    } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
      std::size_t j = i + 2;
      while (j < text.size() && text[j] != '\a' &&
             !(text[j] == '\x1b' && j + 1 < text.size() && text[j + 1] == '\\'))
        ++j;
      // An unfinished sequence swallows the rest of the text. Otherwise the terminator is skipped
      // too: one byte for BEL, two for ESC backslash.
      if (j >= text.size())
        i = j;
      else
        i = text[j] == '\a' ? j + 1 : j + 2;
    } else {
      // Only the escape itself is copied; the next byte is judged afresh in the next round.
      out += text[i++];
    }
  }
  return out;
}

std::vector<std::string> starship_warning_lines(std::string_view stderr_text) {
  // Escapes go first, because a colour code between the letters of "WARN" would hide the word from
  // the search below.
  const std::string clean = strip_ansi_escapes(stderr_text);
  std::vector<std::string> lines = foundation::trimmed_output_lines(clean);
  const bool warned = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("WARN") != std::string::npos || line.find("ERROR") != std::string::npos;
  });
  // All or nothing: a hint line below a "WARN" line is kept with it, while the same hint alone
  // gives an empty list.
  if (!warned) lines.clear();
  return lines;
}

}  // namespace zarnwick::adapters::starship
