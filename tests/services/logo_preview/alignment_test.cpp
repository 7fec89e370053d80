// The logo alignment check against the fastfetch stand-in: the two runs, the measurements, the
// suggestion, every report with an error, and the temporary folder left empty on every path.
#include "services/logo_preview/alignment.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/fastfetch/generate_config.hpp"
#include "apply/requests.hpp"
#include "design/document/document.hpp"
#include "foundation/output_lines.hpp"
#include "lib/lang_guard.hpp"
#include "platform/json/json.hpp"
#include "system/scan.hpp"
#include "services/logo_preview/logo_support.hpp"

namespace zarnwick::services::logo_preview {

// GoogleTest finds this through the namespace of the report type, so it has to stay outside the
// unnamed namespace. A failed comparison then shows the report as JSON instead of raw bytes.
void PrintTo(const LogoAlignmentReport& r, std::ostream* os) {
  *os << platform::json::write_compact(serialize_logo_alignment_report(r));
}

namespace {

using design::document::DesignModel;
using commands::Json;
namespace fs = std::filesystem;
using design::logo::LogoMode;
using zarnwick::test::LanguageScope;
namespace sysinfo = design::sysinfo;

// Each of these counts as one row, which lets items_for_rows equate modules with rows; the list is
// reused from the start when more are needed.
const std::vector<std::string> kModules = {"os", "host", "kernel", "uptime", "packages", "shell", "terminal",
                                           "cpu", "gpu", "memory", "disk", "locale", "de", "wm"};

// `rows` information rows: single-row modules, and "colors" (two rows) for the rest.
std::vector<sysinfo::FetchItem> items_for_rows(std::size_t rows, std::size_t colors = 0) {
  std::vector<sysinfo::FetchItem> items;
  for (std::size_t i = 0; i < colors; ++i) items.push_back(sysinfo::new_fetch_item("colors"));
  // Each "colors" entry takes up two of the wanted rows: 60 rows with 30 of them leave no
  // single-row module. That gives 60 rows from 30 entries, below the layout's limit of 48.
  for (std::size_t i = 0; i + 2 * colors < rows; ++i) items.push_back(sysinfo::new_fetch_item(kModules[i % kModules.size()]));
  return items;
}

DesignModel draft_with(std::vector<sysinfo::FetchItem> items, LogoMode mode) {
  DesignModel d = design::document::new_empty_design("d", "D");
  sysinfo::FetchLayout layout;
  layout.items = std::move(items);
  d.global.fastfetch.layout = layout;
  d.global.logo.mode = mode;
  return d;
}

DesignModel custom_logo_draft(std::size_t logo_rows, std::size_t info_rows, std::optional<std::uint8_t> top) {
  DesignModel d = draft_with(items_for_rows(info_rows), LogoMode::Custom);
  // Row i has i + 1 signs, so the widest row is as wide as the logo is high: 6 rows give a width
  // of 6.
  for (std::size_t i = 0; i < logo_rows; ++i) d.global.logo.custom_art.push_back(std::string(i + 1, '#'));
  // With a value the logo counts as aligned by hand, with 1 column to the left and 3 to the right.
  // Without one the generator chooses the padding.
  if (top) {
    d.global.logo.manual_align = true;
    d.global.logo.padding = sysinfo::LogoPadding{1, 3, *top};
  }
  return d;
}

class LogoAlignment : public test::LogoCommandTest {
 protected:
  // Every check made through this helper also proves that the temporary folder was emptied,
  // whether the report holds measurements or an error.
  LogoAlignmentReport check() {
    auto report = check_logo_alignment();
    EXPECT_TRUE(report) << report.error();
    EXPECT_TRUE(tmp_is_empty()) << "the temporary folder is removed";
    return report ? *report : LogoAlignmentReport{};
  }
  LogoAlignmentReport check(const DesignModel& d) {
    store(d);
    return check();
  }
  // Runs of the draft's configuration (the scan may ask fastfetch for its version).
  std::size_t measuring_runs() const {
    const std::string log = home_.read_fake_log();
    std::size_t n = 0;
    for (auto pos = log.find("config.jsonc --pipe false"); pos != std::string::npos; pos = log.find("config.jsonc --pipe false", pos + 1)) ++n;
    return n;
  }
  static LogoAlignmentReport failed(bool installed, std::string message) {
    return alignment_report_with_message(installed, std::move(message));
  }
  LanguageScope english_{true};
};

TEST_F(LogoAlignment, FastfetchMissingRunsNothing) {
  // The stored draft is a valid one, so the missing program is the sole reason for the error.
  store(custom_logo_draft(6, 20, std::nullopt));
  without_fastfetch();
  EXPECT_EQ(check(), failed(false, "fastfetch (not installed)"));
  EXPECT_EQ(fastfetch_runs(), 0u);
  EXPECT_EQ(measuring_runs(), 0u);
  // Compares the whole text, which fixes the names and order of the keys and that unknown values
  // are written as null instead of being left out.
  EXPECT_EQ(platform::json::write_compact(run("v2_check_logo_alignment", Json::object())),
            R"({"fastfetch_installed":false,"estimated_info_lines":0,"real_info_lines":0,"real_info_width":0,)"
            R"("logo_height":null,"logo_width":null,"padding":{"left":0,"right":0,"top":0},"real_total_lines":0,)"
            R"j("real_total_width":0,"suggested_top":null,"centred":false,"error":"fastfetch (not installed)"})j");
}

TEST_F(LogoAlignment, ModeOffInBothLanguages) {
  store(draft_with(items_for_rows(5), LogoMode::Off));
  EXPECT_EQ(check(), failed(true, "the design has no logo of its own"));
  LanguageScope german(false);
  EXPECT_EQ(check(), failed(true, "das Design hat kein eigenes Logo"));
  EXPECT_EQ(run("v2_check_logo_alignment", Json::object())["error"], "das Design hat kein eigenes Logo");
}

TEST_F(LogoAlignment, BuiltinLogoTallerThanTheBlock) {
  logo_list({{"Tall"}});
  builtin_logo("tall", std::vector<std::string>(19, "|||||"));
  for (std::uint8_t top : {0, 1, 2}) {
    DesignModel d = draft_with(items_for_rows(17), LogoMode::Distro);
    d.global.logo.distro = "Tall";
    d.global.logo.manual_align = true;
    d.global.logo.padding = sysinfo::LogoPadding{0, 2, top};
    const LogoAlignmentReport r = check(d);
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.real_info_lines, 17u);
    EXPECT_EQ(r.estimated_info_lines, 17u);
    EXPECT_EQ(r.logo_height, 19u);
    EXPECT_EQ(r.logo_width, std::nullopt) << "a built-in logo's width is not known";
    // The logo is taller than the 17 information rows, so it decides the total together with its
    // top padding: 19 + 2 gives 21.
    EXPECT_EQ(r.real_total_lines, 19u + top);
    // Half the difference of 17 and 19 would be negative, so the suggestion stops at 0.
    EXPECT_EQ(r.suggested_top, 0u);
    // One row away from the suggestion still counts as centred, so 0 and 1 pass and 2 does not.
    EXPECT_EQ(r.centred, top < 2) << int(top);
    EXPECT_EQ(r.padding, (sysinfo::LogoPadding{0, 2, top}));
  }
}

TEST_F(LogoAlignment, CustomLogoSuggestionAndCentring) {
  for (std::uint8_t top = 5; top <= 9; ++top) {
    const LogoAlignmentReport r = check(custom_logo_draft(6, 20, top));
    // Half of the free rows: (20 - 6) / 2 = 7. It doesn't depend on the padding the draft has now.
    EXPECT_EQ(r.suggested_top, 7u);
    EXPECT_EQ(r.centred, top >= 6 && top <= 8) << int(top);
    EXPECT_EQ(r.logo_height, 6u);
    EXPECT_EQ(r.logo_width, 6u);
    EXPECT_EQ(r.real_info_lines, 20u);
    EXPECT_EQ(r.padding, (sysinfo::LogoPadding{1, 3, top}));
  }
  // Measured from the real output: the widest row of the run without logo, and of the one with.
  const LogoAlignmentReport r = check(custom_logo_draft(6, 20, 7));
  // The widest row is the stand-in's 44-column disk line: behind its 4 columns of default
  // offset without logo, behind 1 + 6 + 3 columns with it.
  EXPECT_EQ(r.real_info_width, 48u);
  // 1 + 6 + 3 columns in front of the 44-column row give 54.
  EXPECT_EQ(r.real_total_width, 54u);
  // The logo ends at row 7 + 6 = 13, above the end of the 20 information rows, so the block
  // decides the total here.
  EXPECT_EQ(r.real_total_lines, 20u);
  EXPECT_EQ(platform::json::write_compact(run("v2_check_logo_alignment", Json::object())),
            R"({"fastfetch_installed":true,"estimated_info_lines":20,"real_info_lines":20,"real_info_width":48,)"
            R"("logo_height":6,"logo_width":6,"padding":{"left":1,"right":3,"top":7},"real_total_lines":20,)"
            R"("real_total_width":54,"suggested_top":7,"centred":true,"error":null})");
  EXPECT_TRUE(tmp_is_empty());
}

TEST_F(LogoAlignment, SuggestionIsCappedAndColoursCountTwice) {
  const LogoAlignmentReport r = check(draft_with(items_for_rows(60, 30), LogoMode::Custom));
  // No custom art: the layout keeps fastfetch's own logo, whose height is not known.
  EXPECT_EQ(r.suggested_top, std::nullopt);
  DesignModel d = draft_with(items_for_rows(60, 30), LogoMode::Custom);
  d.global.logo.custom_art = {"ab", "cd"};
  const LogoAlignmentReport capped = check(d);
  EXPECT_EQ(capped.estimated_info_lines, 60u);
  EXPECT_EQ(capped.real_info_lines, 60u);
  // Half of the free rows would be (60 - 2) / 2 = 29, which is cut to the limit of 16.
  EXPECT_EQ(capped.suggested_top, 16u);
  // Not aligned by hand: the generator already centred the logo, with its own cap.
  EXPECT_EQ(capped.centred, capped.padding.top >= 15 && capped.padding.top <= 17) << int(capped.padding.top);
}

TEST_F(LogoAlignment, ImageLogoHasNoHeightButIsMeasured) {
  DesignModel d = draft_with(items_for_rows(12), LogoMode::Custom);
  // The picture file is not created: the run leaves the logo out, so the check does not depend on
  // it.
  d.global.fastfetch.layout->logo = sysinfo::FetchLogoImage{(home_.home() / "logo.png").string(), 28, "kitty"};
  const LogoAlignmentReport r = check(d);
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.logo_height, std::nullopt);
  EXPECT_EQ(r.logo_width, std::nullopt);
  EXPECT_EQ(r.suggested_top, std::nullopt);
  // Without a known height there is no suggestion to miss, so the report counts as centred.
  EXPECT_TRUE(r.centred);
  EXPECT_EQ(r.real_info_lines, 12u);
  // The test run leaves the picture out; the rows are counted all the same.
  EXPECT_EQ(r.real_total_lines, 12u);
  // The same 4 + 44 columns as a run without a logo.
  EXPECT_EQ(r.real_total_width, 48u);
}

