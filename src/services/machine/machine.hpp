#pragma once
// The workbench commands about this machine and their reply documents: the preview identity,
// the system status and the two font lists.
#include <string>

#include "commands/handler.hpp"
#include "services/identity/identity.hpp"
#include "services/status/status.hpp"

namespace zarnwick::services::machine {

// The reply values, members in the documents' order; maps with their keys in byte order.
commands::Json preview_identity_json(const services::identity::PreviewIdentity& identity);
commands::Json system_status_json(const services::status::SystemStatusReport& report);
// Their compact JSON texts.
std::string encode_preview_identity(const services::identity::PreviewIdentity& identity);
std::string encode_system_status(const services::status::SystemStatusReport& report);

commands::Outcome v2_get_preview_identity(const commands::Args& args);
commands::Outcome v2_get_system_status(const commands::Args& args);
commands::Outcome v2_list_monospace_fonts(const commands::Args& args);
commands::Outcome v2_symbol_font(const commands::Args& args);

}  // namespace zarnwick::services::machine
