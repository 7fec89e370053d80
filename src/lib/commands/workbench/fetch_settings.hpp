#pragma once
// v2_save_draft_fastfetch and its reply document.
#include <string>

#include "lib/commands/handler.hpp"
#include "v2/draft/fetch_save.hpp"

namespace zarnwick::lib::commands::workbench {

// Every member in the document's order, absent texts as null.
Json fetch_settings_reply_json(const v2::draft::FetchSettingsReply& reply);
// Its compact JSON text.
std::string encode_fetch_settings_reply(const v2::draft::FetchSettingsReply& reply);

// {args}: the fetch zone's whole state; rejects with the save's refusal text.
Outcome v2_save_draft_fastfetch(const Args& args);

}  // namespace zarnwick::lib::commands::workbench