TEST_F(LogoAlignment, TrailingBlankLinesDoNotCount) {
  home_.set_env("FAKE_FASTFETCH_MODE", "trailing");
  const LogoAlignmentReport r = check(custom_logo_draft(6, 20, 7));
  EXPECT_EQ(r.real_info_lines, 20u);
  EXPECT_EQ(r.real_total_lines, 20u);
  EXPECT_EQ(r.suggested_top, 7u);
}

TEST_F(LogoAlignment, LayoutErrorsAreListed) {
  // One entry more than the allowed 48. The error comes back in the report, and the count below
  // shows that nothing was run for it.
  store(draft_with(items_for_rows(49), LogoMode::Custom));
  EXPECT_EQ(check().error, R"([ValidationIssue { field: Some("fastfetch.layout.items"), message: "at most 48 entries", )"
                           R"(severity: Error, code: None }])");
  EXPECT_EQ(measuring_runs(), 0u);
}

// The user's configuration padded with a comment so that the generated text has `size` bytes.
class AlignmentConfigSize : public LogoAlignment {
 protected:
  fs::path config_path() const { return home_.config() / "fastfetch" / "config.jsonc"; }
  // Returns a user's configuration for which the generated text has exactly `size` bytes. The size
  // must be larger than the generator's addition plus the base text, as the unsigned subtraction
  // below would wrap.
  std::string padded_config(const DesignModel& d, std::size_t size) {
    const auto caps = adapters::capabilities::terminal_capabilities(system::scan_system(), {});
    const auto request = apply::render_fastfetch_section(d, caps).request;
    auto generated = [&](const std::string& text) {
      auto out = adapters::fastfetch::generate_fetch_outputs(config_path(), request, text);
      EXPECT_TRUE(out && *out);
      return out && *out ? (*out)->config_text.size() : 0;
    };
    const std::string base = "{\n  // \n}\n";
    // What the generator adds to the user's text. This is measured once with an empty comment and
    // taken to be the same for a longer one.
    const std::size_t overhead = generated(base) - base.size();
    std::string text = "{\n  // " + std::string(size - overhead - base.size(), 'x') + "\n}\n";
    // Confirms that assumption: if the addition changed with the length of the comment, the sizes
    // would differ here and not in a confusing way later.
    EXPECT_EQ(generated(text), size);
    return text;
  }
};

