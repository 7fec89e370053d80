// The fastfetch adapter: what it finds wrong in a request, what it checks against the installed
// fastfetch, which files it plans (or not), and when a test run blocks an apply.
#include "adapters/fastfetch/adapter.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/fastfetch/language.hpp"
#include "adapters/registry/registry.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {
namespace fs = std::filesystem;
namespace sysinfo = design::sysinfo;
using design::model::ColorRgb;
using design::model::PaletteRole;

sysinfo::FetchItem item(std::string module, bool enabled = true, bool keep_native = false) {
  auto it = sysinfo::new_fetch_item(std::move(module));
  it.enabled = enabled;
  it.keep_native = keep_native;
  return it;
}

SysinfoApplyRequest request_with(sysinfo::FetchLayout layout) {
  SysinfoApplyRequest r;
  r.tool_id = "fastfetch";
  r.layout = std::move(layout);
  return r;
}

// The design's modules replace the user's array.
sysinfo::FetchLayout layout_of(std::vector<sysinfo::FetchItem> items, sysinfo::FetchLogo logo = sysinfo::FetchLogoKeep{}) {
  sysinfo::FetchLayout layout;
  layout.items = std::move(items);
  layout.modules_policy = design::model::MergePolicy::Replace;
  layout.logo = std::move(logo);
  return layout;
}

// With logo_spin set the adapter plans a second file holding the logo lines, next to the
// configuration that refers to it. The color is a fixed RGB value because a palette role would be
// refused by validation before anything is planned.
sysinfo::FetchLayout spinning_layout() {
  auto layout = layout_of({item("os")}, sysinfo::FetchLogoCustom{.lines = {"/\\", "\\/"}, .color = ColorRgb{200, 40, 40}});
  layout.logo_spin = true;
  return layout;
}

// std::get throws when the planned state is something other than a managed::Write, so calling this
// also checks that the plan writes text. The reference points into the given file: use it within
// the same expression when the file belongs to a temporary result.
const std::string& content_of(const PlannedFile& file) { return std::get<managed::Write>(file.desired).content; }

