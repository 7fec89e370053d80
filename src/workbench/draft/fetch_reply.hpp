#pragma once
// v2_save_draft_fastfetch and its reply document.
#include <string>

#include "commands/handler.hpp"
#include "workbench/draft/fetch_save.hpp"

namespace zarnwick::workbench::draft {

// Every member in the document's order, absent texts as null.
commands::Json fetch_settings_reply_json(const FetchSettingsReply& reply);
// Its compact JSON text.
std::string encode_fetch_settings_reply(const FetchSettingsReply& reply);

// {args}: the fetch zone's whole state; rejects with the save's refusal text.
commands::Outcome v2_save_draft_fastfetch(const commands::Args& args);

}  // namespace zarnwick::workbench::draft
