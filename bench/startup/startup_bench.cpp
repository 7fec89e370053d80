// zarnwick's start-up against two bare WebKitGTK windows, all spawned the same way in the same
// run on the display of the environment (run through measure.sh, which provides Xvfb, a
// throw-away home and the stand-in programs the start-up calls ask). zarnwick counts up to the
// page's start-up marker (start-up calls answered, next frame drawn); the empty window up to the
// first frame drawn after loading an empty page; the floor is zarnwick's own page bundle in a bare
// window whose every call is answered at once with the replies zarnwick's commands gave in this
// home, counted up to the same marker. ZW_BENCH_DESIGNS=N saves N designs first. A second
// benchmark starts zarnwick with none, 1,000 and 3,000 saved designs in turns and prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "platform/json/json.hpp"
#include "support/sample_designs.hpp"

extern char** environ;

namespace {

// A start that has not painted by then has hung; the benchmark stops rather than waits.
constexpr long long kGiveUpNs = 60'000'000'000LL;

long long realtime_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start {
  double load_ms = 0;   // spawn to the page's load event
  double paint_ms = 0;  // spawn to the first paint as the program defines it
};

std::optional<long long> stamp(const std::string& text, const std::string& what) {
  auto at = text.find(what + " ");
  if (at == std::string::npos) return std::nullopt;
  return std::atoll(text.c_str() + at + what.size() + 1);
}

// Spawns `program` and reads its stamps. Reads until every holder of the pipe is gone (the
// web processes inherit it), so no start overlaps the next one.
// `environment`, when given, is the whole environment of the program ("NAME=value" each).
std::optional<Start> one_start(const std::vector<std::string>& command,
                               const std::vector<std::string>* environment = nullptr) {
  const std::string& program = command.front();
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (environment) {
    for (const auto& entry : *environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
  }
  long long started = realtime_ns();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  while (rc == 0) {
    long long left = started + kGiveUpNs - realtime_ns();
    pollfd fd{out[0], POLLIN, 0};
    if (left <= 0 || poll(&fd, 1, static_cast<int>(left / 1000000) + 1) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  auto loaded = stamp(text, "LOADED");
  auto painted = stamp(text, "PAINTED");
  if (!loaded || !painted) return std::nullopt;
  return Start{static_cast<double>(*loaded - started) / 1e6, static_cast<double>(*painted - started) / 1e6};
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Every start of the whole run, for the closing line.
std::vector<double> all_zarnwick, all_bare, all_floor;

// The commands the page sends while it starts, with the arguments it sends.
const std::pair<const char*, const char*> kStartupCalls[] = {
    {"v2_symbol_font", "{}"},          {"scan_interrupted_transactions_cmd", "{}"},
    {"get_update_settings_cmd", "{}"}, {"set_backend_language", R"({"language":"de"})"},
    {"v2_get_catalog", "{}"},          {"v2_get_system_status", "{}"},
    {"v2_list_my_designs", "{}"},      {"v2_preview_distro_logo", R"({"small":false,"distro":null})"},
    {"v2_get_theme_pair", "{}"},       {"v2_list_monospace_fonts", "{}"},
};

// The replies zarnwick's own commands give in this home, one line per command (name, tab, JSON),
// for the floor's window to answer with at once.
std::string record_answers(const std::filesystem::path& file) {
  namespace commands = zarnwick::commands;
  commands::start_command_runtime();
  std::ofstream out(file);
  for (const auto& [name, args] : kStartupCalls) {
    std::optional<std::string> reply;
    commands::dispatch_command({name, zarnwick::platform::json::parse(args).value(),
                                commands::ReplyChannel([&reply](bool ok, commands::Json value) {
                                  reply = ok ? zarnwick::platform::json::write_compact(value) : "null";
                                })});
    while (!reply) g_main_context_iteration(nullptr, TRUE);
    out << name << '\t' << *reply << '\n';
  }
  commands::stop_command_runtime();
  return file.string();
}

// The probe and the bare window, built beside this program; nothing (the benchmark skipped)
// without a display.
struct Programs {
  std::vector<std::string> zarnwick, bare;
};
std::optional<Programs> programs_beside_this(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run bench/startup/measure.sh");
    return std::nullopt;
  }
  auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return Programs{{(folder / "zw_startup_probe").string()}, {(folder / "zw_startup_bare_window").string()}};
}

void GalleryFirstPaintAgainstBareWebView(benchmark::State& state) {
  auto programs = programs_beside_this(state);
  if (!programs) return;
  const auto& [zarnwick, bare] = *programs;
  // One untimed start of each fills the file-system caches and zarnwick's first-run folders
  // (its kept versions, logo and design summaries); the answers are recorded after it, so the
  // floor draws what zarnwick draws. A failed start stays failed for the later repetitions.
  static bool warmed = false;
  static const char* failed = nullptr;
  static std::vector<std::string> floor_window;
  if (!warmed && !failed) {
    if (const char* designs = std::getenv("ZW_BENCH_DESIGNS")) (void)zarnwick::test::save_sample_designs(std::atoi(designs));
    if (!one_start(bare))
      failed = "the bare window did not report its first paint";
    else if (!one_start(zarnwick))
      failed = "zarnwick did not report its start-up marker";
    if (!failed) {
      const auto home = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp");
      floor_window = {bare.front(), "--page", ZW_PAGE_DIST, record_answers(home / "floor-answers.txt")};
      if (!one_start(floor_window)) failed = "the page in the bare window did not report its start-up marker";
    }
    warmed = true;
  }
  if (failed) {
    state.SkipWithError(failed);
    return;
  }
  std::vector<double> z_paint, z_load, b_paint, f_paint;
  int turn = 0;
  for (auto _ : state) {
    // Rotating order, so no program always follows the same other one.
    std::optional<Start> z, b, f;
    const std::vector<std::string>* order[3] = {&zarnwick, &bare, &floor_window};
    std::rotate(order, order + (turn++ % 3), order + 3);
    for (const auto* program : order) {
      auto started = one_start(*program);
      (program == &zarnwick ? z : program == &bare ? b : f) = started;
    }
    if (!z || !b || !f) {
      failed = !z   ? "zarnwick did not report its start-up marker"
               : !b ? "the bare window did not report its first paint"
                    : "the page in the bare window did not report its start-up marker";
      state.SkipWithError(failed);
      return;
    }
    state.SetIterationTime(z->paint_ms / 1e3);
    z_paint.push_back(z->paint_ms);
    z_load.push_back(z->load_ms);
    b_paint.push_back(b->paint_ms);
    f_paint.push_back(f->paint_ms);
  }
  all_zarnwick.insert(all_zarnwick.end(), z_paint.begin(), z_paint.end());
  all_bare.insert(all_bare.end(), b_paint.begin(), b_paint.end());
  all_floor.insert(all_floor.end(), f_paint.begin(), f_paint.end());
  state.counters["zarnwick_ms"] = median(z_paint);
  state.counters["zarnwick_load_ms"] = median(z_load);
  state.counters["bare_ms"] = median(b_paint);
  state.counters["floor_ms"] = median(f_paint);
  state.counters["ratio"] = median(z_paint) / median(b_paint);
  state.counters["ratio_floor"] = median(z_paint) / median(f_paint);
}
BENCHMARK(GalleryFirstPaintAgainstBareWebView)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// zarnwick started in three homes, with no saved designs, with 1,000 and with 3,000, and the
// bare window, all in one run in turns of order, so the ratios compare starts made under the
// same load. Each home keeps its own first-run folders, filled by an untimed start.
struct LibraryStarts {
  std::vector<double> none, thousand, three_thousand, bare;
};
LibraryStarts library_starts;

// The current environment with the home and XDG folders pointing into `home`.
std::vector<std::string> environment_in(const std::filesystem::path& home) {
  const std::pair<std::string, std::filesystem::path> folders[] = {
      {"HOME", home}, {"XDG_CONFIG_HOME", home / ".config"}, {"XDG_DATA_HOME", home / ".local/share"},
      {"XDG_CACHE_HOME", home / ".cache"}};
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(std::begin(folders), std::end(folders),
                                      [&](const auto& f) { return entry.starts_with(f.first + "="); });
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [name, path] : folders) out.push_back(name + "=" + path.string());
  return out;
}

// Saves `count` designs into `home`, with the process's XDG folders pointed there meanwhile.
bool save_designs_in(const std::filesystem::path& home, int count) {
  const auto data = (home / ".local/share").string();
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string kept = before ? before : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const bool saved = zarnwick::test::save_sample_designs(count);
  if (before) setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  return saved;
}

void StartWithManyDesignsAgainstNone(benchmark::State& state) {
  auto programs = programs_beside_this(state);
  if (!programs) return;
  const auto& [zarnwick, bare] = *programs;
  const auto root = std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / "library-starts";
  static const char* failed = nullptr;
  static bool ready = false;
  static std::vector<std::string> env[3];
  const int counts[3] = {0, 1000, 3000};
  if (!ready && !failed) {
    for (int k = 0; k < 3 && !failed; ++k) {
      const auto home = root / ("designs-" + std::to_string(counts[k]));
      std::filesystem::create_directories(home / ".config");
      if (!save_designs_in(home, counts[k])) failed = "the designs were not saved";
      env[k] = environment_in(home);
      if (!failed && !one_start(zarnwick, &env[k])) failed = "zarnwick did not report its start-up marker";
    }
    if (!failed && !one_start(bare)) failed = "the bare window did not report its first paint";
    ready = true;
  }
  if (failed) {
    state.SkipWithError(failed);
    return;
  }
  int turn = 0;
  for (auto _ : state) {
    // Four starts a round, the order turning by one each round.
    std::optional<Start> got[4];
    for (int step = 0; step < 4; ++step) {
      const int which = (turn + step) % 4;
      got[which] = which < 3 ? one_start(zarnwick, &env[which]) : one_start(bare);
    }
    ++turn;
    if (!got[0] || !got[1] || !got[2] || !got[3]) {
      failed = got[3] ? "zarnwick did not report its start-up marker" : "the bare window did not report its first paint";
      state.SkipWithError(failed);
      return;
    }
    state.SetIterationTime(got[2]->paint_ms / 1e3);
    library_starts.none.push_back(got[0]->paint_ms);
    library_starts.thousand.push_back(got[1]->paint_ms);
    library_starts.three_thousand.push_back(got[2]->paint_ms);
    library_starts.bare.push_back(got[3]->paint_ms);
  }
  const auto& l = library_starts;
  state.counters["none_ms"] = median(l.none);
  state.counters["designs_1000_ms"] = median(l.thousand);
  state.counters["designs_3000_ms"] = median(l.three_thousand);
  state.counters["bare_ms"] = median(l.bare);
}
BENCHMARK(StartWithManyDesignsAgainstNone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!all_zarnwick.empty()) {
    double z = median(all_zarnwick), b = median(all_bare), f = median(all_floor);
    std::printf(
        "start-up over %zu interleaved rounds (medians): zarnwick to the gallery usable %.1f ms; bare "
        "WebKitGTK window, "
        "empty page %.1f ms (ratio %.2f, goal at most 1.50); the same page in a bare window with instant "
        "answers "
        "%.1f ms (ratio %.2f, goal at most 1.05)\n",
        all_zarnwick.size(), z, b, z / b, f, z / f);
  }
  if (const auto& l = library_starts; !l.none.empty()) {
    const double none = median(l.none), thousand = median(l.thousand), three = median(l.three_thousand),
                 b = median(l.bare);
    std::printf(
        "start-up by saved designs over %zu interleaved rounds (medians): none %.1f ms, 1,000 %.1f ms, 3,000 "
        "%.1f ms, bare window %.1f ms; 1,000 to none %.2f, 3,000 to none %.2f (goal at most 1.10 each); "
        "1,000 to the bare window %.2f (goal at most 1.50)\n",
        l.none.size(), none, thousand, three, b, thousand / none, three / none, thousand / b);
  }
  return 0;
}