TEST_F(AlignmentConfigSize, LargerThan512KiBIsRefused) {
  const DesignModel d = custom_logo_draft(6, 20, 7);
  store(d);
  // 512 * 1024 = 524288 bytes are still accepted; one byte more is refused.
  const std::string at_limit = padded_config(d, 524288);
  const std::string over = padded_config(d, 524289);
  // The user's file itself stays within the limit, so the refusal can come just from the size of
  // the generated text.
  ASSERT_LE(over.size(), 524288u) << "the user's own file stays readable";
  home_.write(".config/fastfetch/config.jsonc", at_limit);
  EXPECT_EQ(check().error, std::nullopt);
  EXPECT_EQ(check().suggested_top, 7u);
  home_.write(".config/fastfetch/config.jsonc", over);
  EXPECT_EQ(check(), failed(true, "Invalid input: config.jsonc is larger than 512 KiB"));
  LanguageScope german(false);
  EXPECT_EQ(check(), failed(true, "Invalid input: config.jsonc ist größer als 512 KiB"));
}

TEST_F(LogoAlignment, FailingRunReportsTheStartOfItsErrorOutput) {
  store(custom_logo_draft(6, 20, 7));
  std::string noise;
  // Colour sequences around each word show that the report strips them before it cuts the text,
  // since they would otherwise use up part of the 200 characters.
  for (int i = 0; i < 40; ++i) noise += "\x1b[31mbad" + std::to_string(i) + "\x1b[0m ";
  home_.set_env("FAKE_FASTFETCH_EXIT", "1");
  home_.set_env("FAKE_FASTFETCH_STDERR", "  \n" + noise + "\n");
  // Ten words of 5 characters and thirty of 6 give 230, so the cut at 200 really takes something
  // away. The blank first line of the error output is not part of the expected text.
  const std::string plain = [&] {
    std::string out;
    for (int i = 0; i < 40; ++i) out += "bad" + std::to_string(i) + " ";
    return out;
  }();
  EXPECT_EQ(check(), failed(true, "Internal error: fastfetch failed: " + plain.substr(0, 200)));

  home_.set_env("FAKE_FASTFETCH_STDERR", std::nullopt);
  // A failure without error output keeps the message and simply has nothing behind the colon.
  EXPECT_EQ(check(), failed(true, "Internal error: fastfetch failed: "));
}

