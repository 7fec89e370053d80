#pragma once
// The page commands of the exchange files.
#include "commands/handler.hpp"

namespace zarnwick::design::mirv {

commands::Outcome v2_export_current_draft_mirv(const commands::Args& args);

}  // namespace zarnwick::design::mirv
