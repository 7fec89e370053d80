#pragma once
// The logo alignment check: fastfetch runs twice with the configuration the draft would
// generate, with and without the logo; from the measured rows it suggests the logo's top
// offset that centres it beside the information block. Only a temporary folder is written,
// and it is removed again.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "foundation/ansi.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"

namespace zarnwick::services::logo_preview {

inline constexpr std::uint64_t kMaxSuggestedTop = 16;
inline constexpr std::size_t kMeasuredLines = 80;
inline constexpr std::size_t kMeasuredRuns = 8000;

struct LogoAlignmentReport {
  bool fastfetch_installed = false;
  std::uint64_t estimated_info_lines = 0;
  std::uint64_t real_info_lines = 0;
  std::uint64_t real_info_width = 0;
  std::optional<std::uint64_t> logo_height;
  std::optional<std::uint64_t> logo_width;
  design::sysinfo::LogoPadding padding;
  std::uint64_t real_total_lines = 0;
  std::uint64_t real_total_width = 0;
  std::optional<std::uint64_t> suggested_top;
  bool centred = false;
  std::optional<std::string> error;
  bool operator==(const LogoAlignmentReport&) const = default;
};

// A report that did not measure: only the two given members set.
LogoAlignmentReport alignment_report_with_message(bool installed, std::string message);

// fastfetch's terminal output for the request's configuration (merged into the current text),
// as styled lines.
lib::Result<std::vector<foundation::AnsiLine>> run_draft_fastfetch(const adapters::fastfetch::FastfetchContext& context,
                                                                   const adapters::SysinfoApplyRequest& request,
                                                                   const std::optional<std::string>& current_text);

struct MeasuredOutput {
  std::uint64_t rows = 0;
  std::uint64_t columns = 0;
  bool operator==(const MeasuredOutput&) const = default;
};
// Rows up to the last line that is not blank; columns of the widest line without its trailing
// white space.
MeasuredOutput measure_fetch_output(const std::vector<foundation::AnsiLine>& lines);
// The most characters in one line; nothing for no lines.
std::optional<std::uint64_t> logo_lines_width(const std::vector<std::string>& lines);

// The whole check on the current draft; the error is the draft loader's message.
std::expected<LogoAlignmentReport, std::string> check_logo_alignment();

commands::Json serialize_logo_alignment_report(const LogoAlignmentReport& report);

commands::Outcome v2_check_logo_alignment(const commands::Args& args);

}  // namespace zarnwick::services::logo_preview