TEST_F(LogoAlignment, UnreadableConfigurationIsReported) {
  store(custom_logo_draft(6, 20, 7));
  // A folder in the place of the file makes reading fail for every user, even for root, whom
  // missing permissions would not stop.
  fs::create_directories(home_.config() / "fastfetch" / "config.jsonc");
  const LogoAlignmentReport r = check();
  ASSERT_TRUE(r.error);
  // The wording may come from the system, so it is taken from the report itself; what is compared
  // are the other fields, which have to be empty.
  EXPECT_EQ(r, failed(true, *r.error));
  EXPECT_THAT(*r.error, ::testing::Not(::testing::IsEmpty()));
}

TEST_F(LogoAlignment, HangingRunIsStoppedAndCleanedUp) {
  store(custom_logo_draft(6, 20, 7));
  adapters::fastfetch::FastfetchContext context = adapters::fastfetch::fastfetch_context();
  // Short enough for the test, and a whole second, because the expected message names the limit as
  // "1s".
  context.timeout = std::chrono::milliseconds(1000);
  const auto caps = adapters::capabilities::terminal_capabilities(system::scan_system(), {});
  const auto request = apply::render_fastfetch_section(custom_logo_draft(6, 20, 7), caps).request;
  // Set after the scan and the context are done, since those may start fastfetch too and would
  // then hang as well.
  home_.set_env("FAKE_FASTFETCH_MODE", "hang");
  auto lines = run_draft_fastfetch(context, request, std::nullopt);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lib::describe_app_error(lines.error()), "Internal error: fastfetch did not finish within 1s and was stopped");
  EXPECT_TRUE(tmp_is_empty());
  // Without a layout there is nothing to run.
  adapters::SysinfoApplyRequest bare;
  bare.tool_id = "fastfetch";
  lines = run_draft_fastfetch(context, bare, std::nullopt);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lib::describe_app_error(lines.error()), "Invalid input: the design has no Fastfetch layout");
}