// The adapter is built anew for each apply, so files and environment variables changed in the
// middle of a test take effect on the next call. Messages are expected in English; a
// Language(false) in an inner scope switches them to German until that scope ends.
class FastfetchAdapterTest : public testing::Test {
 protected:
  FastfetchAdapter adapter(bool installed = true) const {
    FastfetchContext ctx;
    ctx.config_path = config;
    if (installed) ctx.executable = test::fakes_bin() / "fastfetch";
    return FastfetchAdapter(ctx);
  }
  Result<SysinfoApplyResult> apply(const SysinfoApplyRequest& r, bool installed = true) const {
    return adapter(installed).sysinfo_apply(r);
  }
  // Counts the runs that try out a configuration, recognised by the --show-errors flag in the
  // fake's log. A new configuration costs 1 such run, a changed one 2, since the existing text is
  // run as a baseline. Without the ++at, find would return the same hit forever.
  std::size_t test_runs() const {
    const std::string log = home.read_fake_log();
    std::size_t n = 0;
    for (std::size_t at = 0; (at = log.find("--show-errors true", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  // Must stay above config: members are initialized in declaration order, and config is computed
  // from home.
  test::TempHome home;
  fs::path config = home.config() / "fastfetch/config.jsonc";
  Language lang{true};
};

TEST_F(FastfetchAdapterTest, IdentityAndTheSharedFileOperations) {
  const auto a = adapter();
  EXPECT_EQ(a.adapter_id(), "fastfetch");
  EXPECT_EQ(a.adapter_display_name(), "Fastfetch");
  EXPECT_EQ(a.sysinfo_config_target(), IntegrationTarget(StructuredMerge{config}));
  EXPECT_EQ(a.sysinfo_files(), std::vector<Path>{config});
  // No file yet is a successful read that holds no value. A missing configuration folder, further
  // down, is an error instead.
  EXPECT_EQ(a.sysinfo_read_current().value(), std::nullopt);

  ASSERT_TRUE(a.sysinfo_write_file("{}\n"));
  EXPECT_EQ(test::read_file(config), "{}\n");
  auto current = a.sysinfo_read_current().value();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->tool_id, "fastfetch");
  EXPECT_EQ(current->current_text, "{}\n");
  EXPECT_FALSE(current->layout || current->logo);

  SystemInfo snapshot;
  // The entry is found although its id is spelled with capitals and the adapter's is not. Being
  // listed is not enough: with available turned off, the same entry no longer counts as installed.
  snapshot.optional_programs.push_back({.id = "FastFetch", .name = "fastfetch", .version = "2.65.0", .available = true});
  EXPECT_TRUE(a.sysinfo_installed(snapshot));
  EXPECT_EQ(a.sysinfo_version(snapshot), "2.65.0");
  snapshot.optional_programs.front().available = false;
  EXPECT_FALSE(a.sysinfo_installed(snapshot));

  // Without a user configuration folder nothing is read or written anywhere else.
  FastfetchContext lost;
  lost.config_path = std::unexpected(lib::AppError::invalid_input("no configuration folder"));
  const FastfetchAdapter nowhere(lost);
  // sysinfo_files returns a plain list, so the missing folder appears there as an empty one;
  // reading, writing and applying return the failure.
  EXPECT_TRUE(nowhere.sysinfo_files().empty());
  EXPECT_FALSE(nowhere.sysinfo_read_current());
  EXPECT_FALSE(nowhere.sysinfo_write_file("{}\n"));
  EXPECT_FALSE(nowhere.sysinfo_apply(request_with(layout_of({item("os")}))));
}

// Compares the whole list of findings for each request, in order, so a surplus finding fails the
// test just like a missing one. Then it shows that apply and export run the same validation first
// and wrap its findings in an error of their own.
TEST_F(FastfetchAdapterTest, ValidateFindings) {
  // Two palette roles are left unresolved in this layout, the logo's color and the key color set
  // below, yet the table expects one finding: the layout is reported once, not once per role.
  auto roles = layout_of({item("os"), item("cpu")},
                         sysinfo::FetchLogoCustom{.lines = {"ab"}, .color = PaletteRole::Accent});
  roles.items[0].key_color = PaletteRole::Accent;
  auto logo_role = layout_of({item("os")}, sysinfo::FetchLogoCustom{.lines = {"ab"}, .gradient_to = PaletteRole::Accent});
  // A tool_id of white space counts as empty. The row with the NUL passes a length of 3, because a
  // std::string built from the bare literal would end before the NUL and hold just "a". A bad logo
  // in the request itself is reported under "logo", one inside the layout under
  // "fastfetch.layout.logo".
  struct Case {
    SysinfoApplyRequest request;
    std::vector<std::pair<std::string, std::string>> findings;  // field, message
  } cases[] = {
      {SysinfoApplyRequest{.tool_id = "fastfetch"}, {}},
      {SysinfoApplyRequest{.tool_id = " \t"}, {{"tool_id", "Tool ID cannot be empty"}}},
      {SysinfoApplyRequest{.tool_id = "fastfetch", .logo = "../x"},
       {{"logo", "Logo identifier '../x' contains invalid path traversal or control characters"}}},
      {SysinfoApplyRequest{.tool_id = "fastfetch", .logo = "arch\nx"},
       {{"logo", "Logo identifier 'arch\nx' contains invalid path traversal or control characters"}}},
      {SysinfoApplyRequest{.tool_id = "fastfetch", .logo = std::string("a\0b", 3)},
       {{"logo", "Logo identifier '" + std::string("a\0b", 3) + "' contains invalid path traversal or control characters"}}},
      {SysinfoApplyRequest{.tool_id = "fastfetch", .logo = "arch"}, {}},
      {request_with(roles), {{"fastfetch.layout", "palette roles must be resolved to colors before the adapter runs"}}},
      {request_with(logo_role), {{"fastfetch.layout", "palette roles must be resolved to colors before the adapter runs"}}},
      {request_with(layout_of({item("os")}, sysinfo::FetchLogoBuiltin{"../etc"})),
       {{"fastfetch.layout.logo", "logo must be the name of a built-in logo (no paths)"}}},
  };
  for (const auto& c : cases) {
    const Issues issues = adapter().sysinfo_validate(c.request);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& i : issues) {
      EXPECT_EQ(i.severity, design::validation::IssueSeverity::Error);
      got.emplace_back(i.field.value_or(""), i.message);
    }
    EXPECT_EQ(got, c.findings) << c.request.tool_id << " " << c.request.logo.value_or("");
  }
  Language german(false);
  const Issues issues = adapter().sysinfo_validate(SysinfoApplyRequest{.tool_id = "", .logo = "a/../b"});
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].message, "Die Werkzeug-Kennung darf nicht leer sein");
  EXPECT_EQ(issues[1].message, "Die Logo-Kennung „a/../b“ enthält „..“ oder Steuerzeichen");

