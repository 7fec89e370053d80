/*
 * Plans the installation of the fetch starter in ~/.local/bin and writes nothing itself: the files
 * go into the caller's plan as one component. A starter that belongs to the user ends the planning
 * with a note, before the new content is looked for. The content is then taken from a file beside
 * the running program, or generated as a script that calls the AppImage or the program. What is on
 * disk is compared last, so that files already in place are left out. Apart from a missing home
 * folder, problems become notes in the plan and the call still succeeds.
 */
#include "apply/fetch_starter.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <limits>

#include "apply/overrides.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::apply {

namespace fs = std::filesystem;
namespace dv = design::validation;

namespace {

// Bounds both reads of the installed starter, for the ownership check and for the comparison with
// the new content.
constexpr std::uint64_t kStarterCap = 8ull * 1024 * 1024;
constexpr std::string_view kProgramRecognition = "zarnwick-fetch: konnte fastfetch nicht starten";
// Must stay a part of the second line render_fetch_starter_script writes; otherwise a generated
// starter whose marker is missing counts as foreign.
constexpr std::string_view kScriptRecognition = "# Written by Zarnwick: closes the Fastfetch group boxes";

// Follows links, so a link to a regular file counts; a missing path or a failed query gives false.
bool is_regular_following(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Nothing is special to the shell inside single quotes except the quote itself, which is closed,
// escaped and reopened: a'b becomes 'a'\''b'.
std::string shell_single_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

}  // namespace

std::string fetch_starter_marker_content() { return std::string(kFetchStarterMarkerContent); }

bool is_foreign_fetch_starter(const fs::path& starter, const fs::path& marker) {
  struct stat st {};
  // Nothing there means nothing to protect, so a first installation passes.
  if (::lstat(starter.c_str(), &st) != 0) return false;
  // The system only ever writes a regular file here: a link or anything else belongs to the
  // user whatever the marker says (following it would overwrite what it points at).
  if (!S_ISREG(st.st_mode)) return true;
  // The marker's presence is enough; its content is not read.
  if (is_regular_following(marker)) return false;
  auto bytes = lib::read_file_capped(starter, kStarterCap);
  // Without its bytes the starter cannot be recognised, so it is left to the user.
  if (!bytes) return true;
  return bytes->find(kProgramRecognition) == std::string::npos && bytes->find(kScriptRecognition) == std::string::npos;
}

std::optional<std::string> render_fetch_starter_script(std::string_view program_path) {
  if (program_path.empty() || program_path.front() != '/' || !lib::is_valid_utf8(program_path)) return std::nullopt;
  std::size_t pos = 0;
  while (pos < program_path.size()) {
    auto cp = lib::decode_utf8_at(program_path, pos);
    // Refuses control characters below 0x20 and from 0x7f to 0x9f: a line feed (0x0a) ends the
    // attempt, while a space (0x20) passes and is held together by the quotes.
    if (!cp || *cp < 0x20 || (*cp >= 0x7f && *cp <= 0x9f)) return std::nullopt;
  }
  std::string out;
  out += "#!/bin/sh\n";
  out += "# Written by Zarnwick: closes the Fastfetch group boxes (zarnwick-fetch).\n";
  out += "app=" + shell_single_quoted(program_path) + "\n";
  // Tested each time the script runs, so a program removed later still leaves the user with plain
  // fastfetch and the same arguments.
  out += "if [ -x \"$app\" ]; then\n";
  out += "    exec \"$app\" --fetch-wrap \"$@\"\n";
  out += "fi\n";
  out += "exec fastfetch \"$@\"\n";
  return out;
}

FetchStarterSources running_fetch_starter_sources() {
  // The empty path is a placeholder; the link's target or the error replaces it below.
  FetchStarterSources sources{.program = lib::Result<fs::path>(fs::path()), .appimage = std::nullopt};
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) sources.program = std::unexpected(lib::AppError::from_error_code(ec));
  else sources.program = exe;
  if (const char* appimage = std::getenv("APPIMAGE")) sources.appimage = std::string(appimage);
  return sources;
}

lib::Result<void> plan_fetch_starter(const design::document::DesignModel& draft, std::vector<PlannedComponent>& plan) {
  return plan_fetch_starter(draft, plan, running_fetch_starter_sources());
}