TEST(MeasureFetchOutput, RowsAndColumns) {
  auto measure = [](std::string_view text) {
    return measure_fetch_output(foundation::parse_ansi_runs(text, kMeasuredLines, kMeasuredRuns));
  };
  EXPECT_EQ(measure(""), (MeasuredOutput{0, 0}));
  EXPECT_EQ(measure("\n  \n\t\n"), (MeasuredOutput{0, 0}));
  // Blank rows before the last filled one count: the empty first row, "ab", another empty row and
  // the coloured one make 4. The width is counted in characters, so the umlauts take one column
  // each although they have two bytes.
  EXPECT_EQ(measure("\nab  \n\n\x1b[31mäöü\x1b[0mx\n \n\n"), (MeasuredOutput{4, 4}));
  // Leading spaces belong to the width, trailing ones do not, even with colour sequences between
  // them: two spaces and the letter give 3.
  EXPECT_EQ(measure("  a\x1b[1m  \x1b[m"), (MeasuredOutput{1, 3}));
  // No lines at all means the width is unknown, while a logo with one empty line has a known width
  // of 0.
  EXPECT_EQ(logo_lines_width({}), std::nullopt);
  EXPECT_EQ(logo_lines_width({""}), 0u);
  EXPECT_EQ(logo_lines_width({"ab", "äöüß", "c"}), 4u);
}

TEST(TrimmedOutputLines, KeepsLeadingSpacesAndDropsBlankLines) {
  // The carriage return goes with the end of the line, and the blank line is dropped even between
  // filled ones, unlike in measure_fetch_output, where it counts as a row.
  EXPECT_EQ(foundation::trimmed_output_lines("a\r\n\n  b  \n"), (std::vector<std::string>{"a", "  b"}));
}

}  // namespace
}  // namespace zarnwick::services::logo_preview