  // Apply and export refuse the same request before they read anything.
  auto refused = apply(SysinfoApplyRequest{.tool_id = ""});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_TRUE(refused.error().text().starts_with("Prüfung für Fastfetch fehlgeschlagen: [ValidationIssue { field: "
                                                 "Some(\"tool_id\")"))
      << refused.error().text();
  auto exported = adapter().sysinfo_export(SysinfoApplyRequest{.tool_id = ""});
  ASSERT_FALSE(exported);
  EXPECT_TRUE(exported.error().text().starts_with("Prüfung des Fastfetch-Exports fehlgeschlagen: [")) << exported.error().text();
  EXPECT_EQ(home.read_fake_log(), "");
}

// Without a layout there is nothing to merge. Apply succeeds with an empty plan whether or not a
// file exists, and export gives back the current text, comment line included, or an empty string
// when there is no file.
TEST_F(FastfetchAdapterTest, ARequestWithoutLayoutPlansNothingAndExportsTheFile) {
  const SysinfoApplyRequest bare{.tool_id = "fastfetch"};
  EXPECT_TRUE(adapter().sysinfo_validate(bare).empty());
  EXPECT_TRUE(apply(bare).value().files.empty());
  EXPECT_EQ(adapter().sysinfo_export(bare).value(), "");
  home.write(".config/fastfetch/config.jsonc", "// mine\n{\"modules\": [\"os\"]}\n");
  EXPECT_TRUE(apply(bare).value().files.empty());
  EXPECT_EQ(adapter().sysinfo_export(bare).value(), "// mine\n{\"modules\": [\"os\"]}\n");
  EXPECT_EQ(test_runs(), 0u);
}

