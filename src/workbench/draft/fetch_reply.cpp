/*
 * Connects the command to the save: the arguments are decoded, handed to save_draft_fastfetch, and
 * its reply is turned into JSON. The command and the text encoder share one conversion, so both
 * produce the same document.
 */
#include "workbench/draft/fetch_reply.hpp"

#include "design/model/record_json.hpp"

namespace zarnwick::workbench::draft {
using commands::Args;
using commands::fail;
using commands::fail_message;
using commands::Json;
using commands::ok;
using commands::Outcome;

Json fetch_settings_reply_json(const FetchSettingsReply& r) {
  using design::model::optional_to_json;
  Json out = Json::object();
  out["show_logo"] = r.show_logo;
  out["logo_style"] = r.logo_style;
  out["logo_text"] = optional_to_json(r.logo_text);
  out["logo_color"] = optional_to_json(r.logo_color);
  out["show_sysinfo"] = r.show_sysinfo;
  out["sysinfo_style"] = r.sysinfo_style;
  out["sysinfo_modules"] = Json(r.sysinfo_modules);
  out["sysinfo_color"] = optional_to_json(r.sysinfo_color);
  out["run_at_start"] = r.run_at_start;
  return out;
}

std::string encode_fetch_settings_reply(const FetchSettingsReply& reply) {
  return platform::json::write_compact(fetch_settings_reply_json(reply));
}

Outcome v2_save_draft_fastfetch(const Args& args) {
  // Decoding errors and refusals from the save take different routes: the first become an
  // application error, the second are passed on as the plain message. The zone is moved on because
  // the save changes its own copy.
  auto zone = deserialize_save_fastfetch_args(args.structured("args"));
  if (!zone) return fail(platform::json::to_app_error(std::move(zone.error())));
  auto reply = save_draft_fastfetch(std::move(*zone));
  if (!reply) return fail_message(std::move(reply.error()));
  return ok(fetch_settings_reply_json(*reply));
}

}  // namespace zarnwick::workbench::draft
