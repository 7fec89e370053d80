#pragma once
// The page commands of the exchange files.
#include "lib/commands/handler.hpp"

namespace zarnwick::design::mirv {

lib::commands::Outcome v2_export_current_draft_mirv(const lib::commands::Args& args);

}  // namespace zarnwick::design::mirv
