// Test-only program: the real start-up and window of zarnwick, plus one script that runs inside
// the loaded page and calls the backend through the page's message handler. It prints the
// script's JSON result on one line ("E2E-RESULT …") and closes the window.
#include <glib.h>

#include <cstdio>
#include <string>

#include "app/startup.hpp"
#include "commands/dispatcher.hpp"

namespace {

// The text is run as the body of an async function, hence the bare `await` and `return`. `settle`
// turns a refused command into data, so an expected failure does not end the script. `stored` is
// read before the key is written, so it shows what an earlier run left behind. The long call is
// sent before the short one and both are awaited together; its 120000 bytes become 160000 base64
// characters. The navigation attempt has to stay last.
constexpr const char* kScript = R"JS(
const post = (cmd, args) => window.webkit.messageHandlers.zarnwick.postMessage({ cmd, args });
// The page's own rule: ok:false becomes a rejection carrying the error value unchanged.
const settle = async (cmd, args) => {
  const sent = await post(cmd, args);
  const envelope = typeof sent === "string" ? JSON.parse(sent) : sent;
  return envelope.ok ? { resolved: envelope.value } : { rejected: envelope.error };
};
const inline = document.createElement("script");
inline.textContent = "window.__inlineRan = true;";
document.head.appendChild(inline);
const stored = localStorage.getItem("zarnwick.e2e");
const fallback = await fetch("/gallery");
const fallbackText = await fallback.text();
localStorage.setItem("zarnwick.e2e", "kept");
// A long reply beside a short one: an image taken in as bytes comes back whole as a data URL.
// A PNG's signature and header (16 by 16), then filler the size reader does not look at.
const head = [0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 0, 0, 16, 0, 0, 0, 16, 8, 6, 0, 0, 0];
const picture = new Uint8Array(120000).map((_, i) => (i < head.length ? head[i] : i % 251));
const pictureText = btoa(Array.from(picture, (b) => String.fromCharCode(b)).join(""));
const longCall = settle("v2_import_background_image_bytes", { filename: "Bild groß.png", dataBase64: pictureText });
const shortCall = settle("set_backend_language", { language: "en" });
const [longReply, shortReply] = await Promise.all([longCall, shortCall]);
const results = {
  longReply: {
    dataIntact: longReply.resolved?.data_url === "data:image/png;base64," + pictureText,
    path: typeof longReply.resolved?.path,
    failure: longReply.rejected ?? null,
  },
  shortReply,
  href: location.href,
  title: document.title,
  hasRoot: document.getElementById("root") !== null,
  // React marks the container it renders into: proof that the page script ran.
  mounted: Object.keys(document.getElementById("root") ?? {}).some((k) => k.startsWith("__reactContainer")),
  bodyBackground: getComputedStyle(document.body).backgroundColor,
  controlledByAutomation: navigator.webdriver,
  inlineScriptRan: window.__inlineRan === true,
  newWindowOpened: window.open("zarnwick://localhost/index.html") !== null,
  stored,
  fallback: {
    status: fallback.status,
    type: fallback.headers.get("content-type"),
    policy: fallback.headers.get("content-security-policy"),
    isPageDocument: fallbackText.includes('<div id="root"></div>'),
  },
  language: await settle("set_backend_language", { language: "en" }),
  unknown: await settle("no_such_command", {}),
  objectFailure: await settle("inspect_ist_backup_cmd", { text: "kein Backup" }),
  textFailure: await settle("set_backend_language", { language: 5 }),
  // An asynchronous command: its reply comes back from the worker pools through the main loop.
  asyncReply: await settle("v2_get_terminal_capabilities", { terminalId: "kitty" }),
  isMaximized: await settle("plugin:window|is_maximized", {}),
  refusedWindowCall: await settle("plugin:window|set_size", {}),
};
// Last, as it would end this script if it were not refused: navigation away from the own scheme.
const before = location.href;
location.assign("https://example.invalid/");
await new Promise((resolve) => setTimeout(resolve, 500));
results.navigationRefused = location.href === before;
return results;
)JS";

}  // namespace

// Everything is set up before the main loop starts: the application, the page callback, the time
// limit and the command runtime. The exit status is 1 if the application cannot be created, 2 if
// the time limit strikes, and otherwise what the main loop returns. A failing script does not
// change it, so a caller has to read the printed line.
int main() {
  using namespace zarnwick;
  app::prepare_start();
  auto created = app::create_application();
  if (!created) {
    std::fprintf(stderr, "error while running Zarnwick: %s\n", created.error().c_str());
    return 1;
  }
  auto& application = **created;
  bool done = false;
  // The callback refers to locals of `main`, which stay valid because `run` returns before they go
  // out of scope.
  application.on_page_loaded([&](platform::webview::Window& window) {
    // The script runs for the first load only; a later load would otherwise print a second result.
    if (done) return;
    done = true;
    // The result arrives after this callback has returned, so the inner function captures the
    // application and window objects, both of which must still exist by then.
    application.call_page_function(window, kScript, [&application, &window](bool ok, std::string result) {
      std::printf("E2E-%s %s\n", ok ? "RESULT" : "FAILURE", result.c_str());
      // Output to a pipe is buffered in full, so without the flush a test waiting for this line
      // would not see it while the program is still running.
      std::fflush(stdout);
      // The page's own close control ends the program; were it refused, the time limit would.
      application.call_page_function(
          window, "await window.webkit.messageHandlers.zarnwick.postMessage({ cmd: 'plugin:window|close', args: {} });",
          [](bool, std::string) {});
    });
  });
  // The timer is not cancelled once the page has loaded, so it limits the whole run, including the
  // script and the closing of the window.
  g_timeout_add_seconds(60, [](gpointer) -> gboolean {
    std::fputs("E2E-FAILURE page did not load in time\n", stdout);
    std::fflush(stdout);
    // `_Exit` ends the process at once without flushing streams or running destructors, which is
    // why the flush comes first.
    std::_Exit(2);
  }, nullptr);
  // The runtime has to be up before the loop can deliver page calls, and it is stopped only after
  // the loop has ended.
  commands::start_command_runtime();
  int status = application.run();
  commands::stop_command_runtime();
  return status;
}