TEST_F(FastfetchAdapterTest, ModulesAndTheBuiltinLogoAreCheckedAgainstTheInstalledFastfetch) {
  const fs::path modules = home.write("modules.txt",
                                      "1)  OS              : Print OS\n"
                                      "2)  GPU             : Print GPU\n"
                                      "3)  Disk            : Print disks\n"
                                      "4)  Break           : Print an empty line\n"
                                      "no parenthesis: skipped\n"
                                      "5)  Not-A-Name      : skipped\n");
  home.set_env("FAKE_FASTFETCH_MODULE_LIST", modules.string());
  // A heading but no numbered line, so the parsed list is empty. That must refuse modules, not
  // switch the check off.
  const fs::path empty = home.write("empty.txt", "Available modules:\n");
  // A module is accepted when its name merely begins with a listed one: gpudriver passes through
  // GPU, osage through OS and disk:/home through Disk. Disabled and keep_native entries are not
  // looked up. With the empty list the error names os although break comes first, so break needs
  // no entry. Logo names differ: ARCH matches arch whatever the case, but arc is refused, so the
  // whole name has to fit.
  struct Case {
    sysinfo::FetchLayout layout;
    bool empty_list;
    std::string error;  // empty: planned
  } cases[] = {
      {layout_of({item("os"), item("gpudriver"), item("osage"), item("disk:/home")}), false, ""},
      {layout_of({item("os"), item("break"), item("cpu", false), item("memory", true, true)}), false, ""},
      {layout_of({item("os"), item("battery"), item("cpu")}), false,
       "the installed Fastfetch does not offer the module 'battery'"},
      {layout_of({item("break"), item("cpu", false), item("os")}), true,
       "the installed Fastfetch does not offer the module 'os'"},
      {layout_of({item("os")}, sysinfo::FetchLogoBuiltin{"arch"}), false, ""},
      {layout_of({item("os")}, sysinfo::FetchLogoBuiltin{"ARCH"}), false, ""},
      {layout_of({item("os")}, sysinfo::FetchLogoBuiltin{"arc"}), false, "'arc' is not a built-in Fastfetch logo"},
  };
  for (const auto& c : cases) {
    home.set_env("FAKE_FASTFETCH_MODULE_LIST", (c.empty_list ? empty : modules).string());
    auto got = apply(request_with(c.layout));
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error().text();
      ASSERT_EQ(got->files.size(), 1u);
      EXPECT_EQ(got->files[0].target, config);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().kind(), lib::AppErrorKind::ValidationFailed);
      EXPECT_EQ(got.error().text(), c.error);
    }
  }
  {
    Language german(false);
    home.set_env("FAKE_FASTFETCH_MODULE_LIST", modules.string());
    EXPECT_EQ(apply(request_with(layout_of({item("swap")}))).error().text(),
              "das installierte Fastfetch bietet das Modul „swap“ nicht an");
  }

  // A list that cannot be read fails the apply with the runner's error.
  home.set_env("FAKE_FASTFETCH_LOGO_LIST_EXIT", "2");
  auto no_logos = apply(request_with(layout_of({item("os")}, sysinfo::FetchLogoBuiltin{"arch"})));
  ASSERT_FALSE(no_logos);
  EXPECT_EQ(no_logos.error().text(), "fastfetch --list-logos failed: fastfetch: cannot read the logo list");
  home.set_env("FAKE_FASTFETCH_MODE", "fail");
  auto no_modules = apply(request_with(layout_of({item("os")})));
  ASSERT_FALSE(no_modules);
  EXPECT_EQ(no_modules.error().text(), "fastfetch --list-modules failed: fastfetch: simulated failure");
  // Several applies above succeeded, and still no configuration exists: apply returns a plan and
  // leaves the writing to its caller.
  EXPECT_FALSE(fs::exists(config));
}

// Takes one request through three states of the disk: no files, the configuration alone, then
// both. The test writes the planned texts itself, because apply does not.
TEST_F(FastfetchAdapterTest, IdenticalTextNeedsNeitherAWriteNorATestRun) {
  const auto request = request_with(spinning_layout());
  auto first = apply(request).value();
  ASSERT_EQ(first.files.size(), 2u);
  EXPECT_EQ(first.files[0].target, config);
  EXPECT_EQ(first.files[0].description, "Merge layout into Fastfetch config.jsonc");
  EXPECT_EQ(first.files[1].target, config.parent_path() / "zarnwick-spin-logo.txt");
  EXPECT_EQ(first.files[1].description, "Write managed 3D-spin ASCII logo");
  EXPECT_EQ(content_of(first.files[1]), "/\\\n\\/\n");
  EXPECT_FALSE(first.notice);
  EXPECT_EQ(test_runs(), 1u) << "no existing file, so no baseline run";

  // The configuration as generated, the spin file still missing: only the spin file.
  home.write(".config/fastfetch/config.jsonc", content_of(first.files[0]));
  home.set_env("FAKE_LOG", (home.root() / "second.log").string());
  auto second = apply(request).value();
  ASSERT_EQ(second.files.size(), 1u);
  EXPECT_EQ(second.files[0].target, first.files[1].target);
  // Both files as planned: nothing at all.
  home.write(".config/fastfetch/zarnwick-spin-logo.txt", content_of(first.files[1]));
  EXPECT_TRUE(apply(request).value().files.empty());
  const std::string log = test::read_file(home.root() / "second.log");
  EXPECT_EQ(log.find("--show-errors"), std::string::npos) << log;
  // Unchanged text saves the test run but not the module check: the list is still requested.
  EXPECT_NE(log.find("fastfetch --list-modules"), std::string::npos) << log;

  Language german(false);
  home.write(".config/fastfetch/zarnwick-spin-logo.txt", "old\n");
  auto redo = apply(request).value();
  ASSERT_EQ(redo.files.size(), 1u);
  EXPECT_EQ(redo.files[0].description, "Verwaltetes 3D-Dreh-ASCII-Logo schreiben");
}

