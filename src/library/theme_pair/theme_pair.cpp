/*
 * Keeps the light/dark design pair in a JSON file, works out the desktop's colour scheme and loads
 * one of the two designs into a draft. Reading and saving both answer with the pair plus the
 * detected scheme, which is never written to the file. Detection turns its failures into
 * "unknown", so only path, pair and design errors reach the caller. Saving checks both references
 * against the listed designs before it writes; switching checks the chosen one again, because the
 * design may have been removed since.
 */
#include "library/theme_pair/theme_pair.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "design/store/store.hpp"
#include "design/validation/issue.hpp"
#include "lib/files.hpp"
#include "lib/paths.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "platform/json/json.hpp"
#include "system/process/process.hpp"
#include "system/text/text.hpp"
#include "terminal_view/draft_switch.hpp"
#include "terminal_view/live_draft_view.hpp"

namespace zarnwick::library::theme_pair {
namespace {

namespace pj = platform::json;
using commands::Json;
using lib::lang_text;

// Shared by the pair file and kdeglobals, so neither read is unbounded.
inline constexpr std::uint64_t kFileCap = 8ull * 1024 * 1024;

using design::validation::localized;

// The German word is the stem with "e", because the messages inflect it themselves: "kein {}s
// Design" becomes "kein helles Design", while "Das verknüpfte {} Design" takes it unchanged.
std::string kind_word(bool light) { return light ? lang_text("helle", "light") : lang_text("dunkle", "dark"); }

std::string damaged() {
  return lang_text("Die Datei des Hell/Dunkel-Paars ist beschädigt", "The light/dark pair file is damaged");
}

// An unlinked side becomes an explicit null, so both id members are present in the file and in the
// reply; loading treats null like a missing member.
Json id_json(const std::optional<std::string>& id) { return id ? Json(*id) : Json(nullptr); }

// One unsigned 32-bit decimal, an optional "+" in front.
std::optional<std::uint32_t> read_u32_piece(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  // Catches an empty piece as well as a lone "+", which would otherwise be read as 0.
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the value is at most 4294967295 before the next multiplication
    // and the 64-bit arithmetic cannot overflow, however long the piece is.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Walks the INI text once, remembering the current section, and collects two kinds of evidence:
// the window background colour and the theme names. The colour decides whenever one was found; the
// names are only the fallback.
std::string scheme_of_kdeglobals(std::string_view text) {
  std::string section, hint;
  std::optional<std::array<std::uint32_t, 3>> colour;
  for (std::string_view raw : system::text::split_lines(text)) {
    const std::string_view line = lib::trim_unicode(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = lib::trim_unicode(line.substr(0, eq));
    const std::string_view value = lib::trim_unicode(line.substr(eq + 1));
    // Tied to its section, because the same key may appear under other colour groups. A later
    // valid entry replaces an earlier one.
    if (section == "Colors:Window" && key == "BackgroundNormal") {
      std::vector<std::uint32_t> numbers;
      for (std::string_view piece : system::text::split_all(value, ','))
        if (auto n = read_u32_piece(lib::trim_unicode(piece))) numbers.push_back(*n);
      // Pieces that are not numbers have already been dropped, and exactly three must remain:
      // "42,46,50" counts, "42,46,50,255" is ignored. Larger components are clamped to 255.
      if (numbers.size() == 3)
        colour = std::array<std::uint32_t, 3>{std::min(numbers[0], 255u), std::min(numbers[1], 255u),
                                              std::min(numbers[2], 255u)};
    }
    // These keys count in any section. The values are lowercased and joined with spaces, so one
    // search covers them all and no word can form across two values.
    if (key == "LookAndFeelPackage" || key == "ColorScheme") hint += system::text::unicode_lower(value) + " ";
  }
  if (colour) {
    // Weighted brightness in integers: the weights add up to 1000, so the limit 128000 stands for
    // grey level 128. For 42,46,50 the sum is 12558 + 27002 + 5700 = 45260, which is dark;
    // 128,128,128 gives exactly 128000 and is light.
    const std::uint64_t sum = 299ull * (*colour)[0] + 587ull * (*colour)[1] + 114ull * (*colour)[2];
    return sum < 128000 ? "dark" : "light";
  }
  // Tested before "light", so names containing both words give "dark".
  if (hint.find("dark") != std::string::npos) return "dark";
  if (hint.find("light") != std::string::npos) return "light";
  return "unknown";
}

lib::Result<void> write_pair(const std::filesystem::path& path, const StoredPair& pair) {
  return lib::atomic_write(path, theme_pair_file_text(pair));
}

}  // namespace

std::expected<std::filesystem::path, std::string> theme_pair_path() {
  auto dir = lib::app_data_dir();
  if (!dir) return std::unexpected(lib::describe_app_error(dir.error()));
  return *dir / "theme_pair.json";
}

// Only a missing file counts as an empty pair. Any other read error, broken JSON or a member of
// the wrong type is an error, so a damaged file is not mistaken for "nothing linked".
std::expected<StoredPair, std::string> load_theme_pair(const std::filesystem::path& path) {
  auto text = lib::read_file_capped(path, kFileCap);
  if (!text) {
    if (text.error().is_io(lib::IoKind::NotFound)) return StoredPair{};
    return std::unexpected(localized("Hell/Dunkel-Paar konnte nicht gelesen werden: {}",
                                     "The light/dark pair could not be read: {}", text.error().text()));
  }
  // Duplicate keys are refused because it would be unclear which of two ids was meant.
  auto value = pj::parse(*text, {.reject_duplicate_keys = true});
  if (!value || !value->is_object()) return std::unexpected(damaged());
  StoredPair pair;
  for (auto [member, target] : {std::pair{"light_design_id", &pair.light_design_id},
                                std::pair{"dark_design_id", &pair.dark_design_id}}) {
    const Json* v = pj::find_member(*value, member);
    if (!v || v->is_null()) continue;
    if (!v->is_string()) return std::unexpected(damaged());
    *target = v->get<std::string>();
  }
  // May be missing, which leaves it false, but unlike the ids it may not be null.
  if (const Json* v = pj::find_member(*value, "follow_system")) {
    if (!v->is_boolean()) return std::unexpected(damaged());
    pair.follow_system = v->get<bool>();
  }
  return pair;
}

std::string theme_pair_file_text(const StoredPair& pair) {
  Json file = Json::object();
  file["light_design_id"] = id_json(pair.light_design_id);
  file["dark_design_id"] = id_json(pair.dark_design_id);
  file["follow_system"] = pair.follow_system;
  return pj::write_pretty(file);
}

// Every failure becomes "unknown", which lets the detection go on to ask the other desktop.
std::string kde_color_scheme() {
  auto dir = lib::user_config_dir();
  if (!dir) return "unknown";
  // Capped and refusing pipes: a FIFO or a huge file in its place must not hang the call.
  auto text = lib::read_file_capped(*dir / "kdeglobals", kFileCap);
  if (!text || !lib::is_valid_utf8(*text)) return "unknown";
  return scheme_of_kdeglobals(*text);
}

// Runs gsettings as a child process and reads its answer through a pipe. One deadline covers both
// waiting for the exit and reading, and each way out after the spawn closes the pipe and leaves no
// running child behind.
std::string gnome_color_scheme() {
  using clock = std::chrono::steady_clock;
  system::process::ChildCommand cmd;
  cmd.program = "gsettings";
  cmd.args = {"get", "org.gnome.desktop.interface", "color-scheme"};
  cmd.stdin_mode = system::process::StdioMode::Null;
  cmd.stdout_mode = system::process::StdioMode::Pipe;
  cmd.stderr_mode = system::process::StdioMode::Null;
  system::process::sanitize_child_env(cmd);
  const auto start = clock::now();
  // Measured on the steady clock, so a change of the system time neither shortens nor extends the
  // 800 ms.
  const auto deadline = start + std::chrono::milliseconds(800);
  auto child = system::process::spawn_child(cmd);
  if (!child) return "unknown";
  const int fd = child->stdout_fd;
  int status = 0;
  for (;;) {
    // Does not block, so the deadline can be checked between polls. Output is read only after the
    // exit; a child that fills the pipe would stall here until the deadline ends it.
    const pid_t done = ::waitpid(child->pid, &status, WNOHANG);
    if (done == child->pid) break;
    // An interrupted wait is no failure; it falls through to the deadline check and tries again.
    if (done < 0 && errno != EINTR) {
      system::process::kill_and_reap(child->pid);
      ::close(fd);
      return "unknown";
    }
    if (clock::now() > deadline) {
      system::process::kill_and_reap(child->pid);
      ::close(fd);
      return "unknown";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Death by a signal and a non-zero exit code both make the output meaningless.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(fd);
    return "unknown";
  }
  // The child has ended; whatever inherited its output may not have, so the read keeps the limit.
  std::string out;
  char buf[4096];
  for (;;) {
    // Recomputed on each pass, so several small reads cannot add up to more than the limit.
    // Clamping to 0 matters: a negative timeout would make poll wait forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    // 0 means the time ran out before the end of the output, so what has arrived so far is
    // discarded rather than judged incomplete.
    if (ready <= 0) {
      ::close(fd);
      return "unknown";
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return "unknown";
    }
    // End of file comes only when every holder of the write end has closed it.
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!lib::is_valid_utf8(out)) return "unknown";
  // gsettings prints the value quoted and with a line feed. The trim must come first, or the
  // closing quote would not be the last character: "'prefer-dark'\n" ends up as "prefer-dark".
  std::string_view value = lib::trim_unicode(out);
  while (!value.empty() && value.front() == '\'') value.remove_prefix(1);
  while (!value.empty() && value.back() == '\'') value.remove_suffix(1);
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  if (value == "prefer-dark") return "dark";
  // "default" expresses no preference for dark and is reported as light.
  if (value == "default" || value == "prefer-light") return "light";
  return "unknown";
}

// Both probes are tried at most once, and the second only when the first answers "unknown".
std::string detect_system_color_scheme() {
  const char* raw = std::getenv("XDG_CURRENT_DESKTOP");
  // An unset or invalid variable becomes empty text, which selects the KDE-first order below.
  std::string desktop = raw && lib::is_valid_utf8(raw) ? raw : "";
  for (char& c : desktop)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The variable may list several names, hence the substring search: "ubuntu:GNOME" asks GNOME
  // first, while "KDE:GNOME" asks KDE first.
  const bool gnome_first = desktop.find("GNOME") != std::string::npos && desktop.find("KDE") == std::string::npos &&
                           desktop.find("PLASMA") == std::string::npos;
  if (gnome_first) {
    std::string answer = gnome_color_scheme();
    return answer == "unknown" ? kde_color_scheme() : answer;
  }
  std::string answer = kde_color_scheme();
  return answer == "unknown" ? gnome_color_scheme() : answer;
}

Json build_theme_pair_reply(const StoredPair& pair, std::string_view scheme) {
  Json reply = Json::object();
  reply["light_design_id"] = id_json(pair.light_design_id);
  reply["dark_design_id"] = id_json(pair.dark_design_id);
  reply["follow_system"] = pair.follow_system;
  reply["detected_system_scheme"] = std::string(scheme);
  return reply;
}

commands::Outcome v2_get_theme_pair(const commands::Args&) {
  auto path = theme_pair_path();
  if (!path) return commands::fail_message(std::move(path.error()));
  // May take up to the gsettings limit when that probe is needed.
  const std::string scheme = detect_system_color_scheme();
  auto pair = load_theme_pair(*path);
  if (!pair) return commands::fail_message(std::move(pair.error()));
  return commands::ok(build_theme_pair_reply(*pair, scheme));
}

// Replaces the whole pair without reading the old file, so a damaged one does not stand in the way
// of saving.
commands::Outcome v2_save_theme_pair(const commands::Args& args) {
  auto ids = design::store::list_design_files();
  if (!ids) return commands::fail_message(lib::describe_app_error(ids.error()));
  auto path = theme_pair_path();
  if (!path) return commands::fail_message(std::move(path.error()));
  const std::string scheme = detect_system_color_scheme();
  StoredPair pair;
  pair.light_design_id = design::store::normalize_design_reference(args.opt_text("lightDesignId"));
  pair.dark_design_id = design::store::normalize_design_reference(args.opt_text("darkDesignId"));
  pair.follow_system = args.boolean("followSystem");
  // Both sides are checked before the write, so a refused id on either side leaves the stored pair
  // unchanged.
  if (auto ok = design::store::require_known_my_design(pair.light_design_id, *ids, kind_word(true)); !ok)
    return commands::fail_message(std::move(ok.error()));
  if (auto ok = design::store::require_known_my_design(pair.dark_design_id, *ids, kind_word(false)); !ok)
    return commands::fail_message(std::move(ok.error()));
  if (auto written = write_pair(*path, pair); !written)
    return commands::fail_message(lib::describe_app_error(written.error()));
  // Answers with the normalised references that were stored, not with the raw arguments.
  return commands::ok(build_theme_pair_reply(pair, scheme));
}

commands::Outcome v2_switch_theme_pair(const commands::Args& args) {
  auto ids = design::store::list_design_files();
  if (!ids) return commands::fail_message(lib::describe_app_error(ids.error()));
  auto path = theme_pair_path();
  if (!path) return commands::fail_message(std::move(path.error()));
  auto pair = load_theme_pair(*path);
  if (!pair) return commands::fail_message(std::move(pair.error()));
  const std::string mode = args.text("mode");
  // Matched exactly, so "Light" is refused; below this point anything that is not light is
  // certainly dark.
  if (mode != "light" && mode != "dark")
    return commands::fail_message(
        localized("Ungültiger Modus „{}“ (erlaubt: light, dark)", "Invalid mode '{}' (allowed: light, dark)", mode));
  const bool light = mode == "light";
  const auto& id = light ? pair->light_design_id : pair->dark_design_id;
  const std::string word = kind_word(light);
  if (!id)
    return commands::fail_message(localized("Es ist noch kein {}s Design verknüpft", "No {} design is linked yet", word));
  // The pair holds only an id, and nothing here updates it when the design goes away.
  if (std::ranges::find(*ids, *id) == ids->end())
    return commands::fail_message(localized(
        "Das verknüpfte {} Design gibt es nicht mehr. Wähle im Hell/Dunkel-Paar ein anderes und speichere das Paar.",
        "The linked {} design no longer exists. Choose another one in the light/dark pair and save the pair.", word));
  auto reply = terminal_view::open_design_in_draft(*id, args.text("terminalId"));
  if (!reply) return commands::fail_message(std::move(reply.error()));
  return commands::ok(terminal_view::serialize_design_load_reply(*reply));
}

}  // namespace zarnwick::library::theme_pair
