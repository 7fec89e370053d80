#pragma once
// The timeline: states of the draft kept as reserved "tl-<ms>" designs in the designs folder,
// listed with a flat summary each and loaded back as the current draft.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/handler.hpp"
#include "workbench/live/summary.hpp"

namespace zarnwick::library::timeline {

struct TimelineSnapshotSummary {
  std::string id;
  std::string name;
  std::string time;
  workbench::live::DesignSummary summary;
  bool operator==(const TimelineSnapshotSummary&) const = default;
};

// "tl-<ms>", else the first of "tl-<ms>-2", "-3", ... that is not among `taken`.
std::string unique_timeline_id(std::uint64_t millis, const std::vector<std::string>& taken);

TimelineSnapshotSummary build_timeline_summary(std::string id, std::string name, std::string time,
                                               workbench::live::DesignSummary summary);
// The 42 members; without `time` (41) for the load reply.
platform::json::Json timeline_summary_to_json(const TimelineSnapshotSummary& summary, bool with_time = true);

commands::Outcome v2_save_timeline_snapshot(const commands::Args& args);
commands::Outcome v2_list_timeline_snapshots(const commands::Args& args);
commands::Outcome v2_load_timeline_snapshot(const commands::Args& args);

}  // namespace zarnwick::library::timeline
