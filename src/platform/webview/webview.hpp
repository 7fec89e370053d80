#pragma once
// The desktop application framework: one GTK window per application context with a WebKit web
// view, the page's assets under the own scheme, one call channel for the page and the window
// services the page's own controls use. It knows nothing of commands, designs or files.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/webview/assets.hpp"

namespace zarnwick::platform::webview {

using json::Json;

// Scheme and host the page is served from, and the script message handler it calls through.
inline constexpr std::string_view kScheme = "zarnwick";
inline constexpr std::string_view kOrigin = "zarnwick://localhost";
inline constexpr std::string_view kHandlerName = "zarnwick";
// Names of the built-in window services.
inline constexpr std::string_view kWindowServicePrefix = "plugin:window|";

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height;
  bool maximized = false;
  bool decorations = true;
  bool resizable = true;
  bool focus = true;
  bool visible = true;
};

struct Icon {
  int width = 0, height = 0;
  std::span<const std::uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  CspPolicy csp;
  const AssetTable* assets = nullptr;
  std::optional<Icon> window_icon;
};

// Whether the view keeps WebKit's GL compositing, from the names in the DRM device folder: only
// with a render node ("renderD128", ...). Without one the GL runs on the CPU (a software
// rasteriser) and paints a window several times slower than WebKit's own non-composited path.
bool gl_compositing_pays(std::span<const std::string> dri_entries);

// The names in `dri` (normally /dev/dri); none when it is missing or unreadable.
std::vector<std::string> dri_entries(const std::filesystem::path& dri = "/dev/dri");

// One call of the page. `reply` must be called exactly once, from any thread: ok=true resolves
// with the value, ok=false carries the error value (an object or a text).
struct PageCall {
  std::string name;
  Json args;
  std::function<void(bool ok, Json value)> reply;
};
using CallHandler = std::function<void(PageCall call)>;

// The envelope every page call is resolved with.
Json reply_envelope(bool ok, Json value);

class Application;

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual void focus() = 0;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual bool is_maximized() const = 0;
  virtual void close() = 0;
};

struct Options {
  // Website data (local storage) lives here, kept between runs.
  std::filesystem::path storage_dir;
  std::filesystem::path cache_dir;
  // Debug records of the framework (refused navigations, fallback answers); may be empty.
  std::function<void(const std::string&)> debug_log;
  // Lets a WebDriver session drive the main window (only when the program is started for it).
  bool automation = false;
  // Runs once GTK is initialised (with its start-up changes to the environment made), before
  // the windows are built. May be empty.
  std::function<void()> toolkit_ready;
};

class Application {
 public:
  using SetupHook = std::function<void(Application&)>;

  // Initialises GTK and creates the windows of the context. The error is the framework's
  // description of what failed.
  static std::expected<std::unique_ptr<Application>, std::string> build(AppContext context, CallHandler handler,
                                                                        SetupHook setup, Options options);
  virtual ~Application() = default;

  // Calls the setup hook once, then runs the event loop until the last window is closed.
  virtual int run() = 0;
  virtual Window* window(std::string_view label) = 0;

  // Told each time a window's page has finished loading.
  virtual void on_page_loaded(std::function<void(Window&)> callback) = 0;
  // Runs an async function body in the page's main world and hands over its result as JSON
  // text (ok) or the error text.
  virtual void call_page_function(Window& window, std::string body,
                                  std::function<void(bool ok, std::string result)> done) = 0;
};

}  // namespace zarnwick::platform::webview
