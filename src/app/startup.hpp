#pragma once
// The program's entry and start-up: fetch-wrapper test, logger, render work-around, context on
// its own thread, the application around the command dispatcher, and the setup hook.
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/logo_migration.hpp"
#include "commands/dispatcher.hpp"
#include "platform/webview/webview.hpp"
#include "system/session.hpp"

namespace zarnwick::app {

inline constexpr std::string_view kFetchWrapFlag = "--fetch-wrap";
// The one option of the window program: lets a WebDriver session drive the main window.
inline constexpr std::string_view kAutomationFlag = "--automation";
inline constexpr std::string_view kFetchProgramSuffix = "zarnwick-fetch";
inline constexpr std::string_view kDmabufVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";
inline constexpr std::string_view kRenderWorkaroundReason =
    "NVIDIA driver on a Wayland or X11 session: WebKitGTK's DMA-BUF renderer ends the window with Gdk Error 71 "
    "(Wayland) or leaves it empty (X11)";

// True when the arguments select the fetch wrapper (exact bytes, first argument only).
bool selects_fetch_wrapper(std::span<const std::string_view> args);

// One variable of the start-up snapshot, its value made valid UTF-8.
std::optional<std::pair<std::string, std::string>> read_env_entry(std::string_view name);
// XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY and WEBKIT_DISABLE_DMABUF_RENDERER as set.
system::EnvMap read_startup_env();
bool needs_render_workaround(const system::EnvMap& snapshot, bool nvidia_present);
// Sets the variable for this process when needed and logs it.
void apply_render_workaround(const LogFn& log);

// Installs the program's logger.
void setup_logging();
// Writes one record through the program's logger.
void app_log(LogLevel level, std::string_view target, const std::string& message);

// The setup hook: start record, logo migration, focus on the window "main".
void setup_app(platform::webview::Application& app);

// Hands each page call to the command dispatcher.
void dispatch_page_call(platform::webview::PageCall call);

// Logger and render work-around (steps before the context is built).
void prepare_start();


// The first system scan, started while the window and its page load, so the page's first calls
// find the scan cache filled or wait for this scan instead of starting their own.
class SystemWarmup {
 public:
  // Starts the scan on a detached thread; a thread that cannot start leaves the scan to the page.
  static SystemWarmup start();
  // True once the scan has ended (or never started).
  bool finished() const;

 private:
  std::shared_ptr<std::atomic<bool>> done_;
};

// The start-up calls of the page that only read and take longest (font listings, a colour
// scheme asked of the desktop, every saved design): worked out once the page has loaded, while
// its script starts, so the gallery does not wait for them after it asked.
std::span<const commands::PrefetchCall> startup_reads();

// Context thread, then the application with its one window. The error is the framework's text.
// With `warmup`, the page's slowest start-up reads, the version probes and the first system scan
// start once the page has loaded, and the scan's handle lands there.
std::expected<std::unique_ptr<platform::webview::Application>, std::string> create_application(
    bool automation = false, SystemWarmup* warmup = nullptr);

// True when an argument after the program name is exactly the automation option.
bool selects_automation(std::span<const std::string_view> args);

int run_app(bool automation = false);
int run_fetch_wrapper(std::span<const std::string_view> args);
[[noreturn]] void program_main(int argc, char** argv);

}  // namespace zarnwick::app
