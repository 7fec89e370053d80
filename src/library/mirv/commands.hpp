#pragma once
// The page commands of the exchange files.
#include "commands/handler.hpp"

namespace zarnwick::library::mirv {

commands::Outcome v2_export_current_draft_mirv(const commands::Args& args);

}  // namespace zarnwick::library::mirv
