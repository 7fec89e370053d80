/*
 * Measures how the draft's logo sits beside fastfetch's information block. The command handler
 * calls check_logo_alignment, which turns the draft into a fastfetch request, validates it, runs
 * it as it is and again with the logo taken out, and counts the rows and columns of both outputs.
 * The run without the logo gives the height of the information block, from which the logo's top
 * offset is worked out. Once the draft is loaded, a step that cannot go on ends in a report with
 * its message in `error`, so the command itself still succeeds.
 */
#include "services/logo_preview/alignment.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/fastfetch/adapter.hpp"
#include "adapters/fastfetch/generate_config.hpp"
#include "adapters/fastfetch/logos.hpp"
#include "adapters/fastfetch/test_run.hpp"
#include "apply/requests.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/unicode.hpp"
#include "logo_gen/text_logo.hpp"
#include "system/scan.hpp"
#include "workbench/draft/edit.hpp"

namespace zarnwick::services::logo_preview {
namespace fastfetch = adapters::fastfetch;
namespace sysinfo = design::sysinfo;
using lib::AppError;
using lib::lang_text;

namespace {

// An unset member means the size is not known, which differs from a known size of 0.
struct LogoSize {
  std::optional<std::uint64_t> height;
  std::optional<std::uint64_t> width;
};

// For a built-in logo only the height is looked up, so its width stays unset. A custom logo is
// measured from its own lines, and one without lines gets 0 for both. Other kinds of logo yield
// neither, which makes the caller skip the offset suggestion.
LogoSize logo_size(const fastfetch::FastfetchRunner& runner, const sysinfo::FetchLogo& logo) {
  if (const auto* builtin = std::get_if<sysinfo::FetchLogoBuiltin>(&logo)) {
    const auto height = fastfetch::builtin_logo_height(runner, builtin->name);
    return {height ? std::optional<std::uint64_t>(*height) : std::nullopt, std::nullopt};
  }
  if (const auto* custom = std::get_if<sysinfo::FetchLogoCustom>(&logo))
    return {custom->lines.size(), logo_lines_width(custom->lines).value_or(0)};
  return {};
}

// Joins the runs and drops their styling, so colours do not count towards a line's width.
std::string line_text(const foundation::AnsiLine& line) {
  std::string text;
  for (const auto& run : line) text += run.text;
  return text;
}

}  // namespace

LogoAlignmentReport alignment_report_with_message(bool installed, std::string message) {
  LogoAlignmentReport report;
  report.fastfetch_installed = installed;
  report.error = std::move(message);
  return report;
}

lib::Result<std::vector<foundation::AnsiLine>> run_draft_fastfetch(const fastfetch::FastfetchContext& context,
                                                                   const adapters::SysinfoApplyRequest& request,
                                                                   const std::optional<std::string>& current_text) {
  // The context can exist without a usable config path; its stored error is passed on unchanged.
  if (!context.config_path) return std::unexpected(context.config_path.error());
  auto outputs = fastfetch::generate_fetch_outputs(*context.config_path, request, current_text);
  if (!outputs) return std::unexpected(outputs.error());
  // The outer result has already been checked for failure; an empty value inside it means that
  // there was no layout to generate from.
  if (!*outputs)
    return std::unexpected(AppError::invalid_input(
        lang_text("das Design hat keinen Fastfetch-Aufbau", "the design has no Fastfetch layout")));
  // The output is captured and not shown on a terminal, so `--pipe false` tells fastfetch to keep
  // its terminal formatting, which the parser below turns into styled lines.
  auto run = fastfetch::run_sanitized_fetch_config(context.runner(), (*outputs)->config_text,
                                                   "zarnwick-logo-alignment", {"--pipe", "false"});
  if (!run) return std::unexpected(run.error());
  // A run that took place can still have ended in failure. Its output must not be measured, so an
  // excerpt of its error text is returned instead.
  if (!run->success)
    return std::unexpected(AppError::internal("fastfetch failed: " + fastfetch::fetch_error_excerpt(run->stderr_text)));
  return foundation::parse_ansi_runs(run->stdout_text, kMeasuredLines, kMeasuredRuns);
}

// Blank lines between others count as rows, those at the end do not. For "ab", "", "cde  ", "" the
// third line is the last to set rows, giving 3 rows, and its trimmed text gives 3 columns. Leading
// spaces stay part of the width.
MeasuredOutput measure_fetch_output(const std::vector<foundation::AnsiLine>& lines) {
  MeasuredOutput measured;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = line_text(lines[i]);
    const std::string_view shown = lib::trim_unicode_end(text);
    if (shown.empty()) continue;
    measured.rows = i + 1;
    measured.columns = std::max<std::uint64_t>(measured.columns, design::validation::char_count(shown));
  }
  return measured;
}

// Trailing spaces count here, unlike in measure_fetch_output. A list holding only empty strings
// gives 0, not nothing.
std::optional<std::uint64_t> logo_lines_width(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  std::uint64_t widest = 0;
  for (const auto& line : lines) widest = std::max<std::uint64_t>(widest, design::validation::char_count(line));
  return widest;
}

