#pragma once
// My designs: the user's own library of saved designs in the designs folder. Listing, saving
// the draft under a new name, overwriting, renaming, loading into a terminal's draft and
// deleting. Nothing here touches a terminal's real configuration.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "commands/handler.hpp"
#include "platform/json/json.hpp"
#include "workbench/live/summary.hpp"
#include "terminal_view/live_draft_view.hpp"

namespace zarnwick::library::gallery {

using design::document::DesignModel;

inline constexpr std::string_view kLogTarget = "zarnwick_lib::library::gallery";
inline constexpr std::size_t kMaxDesignNameChars = 80;

// One saved design as the page lists it.
struct MyDesignSummary {
  std::string id;    // the design's own id member, not the file stem
  std::string name;
  std::optional<std::string> terminal_id;  // of the first terminal assignment
  std::optional<std::string> bg_hex;
  std::optional<std::string> fg_hex;
  std::optional<std::string> font_family;
  std::optional<std::vector<std::string>> segments;
  std::optional<std::string> accent_hex;
  workbench::live::TextMap seg_colors;
  std::optional<bool> show_logo;
  std::optional<std::string> logo_style;
  std::optional<std::string> logo_text;
  std::optional<std::string> logo_color;
  std::optional<bool> show_sysinfo;
  std::optional<std::string> sysinfo_style;
  std::optional<std::vector<std::string>> sysinfo_modules;
  std::optional<std::string> sysinfo_color;
  std::optional<float> opacity;
  std::optional<bool> blur;
  std::optional<bool> cursor_blink;
  std::optional<bool> cursor_trail;
  bool operator==(const MyDesignSummary&) const = default;
};

MyDesignSummary my_design_summary_from_design(const DesignModel& design);
// The 21 members in their fixed order; a number that is not finite is null.
platform::json::Json my_design_summary_to_json(const MyDesignSummary& summary);

// The arguments of a save or an update, as the page sent them.
struct DraftSaveArgs {
  std::string name;
  std::string bg_hex;
  std::string fg_hex;
  std::optional<std::string> font_family;
  std::optional<float> font_size;
  std::optional<std::string> cursor_style;
  std::optional<std::vector<std::string>> segments;
};

// The trimmed name when it has 1 to 80 characters and no control character; else the
// bilingual "Invalid name for the draft".
std::expected<std::string, std::string> check_design_name(std::string_view name);

using Clock = std::function<std::chrono::system_clock::time_point()>;

// Every readable, unreserved design in id order, as the text of the array of summaries the page
// is sent (my_design_summary_to_json's form, written compact); a damaged one is logged and
// skipped.
std::expected<std::string, std::string> list_my_designs();
// Saves the current draft under a new id "my-<ms>" (with "-2", "-3", ... when taken).
std::expected<MyDesignSummary, std::string> save_my_design_body(const DraftSaveArgs& args, const Clock& clock);
// Replaces the saved design `id` with the current draft and the arguments.
std::expected<MyDesignSummary, std::string> update_my_design_body(std::string_view id, const DraftSaveArgs& args);
// Only the name of the stored design changes; it is not validated.
std::expected<MyDesignSummary, std::string> rename_my_design(std::string_view id, std::string_view new_name);
std::expected<terminal_view::DesignLoadReply, std::string> load_my_design_into_draft(std::string_view id,
                                                                           std::string_view terminal_id);
// True when a file was removed, false when there was none.
std::expected<bool, std::string> delete_my_design(std::string_view id);

commands::Outcome v2_list_my_designs(const commands::Args& args);
commands::Outcome v2_save_my_design(const commands::Args& args);
commands::Outcome v2_update_my_design(const commands::Args& args);
commands::Outcome v2_rename_my_design(const commands::Args& args);
commands::Outcome v2_load_my_design(const commands::Args& args);
commands::Outcome v2_delete_my_design(const commands::Args& args);
// A design exchange file stored as a new design of its own; replies with its summary.
commands::Outcome v2_import_mirv(const commands::Args& args);

}  // namespace zarnwick::library::gallery
