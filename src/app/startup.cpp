/*
 * Decides what the process runs as and takes it to its exit status. program_main hands over to the
 * fetch wrapper or to run_app, which prepares logging and environment, builds the application and
 * runs its loop between the start and stop of the command runtime. The web view calls back through
 * setup_app, dispatch_page_call and the page-loaded hook, and that hook stores the scan's handle
 * in run_app's SystemWarmup. finish_run reads the handle at the end to choose between a normal
 * return and an immediate exit.
 */
#include "app/startup.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/context.hpp"
#include "commands/dispatcher.hpp"
#include "lib/paths.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"
#include "system/detection.hpp"
#include "system/scan.hpp"
#include "services/launch/launch.hpp"

namespace zarnwick::app {

namespace wv = platform::webview;

// The flag counts only as args[1], while the suffix is matched against the end of args[0], so
// /usr/bin/zarnwick-fetch selects the wrapper without a flag.
bool selects_fetch_wrapper(std::span<const std::string_view> args) {
  if (args.size() >= 2 && args[1] == kFetchWrapFlag) return true;
  return !args.empty() && args[0].ends_with(kFetchProgramSuffix);
}

std::optional<std::pair<std::string, std::string>> read_env_entry(std::string_view name) {
  std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (!value) return std::nullopt;
  return std::pair{key, lib::lossy_utf8(value)};
}

system::EnvMap read_startup_env() {
  system::EnvMap snapshot;
  for (std::string_view name : {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "WEBKIT_DISABLE_DMABUF_RENDERER"})
    if (auto entry = read_env_entry(name)) snapshot.insert(std::move(*entry));
  return snapshot;
}

bool needs_render_workaround(const system::EnvMap& snapshot, bool nvidia_present) {
  auto session = system::detect_session_type(snapshot);
  bool graphical = session == system::SessionType::X11 || session == system::SessionType::Wayland;
  // A variable that is already set, even to 0 or to nothing, turns the work-around off, so a value
  // given from outside stands.
  return graphical && !snapshot.contains(kDmabufVariable) && nvidia_present;
}

void apply_render_workaround(const LogFn& log) {
  auto snapshot = read_startup_env();
  struct stat st{};
  // NVIDIA's kernel module creates this entry when it loads.
  bool nvidia = ::stat("/proc/driver/nvidia", &st) == 0;
  if (!needs_render_workaround(snapshot, nvidia)) return;
  std::string name(kDmabufVariable);
  ::setenv(name.c_str(), "1", 1);
  log(LogLevel::Info, "zarnwick_lib::system::render_env",
      fmt::format("Set {}={} for the web view: {}", name, "1", kRenderWorkaroundReason));
}

void setup_logging() { logging::init_logging(); }

void app_log(LogLevel level, std::string_view target, const std::string& message) {
  auto to = level == LogLevel::Warn ? logging::Level::Warn : level == LogLevel::Info ? logging::Level::Info
                                                                                     : logging::Level::Debug;
  logging::write_record(to, target, message);
}

void setup_app(wv::Application& app) {
  app_log(LogLevel::Info, "zarnwick_lib", "Zarnwick starting (Phase 1 scaffold)");
  migrate_legacy_logos(&app_log);
  // Folders of preview terminals that ended while the program was not running.
  services::launch::clean_up_preview_folders(services::launch::preview_temp_root());
  if (auto* window = app.window(kMainWindowLabel)) window->focus();
}

void dispatch_page_call(wv::PageCall call) {
  commands::dispatch_command(
      {std::move(call.name), std::move(call.args), commands::ReplyChannel(std::move(call.reply))});
}

// The logger comes first because the work-around logs through it. Both come before the context
// thread and the web view, since setenv must not race with getenv in another thread and the web
// engine takes the variable from the environment.
void prepare_start() {
  setup_logging();
  apply_render_workaround(&app_log);
}

std::span<const commands::PrefetchCall> startup_reads() {
  // Static, so the returned span stays valid after the call.
  static const commands::PrefetchCall reads[] = {
      {"v2_list_my_designs"}, {"v2_list_monospace_fonts"}, {"v2_symbol_font"}, {"v2_get_theme_pair"}};
  return reads;
}

std::expected<std::unique_ptr<wv::Application>, std::string> create_application(bool automation,
                                                                              SystemWarmup* warmup) {
  auto context = build_app_context_on_thread();
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    // A failed context thread ends the process here; the returned error is left to the framework's
    // own build failure.
    std::exit(1);
  }
  wv::Options options;
  if (auto data = lib::app_data_dir()) options.storage_dir = *data / "webview";
  if (auto cache = lib::app_cache_dir()) options.cache_dir = *cache / "webview";
  options.debug_log = [](const std::string& message) { app_log(LogLevel::Debug, "zarnwick_lib::webview", message); };
  options.automation = automation;
  auto app = wv::Application::build(std::move(*context), &dispatch_page_call, &setup_app, std::move(options));
  // The version probes and the first scan wait for the page's load: started earlier, their
  // processes take the CPU from the web engine's own start. The page's first calls scan by
  // themselves when they come sooner; the versions kept from the last start spare the probes.
  if (app && warmup)
    (*app)->on_page_loaded([warmup, started = false](wv::Window&) mutable {
      // exchange returns the old value, so the first call passes and later ones, as after a
      // reload, return at once.
      if (std::exchange(started, true)) return;
      commands::prefetch_commands(startup_reads());
      system::prefetch_versions();
      *warmup = SystemWarmup::start();
    });
  return app;
}

SystemWarmup SystemWarmup::start() {
  SystemWarmup warmup;
  try {
    // Owned by both the detached thread and the handle, so the flag lives on whichever of them
    // goes first.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([done] {
      try {
        (void)system::scan_system();
      } catch (...) {
        // The page's own calls scan again.
      }
      // Reached after a failed scan too, since the inner catch ends the exception; otherwise
      // finished() would stay false.
      done->store(true);
    }).detach();
    // Set once the thread exists. If starting it throws, done_ stays null and finished() returns
    // true.
    warmup.done_ = std::move(done);
  } catch (...) {
  }
  return warmup;
}

bool SystemWarmup::finished() const { return !done_ || done_->load(); }

bool selects_automation(std::span<const std::string_view> args) {
  // The size test keeps begin() + 1 inside the range for an empty list.
  return args.size() > 1 && std::find(args.begin() + 1, args.end(), kAutomationFlag) != args.end();
}

namespace {

// The status, or the end of the process at once while the first scan still runs: the exit
// handlers would tear down what the scan uses. Everything the program writes is written through
// by then, and the probes' children end on their own.
int finish_run(int status, const SystemWarmup& warmup) {
  if (warmup.finished()) return status;
  // _Exit runs no exit handlers and may leave stdio buffers unwritten, so they are flushed first.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int run_app(bool automation) {
  prepare_start();
  // Declared before the application and so destroyed after it, because the page-loaded hook writes
  // through this address.
  SystemWarmup warmup;
  auto app = create_application(automation, &warmup);
  if (!app) {
    std::fprintf(stderr, "error while running Zarnwick: %s\n", app.error().c_str());
    return finish_run(1, warmup);
  }
  commands::start_command_runtime();
  int status = (*app)->run();
  commands::stop_command_runtime();
  return finish_run(status, warmup);
}

void program_main(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  if (selects_fetch_wrapper(args)) std::exit(run_fetch_wrapper(args));
  std::exit(run_app(selects_automation(args)));
}

}  // namespace zarnwick::app