std::expected<LogoAlignmentReport, std::string> check_logo_alignment() {
  // This is the one step whose failure is returned as an error and not as a report.
  auto draft = workbench::draft::load_draft_or_default();
  if (!draft) return std::unexpected(std::move(draft.error()));
  const system::SystemInfo snapshot = system::scan_system();
  const auto caps = adapters::capabilities::terminal_capabilities(snapshot, {});
  const fastfetch::FastfetchContext context = fastfetch::fastfetch_context();
  if (!context.executable) return alignment_report_with_message(false, "fastfetch (not installed)");
  if (draft->global.logo.mode == design::logo::LogoMode::Off)
    return alignment_report_with_message(
        true, lang_text("das Design hat kein eigenes Logo", "the design has no logo of its own"));

  adapters::SysinfoApplyRequest request = apply::render_fastfetch_section(*draft, caps).request;
  if (!request.layout)
    return alignment_report_with_message(
        true, lang_text("das Logo gibt es auf diesem System nicht", "the logo is not available on this system"));
  // Validation comes before both runs, so a request with errors never reaches fastfetch; the
  // issues found become the report's message.
  const auto issues = fastfetch::FastfetchAdapter(context).sysinfo_validate(request);
  if (design::validation::has_errors(issues))
    return alignment_report_with_message(true, design::validation::errors_debug_list(issues));
  // Read once and handed to both runs, so that their outputs differ by the logo alone.
  auto current = fastfetch::read_fetch_config(context);
  if (!current) return alignment_report_with_message(true, lib::describe_app_error(current.error()));

  auto with_logo = run_draft_fastfetch(context, request, *current);
  if (!with_logo) return alignment_report_with_message(true, lib::describe_app_error(with_logo.error()));
  // Padding and position go together with the logo, so that nothing of its placement can add rows
  // or columns to the bare information block.
  adapters::SysinfoApplyRequest bare = request;
  bare.layout->logo = sysinfo::FetchLogoNone{};
  bare.layout->logo_padding.reset();
  bare.layout->logo_position.reset();
  auto without_logo = run_draft_fastfetch(context, bare, *current);
  if (!without_logo) return alignment_report_with_message(true, lib::describe_app_error(without_logo.error()));

  const sysinfo::FetchLayout& layout = *request.layout;
  LogoAlignmentReport report;
  report.fastfetch_installed = true;
  const MeasuredOutput total = measure_fetch_output(*with_logo);
  const MeasuredOutput info = measure_fetch_output(*without_logo);
  report.real_total_lines = total.rows;
  report.real_total_width = total.columns;
  report.real_info_lines = info.rows;
  report.real_info_width = info.columns;
  const LogoSize size = logo_size(context.runner(), layout.logo);
  report.logo_height = size.height;
  report.logo_width = size.width;
  report.padding = layout.logo_padding.value_or(sysinfo::LogoPadding{});
  if (size.height) {
    // The numbers are unsigned, so a logo as tall as the block or taller must give 0 here and not
    // wrap round to a huge value.
    const std::uint64_t room = info.rows > *size.height ? info.rows - *size.height : 0;
    // Half of the spare rows go above the logo, rounded down and capped at 16. With 24 information
    // rows and a logo of 14, room is 10 and the suggestion 5; with 60 rows and a logo of 10, half
    // would be 25 and the cap gives 16.
    report.suggested_top = std::min(kMaxSuggestedTop, room / 2);
    const std::uint64_t top = report.padding.top;
    // Subtracts the smaller from the larger, again to avoid unsigned wrap-round. One row of
    // difference still counts as centred: for a suggestion of 5, a top padding of 4, 5 or 6 passes
    // and 3 does not.
    report.centred = (top > *report.suggested_top ? top - *report.suggested_top : *report.suggested_top - top) < 2;
  } else {
    report.centred = true;  // nothing of known height to move
  }
  // Counted from the layout's items, not from the output, so it can be compared with the measured
  // real_info_lines.
  report.estimated_info_lines = logo_gen::count_fetch_info_lines(layout.items);
  return report;
}

// Unset values are written as null and not left out, so the object has the same keys for a
// measured report and for one that only carries a message.
commands::Json serialize_logo_alignment_report(const LogoAlignmentReport& r) {
  using commands::Json;
  auto optional = [](const std::optional<std::uint64_t>& v) { return v ? Json(*v) : Json(nullptr); };
  Json out = Json::object();
  out["fastfetch_installed"] = r.fastfetch_installed;
  out["estimated_info_lines"] = r.estimated_info_lines;
  out["real_info_lines"] = r.real_info_lines;
  out["real_info_width"] = r.real_info_width;
  out["logo_height"] = optional(r.logo_height);
  out["logo_width"] = optional(r.logo_width);
  out["padding"] = sysinfo::to_json(r.padding);
  out["real_total_lines"] = r.real_total_lines;
  out["real_total_width"] = r.real_total_width;
  out["suggested_top"] = optional(r.suggested_top);
  out["centred"] = r.centred;
  out["error"] = r.error ? Json(*r.error) : Json(nullptr);
  return out;
}

commands::Outcome v2_check_logo_alignment(const commands::Args&) {
  auto report = check_logo_alignment();
  if (!report) return commands::fail_message(std::move(report.error()));
  return commands::ok(serialize_logo_alignment_report(*report));
}

}  // namespace zarnwick::services::logo_preview