// When a configuration exists, two runs are compared, one with the current text and one with the
// generated text, and just the messages new in the second block the apply. The test turns the same
// message from new to already known by changing the user's file.
TEST_F(FastfetchAdapterTest, OnlyProblemsTheNewTextAddsBlock) {
  home.write(".config/fastfetch/config.jsonc", "{\"modules\": [\"os\"]}\n");
  // A warning the current file already gets does not block.
  home.set_env("FAKE_FASTFETCH_STDERR", "a warning\n");
  auto plain = apply(request_with(layout_of({item("os"), item("physicaldisk")})));
  ASSERT_TRUE(plain) << plain.error().text();
  ASSERT_EQ(plain->files.size(), 1u);
  EXPECT_EQ(test_runs(), 2u);

  // The health member fastfetch 2.65 does not know, once per disk row: new, joined.
  auto layout = layout_of({item("os"), item("physicaldisk"), item("physicaldisk")});
  layout.disk_health = true;
  auto blocked = apply(request_with(layout));
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), lib::AppErrorKind::ValidationFailed);
  // Both disk rows yield the same text and both copies are kept, joined with " | ". The warning
  // set through FAKE_FASTFETCH_STDERR is still printed but does not appear, because the baseline
  // run prints it as well.
  EXPECT_EQ(blocked.error().text(),
            "Fastfetch reports problems with the generated configuration: "
            "PhysicalDisk: Unknown JSON key health | PhysicalDisk: Unknown JSON key health");
  {
    Language german(false);
    EXPECT_TRUE(apply(request_with(layout)).error().text().starts_with(
        "Fastfetch meldet Probleme mit der erzeugten Konfiguration: PhysicalDisk: Unknown JSON key health | "));
  }

  // The same member already in the user's file: the baseline holds it, nothing new.
  home.write(".config/fastfetch/config.jsonc",
             "{\"modules\": [{\"type\": \"physicaldisk\", \"health\": true}, {\"type\": \"physicaldisk\", \"health\": true}]}\n");
  EXPECT_TRUE(apply(request_with(layout))) << "the same two texts are in the baseline";

  // A text the sanitiser refuses stops the apply as the test run's own error.
  home.write(".config/fastfetch/config.jsonc", "{\"modules\": [{\"type\": \"os\", \"key\": \"a\", \"key\": \"b\"}]}\n");
  auto twice = apply(request_with(layout_of({item("os")})));
  ASSERT_FALSE(twice);
  EXPECT_TRUE(twice.error().text().starts_with("config.jsonc contains the key \"key\" twice")) << twice.error().text();
}

// With no executable there is nothing to check against. The layout combines an unknown logo name
// with the health member that was blocked above, and the plan still succeeds.
TEST_F(FastfetchAdapterTest, WithoutFastfetchTheTextIsPlannedUntested) {
  home.write(".config/fastfetch/config.jsonc", "{\"display\": {\"bogus\": 1}}\n");
  auto layout = layout_of({item("os"), item("battery"), item("physicaldisk")}, sysinfo::FetchLogoBuiltin{"nosuchlogo"});
  layout.disk_health = true;
  auto got = apply(request_with(layout), false);
  ASSERT_TRUE(got) << got.error().text();
  ASSERT_EQ(got->files.size(), 1u);
  EXPECT_NE(content_of(got->files[0]).find("\"bogus\": 1"), std::string::npos) << "foreign keys stay";
  EXPECT_EQ(home.read_fake_log(), "");
}

