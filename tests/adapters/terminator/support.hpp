/*
 * Shared test data and small file helpers, built around one full request, `dracula_request`, which
 * the tests turn into config text and expect to read back.
 */
#pragma once
// Helpers of the Terminator and WezTerm adapter tests.
#include <filesystem>
#include <fstream>
#include <string>

#include "adapters/adapter.hpp"
#include "lib/app_error.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::terminator::testing {

// Sets the global interface language for one scope. `saved` is initialised before the constructor
// body runs, so it holds the earlier value, and nested guards unwind in reverse order.
struct LanguageGuard {
  bool saved = lib::ui_language_english.load();
  explicit LanguageGuard(bool english) { lib::ui_language_english = english; }
  ~LanguageGuard() { lib::ui_language_english = saved; }
};

inline std::string data_file(const std::string& relative) {
  return test::read_file(test::source_dir() / "tests/adapters/terminator" / relative);
}

// Expects plain LF: a text that already has CRLF would end up with two carriage returns per line.
inline std::string crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode, so that the line endings under test reach the disk unchanged.
  std::ofstream(path, std::ios::binary) << text;
}

inline ColorRgb rgb(unsigned v) {
  // Each cast keeps the low byte: 0x282a36 gives 0x28, 0x2a and 0x36.
  return ColorRgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A Dracula look with every setting Terminator can take.
inline TerminalApplyRequest dracula_request() {
  TerminalApplyRequest r;
  r.terminal_id = "terminator";
  r.font_family = "JetBrains Mono";
  r.font_size = 10.5f;
  TerminalColors c;
  c.name = "Dracula";
  c.foreground = rgb(0xf8f8f2);
  c.background = rgb(0x282a36);
  c.cursor = rgb(0xf8f8f0);
  const unsigned ansi[16] = {0x21222c, 0xff5555, 0x50fa7b, 0xf1fa8c, 0xbd93f9, 0xff79c6, 0x8be9fd, 0xf8f8f2,
                             0x6272a4, 0xff6e6e, 0x69ff94, 0xffffa5, 0xd6acff, 0xff92df, 0xa4ffff, 0xffffff};
  for (int i = 0; i < 16; ++i) c.ansi[i] = rgb(ansi[i]);
  r.colors = c;
  r.cursor_shape = "beam";
  r.cursor_blink = true;
  r.background_opacity = 0.85f;
  r.hide_decorations = true;
  return r;
}

}  // namespace zarnwick::adapters::terminator::testing
