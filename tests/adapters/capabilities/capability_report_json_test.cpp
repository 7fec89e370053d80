/*
 * Compares the JSON written for a capability report with the full expected text, including member
 * order, null reasons and escaping, and then checks the variant that writes the report as a field
 * of a larger object.
 */
#include "adapters/capabilities/capability_report_json.hpp"

#include <gtest/gtest.h>

namespace zarnwick::adapters::capabilities {
namespace {

using adapters::capabilities::CapabilityStatus;
using adapters::capabilities::TerminalCapabilityReport;

TEST(CapabilityReportJson, MembersInOrderAndAbsentReasonAsNull) {
  TerminalCapabilityReport report;
  report.terminal_id = "foot";
  // Goes through the member pointers of report_members() to fill each status. The two overrides
  // below have to follow this loop, or it would overwrite them.
  for (const auto& m : adapters::capabilities::report_members()) report.*(m.field) = {"supported", std::nullopt};
  report.blur_support = {"unsupported", "Foot does not support background blur."};
  report.font_letter_spacing = {"partial", "quote \" and \x01"};
  std::string out;
  serialize_terminal_capabilities(report, out);
  const std::string s = R"({"status":"supported","reason":null})";
  EXPECT_EQ(out, R"({"terminal_id":"foot","font_custom":)" + s + R"(,"cursor_shape":)" + s + R"(,"cursor_blink":)" + s +
                     R"(,"cursor_trail":)" + s + R"(,"prompt_starship":)" + s + R"(,"fastfetch_support":)" + s +
                     R"(,"opacity_support":)" + s +
                     R"(,"blur_support":{"status":"unsupported","reason":"Foot does not support background blur."})" +
                     R"(,"cursor_color":)" + s + R"(,"custom_palette":)" + s + R"(,"padding":)" + s +
                     R"(,"logo_image":)" + s + R"(,"background_image":)" + s + R"(,"background_image_position":)" + s +
                     R"(,"background_image_scaling":)" + s + R"(,"background_image_flip":)" + s +
                     R"(,"hide_decorations":)" + s + R"(,"font_line_height":)" + s +
                     R"(,"font_letter_spacing":{"status":"partial","reason":"quote \" and \u0001"}})");
  // The caller supplies the opening brace, and the field is appended after it.
  std::string field = "{";
  serialize_capabilities_field(report, field);
  EXPECT_TRUE(field.starts_with(R"({"capabilities":{"terminal_id":"foot",)")) << field;
}

}  // namespace
}  // namespace zarnwick::adapters::capabilities
