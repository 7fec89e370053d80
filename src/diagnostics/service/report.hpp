#pragma once
// The diagnostics report in its two written forms and the page command that stores it in the
// download folder under a name that is still free.
#include <string>
#include <string_view>

#include "diagnostics/service/checks.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "platform/json/json.hpp"

namespace zarnwick::diagnostics::service {

struct RenderedReport {
  std::string text;
  std::string extension;  // "json" or "md"
};

platform::json::Json diagnostic_report_to_json(const DiagnosticReport& report);
// Pretty JSON, two-space indentation, no final line feed.
std::string diagnostic_report_json_text(const DiagnosticReport& report);
// Markdown in the message language of this moment.
std::string diagnostic_report_markdown(const DiagnosticReport& report);

// The format lower-cased and trimmed: "json", or "markdown" / "md"; anything else InvalidInput.
// Every text of the report goes through the personal-data redaction first, in both forms.
lib::Result<RenderedReport> render_report(const DiagnosticReport& report, std::string_view format);
// Runs every check first (also for a format it then refuses), then render_report.
lib::Result<RenderedReport> render_diagnostic_report(std::string_view format);

// The report as "zarnwick-pruefbericht.<ext>" (numbered when taken) in the download folder.
lib::Result<std::string> export_diagnostics_to_file(std::string_view format);
commands::Outcome export_diagnostics_to_file_cmd(const commands::Args& args);

}  // namespace zarnwick::diagnostics::service