lib::Result<void> plan_fetch_starter(const design::document::DesignModel& draft, std::vector<PlannedComponent>& plan,
                                     const FetchStarterSources& sources) {
  if (!draft_target_terminal(draft)) return {};
  if (!draft.global.fastfetch.run_at_start && !draft.global.fastfetch.layout) return {};
  auto home = lib::user_home_dir();
  if (!home) return std::unexpected(home.error());
  const fs::path folder = *home / ".local" / "bin";
  const fs::path starter = folder / "zarnwick-fetch";
  const fs::path marker = folder / ".zarnwick-fetch.managed";

  // Adds a component without files that carries the message, so the user is told while the rest of
  // the plan stands.
  auto with_note = [&](std::string message) {
    plan.push_back(planned_component("zarnwick_fetch", {}, {ComponentNote{"zarnwick_fetch", std::move(message), true}}));
  };
  if (is_foreign_fetch_starter(starter, marker)) {
    with_note(dv::localized("{} gehört nicht Zarnwick und bleibt unverändert. Die Rahmen der Systeminfo werden im "
                            "Terminal deshalb nicht von Zarnwick geschlossen.",
                            "{} does not belong to Zarnwick and stays unchanged. Zarnwick therefore does not close "
                            "the system info borders in the terminal.",
                            starter.string()));
    return {};
  }

  auto install_failed = [&](const std::string& why) {
    with_note(dv::localized("Fastfetch-Wrapper (zarnwick-fetch) konnte nicht installiert werden: {}",
                            "The Fastfetch starter (zarnwick-fetch) could not be installed: {}", why));
  };
  std::optional<std::string> content;
  if (!sources.program) {
    install_failed(sources.program.error().text());
    return {};
  }
  const fs::path program = *sources.program;
  // An empty or bare name has no parent, and "/" is its own parent; neither gives a folder to
  // search.
  if (!program.has_parent_path() || program.parent_path() == program) {
    install_failed(lib::lang_text("Programmverzeichnis nicht ermittelbar", "Program folder could not be determined"));
    return {};
  }
  const fs::path beside = program.parent_path() / "zarnwick-fetch";
  if (is_regular_following(beside)) {
    // The limit is the largest 64-bit value, so in effect this read is not capped, unlike those of
    // the installed starter.
    auto bytes = lib::read_file_capped(beside, std::numeric_limits<std::uint64_t>::max());
    if (!bytes) {
      install_failed(bytes.error().text());
      return {};
    }
    content = std::move(*bytes);
  } else if (sources.appimage && is_regular_following(*sources.appimage)) {
    // Inside an AppImage the running program lies in a mount that vanishes on exit, so the script
    // must name the AppImage file itself.
    content = render_fetch_starter_script(*sources.appimage);
  } else if (is_regular_following(program)) {
    content = render_fetch_starter_script(program.string());
  }
  // Reached when no source is a regular file, or when the script refused the path chosen.
  if (!content) {
    with_note(lib::lang_text("Fastfetch-Wrapper (zarnwick-fetch) wurde nicht gefunden und konnte nicht installiert werden.",
                             "The Fastfetch starter (zarnwick-fetch) was not found and could not be installed."));
    return {};
  }

  PlannedComponent component = planned_component("zarnwick_fetch", {});
  if (!is_regular_following(marker))
    component.files.push_back(adapters::new_planned_file(
        marker,
        lib::lang_text("Zarnwick-Markierung für den Fastfetch-Starter schreiben", "Write Zarnwick Fastfetch wrapper marker"),
        fetch_starter_marker_content()));
  // The starter is left alone only if its bytes match and its mode is exactly 0755; the same bytes
  // with 0644 are planned again.
  auto existing = lib::read_config_file_capped(starter, kStarterCap);
  struct stat st {};
  const bool unchanged = existing && ::lstat(starter.c_str(), &st) == 0 && *existing == *content &&
                         (st.st_mode & 0777) == 0755;
  if (!unchanged)
    component.files.push_back(adapters::managed::new_executable_planned_file(
        starter,
        lib::lang_text("Verwalteten Starter zarnwick-fetch schreiben", "Write managed zarnwick-fetch wrapper"),
        std::move(*content)));
  // With marker and starter both up to date, a repeated apply adds no component.
  if (!component.files.empty()) plan.push_back(std::move(component));
  return {};
}

}  // namespace zarnwick::apply
