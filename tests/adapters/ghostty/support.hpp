#pragma once
// Helpers of the Ghostty, Konsole and Foot adapter tests.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/adapter.hpp"
#include "adapters/default_colors.hpp"
#include "adapters/managed/edits.hpp"
#include "adapters/terminator/support.hpp"
#include "lib/files.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::kgf_testing {

using terminator::testing::crlf;
using terminator::testing::LanguageGuard;
using terminator::testing::rgb;
using terminator::testing::write_text;

inline std::string golden(const std::string& adapter, const std::string& name) {
  return test::read_file(test::source_dir() / "tests/adapters" / adapter / "golden" / name);
}

// A Dracula look; the colour set carries the reader's default name so that read-backs compare.
inline TerminalApplyRequest dracula(const std::string& terminal) {
  TerminalApplyRequest r;
  r.terminal_id = terminal;
  auto c = *terminator::testing::dracula_request().colors;
  c.name = adapters::default_dark_terminal_colors().name;
  c.cursor_text = rgb(0x282a36);
  c.selection_background = rgb(0x44475a);
  c.selection_foreground = rgb(0xffffff);
  r.colors = c;
  return r;
}

inline std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The content a desired state gives its path ("<missing>" for a deletion).
inline std::string state_text(const lib::SavedPath& state) {
  if (const auto* regular = std::get_if<lib::SavedRegular>(&state.state)) return from_hex(regular->content_hex);
  return "<missing>";
}

// Resolves the planned files and writes every desired state to disk, as the apply would.
inline void apply_plan(const PlannedComponent& component) {
  auto states = managed::resolve_managed_edits({component});
  ASSERT_TRUE(states) << lib::describe_app_error(states.error());
  for (const auto& s : *states) {
    if (std::holds_alternative<lib::SavedMissing>(s.state)) std::filesystem::remove(s.path);
    else write_text(s.path, state_text(s));
  }
}

inline std::string content_of(const PlannedFile& file) {
  if (const auto* write = std::get_if<managed::Write>(&file.desired)) return write->content;
  return "<not a whole-content write>";
}

// Lines a reader must take without crashing or reading past them.
inline std::string malformed_config_text() {
  using namespace std::string_literals;
  return "[\n]\n[]\n=\n==\n[=]\n\xEF\xBB\xBF[Desktop Entry]\nColor\n[Color]\nColor=\n[ColorIntense]\n"
                     "Color=1,2,3\n[Color99999999999999999999]\nColor=1,2,3\n[main]\nfont=\nfont=:\nfont=,:size=\n"
                     "pad=x\npad=\nletter-spacing=px\n[colors]\nregular=1\nbright=1\nregular99999999999=111111\n"
                     "cursor=\npalette==\npalette = 255=#fff\nbackground-image-opacity = nan\n"
                     "adjust-cell-height = %\nadjust-cell-height = -99999999999999999999%\n[Appearance]\n"
                     "LineSpacing=-2147483649\nLineSpacing=2147483647\nFont=a,1e39\nFont=a,nan\nFont=a,-inf\n"
                     "\r\r\n\x00=\x00\n"s;
}

}  // namespace zarnwick::adapters::kgf_testing
