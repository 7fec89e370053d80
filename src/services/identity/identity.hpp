#pragma once
// The machine's own values for the live preview: user, host, system, hardware, disks and the
// values fastfetch prints. Every text passes filter_identity_value, which hides addresses,
// serial numbers and UUIDs. The probe only reads: no file is written, nothing is logged.
#include <atomic>
#include <expected>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/system_info.hpp"

namespace zarnwick::services::identity {

struct IdentityDisk {
  std::string mountpoint;
  std::string label;
  std::string usage;
  std::uint8_t pct = 0;
  bool operator==(const IdentityDisk&) const = default;
};

struct FetchRow {
  std::string name;
  std::string value;
  bool operator==(const FetchRow&) const = default;
};

struct PreviewIdentity {
  std::optional<std::string> user, host, os_pretty, kernel, shell, terminal, de_wm, cpu, gpu, memory, disk;
  std::vector<IdentityDisk> disks;
  std::optional<std::string> uptime, packages;
  // std::map keeps the keys in byte order, the order of the reply.
  std::map<std::string, std::string> fastfetch_values;
  std::map<std::string, std::vector<FetchRow>> fastfetch_rows;
  bool operator==(const PreviewIdentity&) const = default;
};

struct IdentityProbeInput {
  std::filesystem::path root = "/";  // every machine file is read below it
  std::optional<std::filesystem::path> home;
  std::optional<std::string> user;
};

// The cleaned text (no control characters, trimmed, at most 120 characters), or none when
// nothing is left or a word looks like an IP or hardware address, a UUID or a serial number.
std::optional<std::string> filter_identity_value(std::string_view text);

// Never fails: a value that cannot be found is absent. The fastfetch maps stay empty.
PreviewIdentity collect_system_identity(const IdentityProbeInput& input, const system::SystemInfo& info);

struct DiskUsage {
  std::string text;  // "117.74 GiB / 931.51 GiB (13%)"
  std::uint8_t pct = 0;
};
std::optional<DiskUsage> disk_usage(const std::filesystem::path& folder);

// The whole file root/relative as UTF-8 text (a leading "/" of `relative` is dropped); none
// on any failure. Read to its end: the files below /proc report the size 0.
std::optional<std::string> read_root_file(const std::filesystem::path& root, std::string_view relative);

// Pieces of the probe with rules of their own.
std::string unescape_mount_field(std::string_view field);
std::optional<std::uint64_t> meminfo_kib(std::string_view meminfo, std::string_view key);
std::string format_gib(std::uint64_t kib);
std::string desktop_display_name(const system::DesktopEnvironment& de);
std::string compositor_display_name(const system::CompositorKind& kind);
// "Drive {}" / "Laufwerk {}" by the language of the moment.
std::string fallback_drive_name(std::size_t number);

// ---- the page command -------------------------------------------------------------------

// The 48 fastfetch modules in the order they are claimed.
const std::vector<std::string_view>& preview_fetch_modules();
inline constexpr std::size_t kFetchWorkers = 8;

using FetchOutputs = std::vector<std::pair<std::string, std::string>>;  // module, output text
// One worker: claims module indexes from `next` until the table is used up.
FetchOutputs run_fetch_modules(const std::string& fastfetch, std::atomic<std::size_t>& next);
std::vector<FetchRow> parse_fetch_rows(std::string_view output);
std::optional<std::string> fetch_line_value(std::string_view line);
// `workers` threads running run_fetch_modules over one shared counter, joined in start order;
// a worker that failed is missing. Fails when a thread cannot be started or joined.
std::expected<std::vector<FetchOutputs>, std::string> run_fetch_workers(const std::string& fastfetch,
                                                                        std::size_t workers);
// Puts the workers' outputs into the two fastfetch maps.
void add_fetch_outputs(PreviewIdentity& identity, const FetchOutputs& outputs);

// The whole work of the page command: the probe of this machine plus fastfetch's values on
// `workers` threads. Fails only when a worker thread cannot be started or joined, with
// "System values could not be read: {}" in the language of that moment.
std::expected<PreviewIdentity, std::string> probe_preview_identity(std::size_t workers = kFetchWorkers);
// "System values could not be read: {detail}" / "Systemwerte konnten nicht gelesen werden: {detail}".
std::string system_values_failure(std::string_view detail);

namespace testing {
// The n-th worker start (from 1) of the next probes fails as if the system refused a thread;
// 0 turns it off.
void fail_worker_start(std::size_t n);
}  // namespace testing

}  // namespace zarnwick::services::identity
