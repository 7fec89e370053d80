#pragma once
// The line passes that take one area (prompt, system information) out of a shell block's text:
// pure text in, text out. The block texts they look for are the shell adapters' own constants.
#include <string>
#include <string_view>

namespace zarnwick::backup {

// The inner text of a bash or zsh managed block without the area's lines; each kept line ends
// in one line feed. `changed` (when given) tells whether any line went.
std::string strip_posix_area_lines(std::string_view text, bool prompt, bool sysinfo, bool* changed = nullptr);
// The same for fish text (a conf.d file or the inner text of config.fish's block).
std::string strip_fish_area_lines(std::string_view text, bool prompt, bool sysinfo, bool* changed = nullptr);

// Drops the detection lines that unset a per-terminal copy of `variable`.
std::string drop_override_lines(std::string_view text, std::string_view variable);

// Nothing left but blank lines, comments and the interactive-shell guard.
bool posix_text_is_empty(std::string_view text);
bool fish_text_is_empty(std::string_view text);

}  // namespace zarnwick::backup
