#pragma once
// The Terminator adapter: merges its keys into the user's own `terminator/config` and can put
// the recorded values back; no managed file, no block, no reload.
#include <optional>
#include <string>

#include "adapters/adapter.hpp"
#include "adapters/factories.hpp"
#include "adapters/terminator/config_format.hpp"
#include "lib/files.hpp"

namespace zarnwick::adapters::terminator {

// The profile entries one apply writes for the request (colours double-quoted, as Terminator
// writes them itself: unquoted, a value starting with "#" would read as a comment).
ProfileEntries terminator_profile_entries(const TerminalApplyRequest& request);

// The configuration text of `<folder>/config`, nothing when the file is missing or unreachable.
Result<std::optional<lib::SharedBytes>> terminator_read_config(const Path& folder);
Result<std::optional<TerminalApplyRequest>> terminator_read_current(const Path& folder);

}  // namespace zarnwick::adapters::terminator
