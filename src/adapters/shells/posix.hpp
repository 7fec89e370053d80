#pragma once
// The bash and zsh adapters: one managed block in ~/.bashrc or ~/.zshrc, rendered from a shell
// request and read back into one.
#include <string>
#include <string_view>

#include "adapters/adapter.hpp"

namespace zarnwick::adapters::shells {

enum class PosixShell { Bash, Zsh };

// The block body (header, aliases, exports, then the interactive-only branch), or
// validation_failed with the findings.
Result<std::string> render_posix_block(PosixShell shell, const ShellApplyRequest& request);

// What a start file's managed block sets up; the whole text is `unmanaged_text` when the file
// has no complete block.
ShellApplyRequest read_posix_start_text(PosixShell shell, std::string_view text, const Path& start_file);

}  // namespace zarnwick::adapters::shells