// The plan names the file behind the link, and the spin logo is placed beside that file, not
// beside the link. The configuration text has to carry the same resolved path, or it would point
// at a file the plan does not write.
TEST_F(FastfetchAdapterTest, ALinkedConfigurationIsPlannedAtItsTarget) {
  const fs::path real = home.write("dotfiles/fastfetch.jsonc", "{\"modules\": [\"os\"]}\n");
  fs::create_directories(config.parent_path());
  fs::create_symlink(real, config);
  auto got = apply(request_with(spinning_layout())).value();
  ASSERT_EQ(got.files.size(), 2u);
  EXPECT_EQ(got.files[0].target, fs::canonical(real));
  EXPECT_EQ(got.files[1].target, fs::canonical(real).parent_path() / "zarnwick-spin-logo.txt");
  const std::string& text = content_of(got.files[0]);
  EXPECT_NE(text.find((fs::canonical(real).parent_path() / "zarnwick-spin-logo.txt").string()), std::string::npos) << text;
  EXPECT_EQ(adapter().sysinfo_files(), (std::vector<Path>{config, fs::canonical(real)}));

  // Writing goes through the link too.
  ASSERT_TRUE(adapter().sysinfo_write_file(text));
  EXPECT_TRUE(fs::is_symlink(config));
  EXPECT_EQ(test::read_file(real), text);

  // Removed last, because fs::canonical throws for a path that no longer exists and the checks
  // above depend on it.
  fs::remove(real);
  auto dangling = apply(request_with(layout_of({item("os")})));
  EXPECT_FALSE(dangling) << "a dangling link is refused";
}

TEST_F(FastfetchAdapterTest, ExportIsTheTextTheDesignWouldProduce) {
  home.write(".config/fastfetch/config.jsonc", "// keep me\n{\"modules\": [\"os\"]}\n");
  const auto request = request_with(spinning_layout());
  auto text = adapter().sysinfo_export(request);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(*text, content_of(apply(request).value().files[0]));
  EXPECT_TRUE(text->starts_with("// keep me\n"));
  // Points the log at a new path, since the apply above already wrote to the default one. A file
  // that does not appear shows that the fake was not run at all.
  home.set_env("FAKE_LOG", (home.root() / "export.log").string());
  ASSERT_TRUE(adapter().sysinfo_export(request));
  EXPECT_FALSE(fs::exists(home.root() / "export.log")) << "export asks fastfetch nothing";
  EXPECT_FALSE(fs::exists(config.parent_path() / "zarnwick-spin-logo.txt"));
}

// The name is what stands between the number's parenthesis and the colon, trimmed and in lower
// case, so the line with GPUDriver gives gpudriver. A missing colon is accepted, a missing number
// is not. Letters and the underscore pass; a hyphen, an inner space or an empty name drops the
// line. A name of 32 characters is still accepted, one of 33 is refused.
TEST(FastfetchModuleList, ParsesTheNamesFastfetchPrints) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"1)  Battery         : Print battery capacity and status", "battery"},
      {"42)  GPUDriver       : Print GPU driver", "gpudriver"},
      {"7) Title", "title"},
      {"3)  CPU_Usage : x", "cpu_usage"},
      {"9)  : empty", std::nullopt},
      {"9)  Not-A-Name : x", std::nullopt},
      {"9)  Two Words : x", std::nullopt},
      {"9)  " + std::string(33, 'a') + " : x", std::nullopt},
      {"9)  " + std::string(32, 'a') + " : x", std::string(32, 'a')},
      {"Battery : no number", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, name] : cases) EXPECT_EQ(parse_module_list_line(line), name) << line;
}

TEST(FastfetchRegistry, TheRegistryHoldsTheAdapter) {
  test::TempHome home;
  const auto registry = registry::build_adapter_registry();
  ASSERT_EQ(registry.sysinfo.size(), 1u);
  EXPECT_EQ(registry.sysinfo[0]->adapter_id(), "fastfetch");
  EXPECT_EQ(registry.sysinfo[0]->config_path(), home.config() / "fastfetch/config.jsonc");
  const auto* place = registry.place("FastFetch");
  ASSERT_NE(place, nullptr);
  EXPECT_TRUE(place->available);
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
