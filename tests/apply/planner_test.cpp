// The apply planner over stand-in adapters: which components are planned, in which order, with
// which notes, and what each shell request carries.
#include "apply/planner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "adapters/factories.hpp"
#include "apply/scope.hpp"
#include "helpers.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::apply {
namespace {
using namespace testing;
namespace fs = std::filesystem;
namespace dv = design::validation;
using adapters::IntegrationTarget;
using adapters::Path;

// A terminal adapter that touches no files. Tests set issues and reload beforehand, run the
// planner, and then read the request it received from last.
class FakeTerminal final : public adapters::TerminalAdapter {
 public:
  FakeTerminal(std::string id, fs::path file) : id_(std::move(id)), file_(std::move(file)) {}
  std::string adapter_id() const override { return id_; }
  std::string adapter_display_name() const override { return id_; }
  IntegrationTarget adapter_config_paths() const override { return adapters::DedicatedFile{file_}; }
  lib::Result<std::optional<TerminalApplyRequest>> adapter_read_current() const override { return std::nullopt; }
  lib::Result<std::vector<lib::SavedPath>> adapter_removal_changes(const adapters::RemovalContext&) const override {
    return std::vector<lib::SavedPath>{};
  }
  std::optional<adapters::PreviewLaunch> adapter_preview_launch(const Path&) const override { return std::nullopt; }
  dv::Issues adapter_validate_request(const TerminalApplyRequest&) const override { return issues; }
  lib::Result<PlannedComponent> adapter_generate(const TerminalApplyRequest& r) const override {
    // The method is const, so last has to be mutable. It holds the latest request and is
    // overwritten by the next one.
    last = r;
    // The component name is left empty here. The tests expect names such as kitty in the plan, so
    // the planner has to fill them in.
    return PlannedComponent{.files = {adapters::new_planned_file(file_, "t", "x")}, .reload = reload};
  }
  lib::Result<void> adapter_write_managed_file(std::string_view) const override { return {}; }
  std::vector<Path> adapter_files() const override { return {file_}; }

  dv::Issues issues;
  ReloadAction reload;
  mutable std::optional<TerminalApplyRequest> last;

 private:
  std::string id_;
  fs::path file_;
};

// The shell counterpart of the fake terminal. Its current value plays the configuration read back
// from disk, which the planner uses as the starting point for the request kept in last.
class FakeShell final : public adapters::ShellAdapter {
 public:
  FakeShell(std::string id, fs::path file) : id_(std::move(id)), file_(std::move(file)) {}
  std::string adapter_id() const override { return id_; }
  std::string adapter_display_name() const override { return id_; }
  IntegrationTarget shell_block_target() const override { return adapters::ManagedBlockTarget{file_, "#"}; }
  // Empty unless a test sets it, which stands for a shell without an existing managed block.
  lib::Result<std::optional<ShellApplyRequest>> shell_read_current() const override { return current; }
  dv::Issues shell_validate(const ShellApplyRequest&) const override { return issues; }
  lib::Result<PlannedComponent> shell_render_block(const ShellApplyRequest& r) const override {
    last = r;
    return PlannedComponent{.files = {adapters::new_planned_file(file_, "s", "x")}};
  }
  std::optional<std::string> shell_prompt_init_line(std::string_view) const override { return std::nullopt; }
  std::string shell_export_line(std::string_view, std::string_view) const override { return {}; }
  lib::Result<void> shell_write_file(std::string_view) const override { return {}; }
  std::vector<Path> shell_files() const override { return {file_}; }

  std::optional<ShellApplyRequest> current;
  dv::Issues issues;
  mutable std::optional<ShellApplyRequest> last;

 private:
  std::string id_;
  fs::path file_;
};

// Plays the two steps of the builder: frames first, then the files made from them. A notice ends
// the first step without frames, and an error refuses the second.
class StandInAnimation final : public animation::AnimationBuilder {
 public:
  std::variant<animation::AnimationFrames, animation::AnimationNotice> generate_animation_frames(
      const DesignModel&, const std::vector<FeatureSupport>&) const override {
    // Takes effect before the error below can, so a test that wants the error has to clear the
    // notice first.
    if (notice) return *notice;
    return animation::AnimationFrames{
        .frames = {{{{{"a", std::nullopt}}}}, {{{{"b", std::nullopt}}}}}, .width = 1, .height = 1, .frame_ms = 50};
  }
  std::expected<animation::AnimationFiles, std::string> build_animation_files(
      const animation::AnimationFrames&, bool show_sysinfo) const override {
    // Returns before the flag is recorded, so shown_sysinfo keeps the value of the last successful
    // build.
    if (error) return std::unexpected(*error);
    shown_sysinfo = show_sysinfo;
    // Three short texts in the order player, manifest, frames. The startup test writes the same
    // texts to disk to make the files count as current.
    return animation::AnimationFiles{"player\n", "manifest\n", "frames\n"};
  }
  std::optional<animation::AnimationNotice> notice;
  std::optional<std::string> error;
  mutable std::optional<bool> shown_sysinfo;
};

// Two terminals, two shells and an animation builder, all fakes, in a temporary home. Tests change
// the snapshot or the fakes between plans, and such changes last until the test ends.
struct Planner : ::testing::Test {
  test::TempHome home;
  // Kept by its concrete type as well as in the registry. Both point to the same object, so a test
  // can set issues or read last on the adapter that the planner calls.
  std::shared_ptr<FakeTerminal> kitty = std::make_shared<FakeTerminal>("kitty", home.config() / "kitty/zarnwick.conf");
  std::shared_ptr<FakeTerminal> foot = std::make_shared<FakeTerminal>("foot", home.config() / "foot/zarnwick.ini");
  std::shared_ptr<FakeShell> bash = std::make_shared<FakeShell>("bash", home.home() / ".bashrc");
  std::shared_ptr<FakeShell> zsh = std::make_shared<FakeShell>("zsh", home.home() / ".zshrc");
  adapters::AdapterRegistry registry;
  system::SystemInfo snapshot;
  StandInAnimation animation;
  fs::path animation_dir = home.config() / "mirevane/animation";
  // Holds a pointer to the animation member, which is declared above and lives as long as the
  // fixture. The program path does not exist, so plans do not depend on what the test machine has
  // installed.
  PlannerServices services{.animation = &animation,
                           .fetch_sources = FetchStarterSources{.program = fs::path("/nonexistent/zarnwick"),
                                                                .appimage = std::nullopt}};
  Language en{true};

  void SetUp() override {
    // The order matters: where several terminals are planned, kitty comes before foot, as
    // registered here.
    registry.terminals = {kitty, foot};
    registry.shells = {bash, zsh};
    registry.legacy_animation_dir = std::make_shared<const fs::path>(animation_dir);
    snapshot.terminals = {component("kitty"), component("foot")};
    snapshot.shells = {component("bash"), component("zsh")};
  }
  std::vector<PlannedComponent> plan(const DesignModel& d, const Scope& scope) {
    // A refused plan fails the test without ending it and comes back empty. Tests that expect a
    // refusal call render_managed_files directly.
    auto out = render_managed_files(registry, d, snapshot, scope, services);
    EXPECT_TRUE(out) << (out ? "" : out.error().text());
    return out ? *out : std::vector<PlannedComponent>{};
  }
  // Reduces a plan to its component names in plan order, so a test can check choice and order in
  // one comparison.
  static std::vector<std::string> names(const std::vector<PlannedComponent>& plan) {
    std::vector<std::string> out;
    for (const auto& c : plan) out.push_back(c.component);
    return out;
  }
};

TEST_F(Planner, ComponentChoiceAndOrder) {
  struct Case {
    const char* name;
    std::optional<system::DetectedComponent> active_terminal;
    Scope scope;
    std::vector<std::string> expected;
  };
  // No active shell is set, so bash is planned as the first available one. A missing scope means
  // the planner chooses, while an empty list plans nothing. With Kitty as the active terminal
  // there is no match and no fallback to the first available terminal, so the shell stands alone.
  const Case cases[] = {
      {"no scope: the active terminal and shell", component("foot"), std::nullopt, {"foot", "bash"}},
      {"no scope: first available terminal", std::nullopt, std::nullopt, {"kitty", "bash"}},
      {"active terminal compared exactly", component("Kitty"), std::nullopt, {"bash"}},
      {"scope folds ASCII case", std::nullopt, std::vector<std::string>{"KITTY", "zsh"}, {"kitty", "zsh"}},
      {"empty scope plans nothing", component("kitty"), std::vector<std::string>{}, {}},
  };
  for (const auto& c : cases) {
    // Set in each round, also to empty, so that a case does not inherit the terminal of the one
    // before.
    snapshot.active_terminal = c.active_terminal;
    EXPECT_EQ(names(plan(draft(), c.scope)), c.expected) << c.name;
  }
  snapshot.terminals.clear();
  // A shell that is listed but not available must not serve as the fallback.
  snapshot.shells = {component("bash", false)};
  snapshot.active_terminal.reset();
  EXPECT_TRUE(plan(draft(), std::nullopt).empty()) << "nothing available";
}

TEST_F(Planner, RefusalsNameTheAdapterAndListItsErrors) {
  // An error and a warning together. The refusal text below lists the error alone, which shows
  // that warnings are filtered out of it.
  kitty->issues = {{"font.size", "too \"big\"\n", dv::IssueSeverity::Error, std::nullopt},
                   {"padding", "just a warning", dv::IssueSeverity::Warning, std::nullopt}};
  auto refused = render_managed_files(registry, draft(), snapshot, std::vector<std::string>{"kitty"}, services);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), lib::AppErrorKind::ValidationFailed);
  // The message is quoted with escapes: the quotes around big and the line break at the end appear
  // as backslash sequences, so the text stays on one line.
  EXPECT_EQ(refused.error().text(),
            "resolved configuration for terminal 'kitty' failed validation: [ValidationIssue { field: \"font.size\", "
            "message: \"too \\\"big\\\"\\n\", severity: Error, code: None }]");
  // With the warning alone the plan goes through, so it is the error that stops it.
  kitty->issues = {{"padding", "just a warning", dv::IssueSeverity::Warning, std::nullopt}};
  kitty->reload = adapters::ReloadSignal{"kitty", 10};
  auto planned = plan(draft(), std::vector<std::string>{"kitty"});
  ASSERT_EQ(planned.size(), 1u);
  // The reload action of the adapter has to reach the plan unchanged.
  EXPECT_EQ(planned[0].reload, kitty->reload);
  // The warning on kitty is still set but plays no part, as the scope names bash alone.
  bash->issues = {{"env", "bad", dv::IssueSeverity::Error, std::nullopt}};
  auto shell_refused = render_managed_files(registry, draft(), snapshot, std::vector<std::string>{"bash"}, services);
  ASSERT_FALSE(shell_refused);
  EXPECT_TRUE(shell_refused.error().text().starts_with("resolved configuration for shell 'bash' failed validation: ["));
}

TEST_F(Planner, ShellRequestNotesAndFetchIntegrations) {
  ShellApplyRequest current;
  // Four values that separate the cases. PATH starts with a dollar sign and is noted, and so is
  // EDITOR, whose leading spaces are skipped. PAGER has its dollar sign further in and GOPATH has
  // none, so neither gets a note.
  current.env_vars = {{"PATH", "$HOME/bin:$PATH"}, {"GOPATH", "/opt/go"}, {"EDITOR", "  $VISUAL"}, {"PAGER", "less$x"}};
  // The repeated fastfetch entry is intended: it shows below that duplicates read from the file
  // are neither merged nor added to.
  current.tool_integrations = {"zoxide", "fastfetch", "fastfetch-alias", "fastfetch"};
  current.prompt_hook = "starship";
  // Read back as true, so the later checks can tell an option that is dropped or set from the
  // draft from one that is merely passed through.
  current.options["zarnwick_prompt_transient"] = true;
  bash->current = current;
  DesignModel d = draft();
  d.global.fastfetch.run_at_start = true;  // the snapshot lacks fastfetch
  d.global.prompt.prompt_type = design::model::PromptType::Native;
  auto planned = plan(d, std::vector<std::string>{"bash"});
  ASSERT_EQ(planned.size(), 1u);
  const auto& notes = planned[0].notes;
  ASSERT_EQ(notes.size(), 3u);
  // Environment notes come first, with EDITOR before PATH, followed by the note on the missing
  // program.
  EXPECT_EQ(notes[0].field, "shell.bash.env.EDITOR");
  EXPECT_EQ(notes[1],
            (ComponentNote{"shell.bash.env.PATH",
                           "the managed file already holds the literal text '$HOME/bin:$PATH' for PATH; this is "
                           "probably a copy of a variable from your own config and may break your shell — please "
                           "check the Zarnwick file and remove the line if it is wrong",
                           true}));
  EXPECT_EQ(notes[2], (ComponentNote{"fastfetch.run_at_start",
                                     "capability 'sysinfo.fastfetch' is not available on this system", false}));
  const auto& sent = *bash->last;
  EXPECT_EQ(sent.shell_id, "bash");
  EXPECT_FALSE(sent.prompt_hook);  // native prompt
  // The transient option goes together with the hook, since the native prompt is chosen.
  EXPECT_FALSE(sent.options.contains("zarnwick_prompt_transient"));
  // Run at start is on, so the alias entry is dropped and both fastfetch entries stay, even though
  // the snapshot does not list the program.
  EXPECT_EQ(sent.tool_integrations, (std::vector<std::string>{"zoxide", "fastfetch", "fastfetch"}));
  EXPECT_FALSE(sent.situation_colors);
  EXPECT_FALSE(sent.animation_player);

  // Fastfetch installed; run at start off with a boxed layout adds the alias.
  snapshot.optional_programs = {component("fastfetch")};
  d.global.fastfetch.run_at_start = false;
  d.global.fastfetch.layout.emplace();
  // The box is what calls for the alias: with run at start off, a typed fastfetch still has to go
  // through the wrapper to get its borders closed.
  d.global.fastfetch.layout->group_box = design::sysinfo::GroupBoxStyle::Rounded;
  d.global.prompt.prompt_type = design::model::PromptType::Starship;
  d.global.prompt.transient = false;
  plan(d, std::vector<std::string>{"bash"});
  // Both fastfetch entries are gone, the unrelated zoxide stays, and the alias appears once.
  EXPECT_EQ(bash->last->tool_integrations, (std::vector<std::string>{"zoxide", "fastfetch-alias"}));
  EXPECT_EQ(bash->last->prompt_hook, "starship");  // kept as read: starship is not installed
  // The draft's false replaces the true that was read back.
  EXPECT_EQ(bash->last->options.at("zarnwick_prompt_transient"), false);
  d.global.fastfetch.run_at_start = true;
  plan(d, std::vector<std::string>{"bash"});
  // The planner starts again from the unchanged current request, so the result equals the first
  // one: two fastfetch entries, no third, and no alias.
  EXPECT_EQ(bash->last->tool_integrations, (std::vector<std::string>{"zoxide", "fastfetch", "fastfetch"}));
}

TEST_F(Planner, SituationColoursFallBackToFixedDefaults) {
  DesignModel d = draft();
  d.global.situation_styles = design::model::SituationStyles{};
  d.global.situation_styles->ssh = design::model::SituationWindowStyle{};  // no colour at all
  plan(d, std::vector<std::string>{"bash"});
  // A style without a colour counts as no style, so the shell receives no colour block.
  EXPECT_FALSE(bash->last->situation_colors);
  d.global.situation_styles->root = design::model::SituationWindowStyle{.background = "#330000"};
  plan(d, std::vector<std::string>{"bash"});
  ASSERT_TRUE(bash->last->situation_colors);
  // The draft has no background in its palette yet, so the fixed default stands in.
  EXPECT_EQ(bash->last->situation_colors->default_background, "#121212");
  EXPECT_EQ(bash->last->situation_colors->default_foreground, "#dcdcdc");
  // The missing foreground stays empty in the pair. The default is sent beside it and not copied
  // into it.
  EXPECT_EQ(bash->last->situation_colors->root, (adapters::SituationColorPair{"#330000", std::nullopt}));
  d.global.palette.roles[design::model::PaletteRole::Background] = {0xAB, 0x01, 0xff};
  plan(d, std::vector<std::string>{"bash"});
  // The palette now wins over the default. The bytes AB, 01 and FF become ab, 01 and ff: lower
  // case, with the leading zero kept.
  EXPECT_EQ(bash->last->situation_colors->default_background, "#ab01ff");
}

TEST_F(Planner, StartupAnimation) {
  // The indexes below rely on this order: 0 is the player, 1 the manifest and 2 the frames.
  const auto files = animation::animation_file_names(animation_dir);
  DesignModel on = draft();
  on.global.animation.play_at_start = true;
  on.global.animation.show_sysinfo = true;

  // Built: three writes, the shells name the player.
  auto built = plan(on, std::nullopt);
  // The animation stands last in the plan, yet the shell request already names its player. The
  // planner therefore has to settle the animation before it renders the shells, whatever the order
  // of the result.
  EXPECT_EQ(names(built), (std::vector<std::string>{"kitty", "bash", "animation"}));
  ASSERT_EQ(built[2].files.size(), 3u);
  EXPECT_EQ(built[2].files[0].target, files[0]);
  EXPECT_EQ(built[2].files[0].description, "Write the startup animation file " + files[0].string());
  EXPECT_EQ(bash->last->animation_player, files[0]);
  EXPECT_EQ(animation.shown_sysinfo, true);

  // Files already equal: no component, the player is still named.
  home.write(fs::relative(files[0], home.home()), "player\n");
  // The home helper takes paths relative to the home folder, hence the conversion.
  home.write(fs::relative(files[1], home.home()), "manifest\n");
  home.write(fs::relative(files[2], home.home()), "frames\n");
  // The component disappears when its files are current, but the shell must still be told the
  // player, or its block would lose the start line.
  EXPECT_EQ(names(plan(on, std::nullopt)), (std::vector<std::string>{"kitty", "bash"}));
  EXPECT_EQ(bash->last->animation_player, files[0]);

  // A notice: its note and removals; the shells get no player.
  struct NoticeCase {
    animation::AnimationNotice notice;
    const char* text;
  };
  // One case for each kind of notice, with the exact text shown to the user. The last one nests a
  // reason of its own: 200 frames against a limit of 160.
  const NoticeCase notices[] = {
      {animation::AnimationDisabled{}, "the animation is switched off"},
      {animation::LogoNotAnimatable{},
       "only a generated or imported logo can be animated (not a distribution logo or none)"},
      {animation::CapabilityMissing{"animation.startup"}, "capability 'animation.startup' is not available on this system"},
      {animation::AnimationInvalid{animation::TooManyFrames{200}}, "animation: the animation has 200 frames (at most 160)"},
  };
  for (const auto& n : notices) {
    animation.notice = n.notice;
    auto noted = plan(on, std::nullopt);
    ASSERT_EQ(noted.size(), 3u) << n.text;
    EXPECT_EQ(noted[2].notes, (Notes{{"animation", n.text, true}}));
    // The three files written above still exist, so each notice plans their removal along with its
    // note.
    ASSERT_EQ(noted[2].files.size(), 3u);
    EXPECT_EQ(noted[2].files[1].description, "Remove the startup animation file " + files[1].string());
    // The player is about to be removed, so a shell that kept its name would start a file that is
    // gone.
    EXPECT_FALSE(bash->last->animation_player);
  }
  // A remaining notice would end the first step and hide the error set next.
  animation.notice.reset();

  // The builder's own refusal fails the plan.
  animation.error = "frames: line 0 is 101 columns, expected 100";
  auto refused = render_managed_files(registry, on, snapshot, std::nullopt, services);
  ASSERT_FALSE(refused);
  // The builder's text is passed on behind a short prefix, and no partial plan is returned.
  EXPECT_EQ(refused.error().text(), "animation: frames: line 0 is 101 columns, expected 100");
  animation.error.reset();

  // No supported shell installed.
  snapshot.shells = {component("nushell")};
  // Nushell is available but has no adapter in the registry, so no shell component is planned and
  // the animation explains itself with a note.
  auto no_shell = plan(on, std::nullopt);
  ASSERT_EQ(names(no_shell), (std::vector<std::string>{"kitty", "animation"}));
  EXPECT_EQ(no_shell[1].notes[0].message, "no supported shell (Bash, Zsh or Fish) is installed to start the animation from");
  snapshot.shells = {component("bash"), component("zsh")};

  // Off without scope: removal only while the player exists.
  fs::remove(files[0]);
  // The manifest and the frames are still there, but without the player they do not bring the
  // component into an unscoped plan.
  EXPECT_EQ(names(plan(draft(), std::nullopt)), (std::vector<std::string>{"kitty", "bash"}));
  auto removed = plan(draft(), std::vector<std::string>{"animation"});
  ASSERT_EQ(names(removed), std::vector<std::string>{"animation"});
  // Naming the animation in the scope removes what is left: the player is already gone, so two
  // files remain.
  EXPECT_EQ(removed[0].files.size(), 2u);
}

TEST_F(Planner, PlanningTwiceGivesEqualPlansAndChecksOwners) {
  DesignModel d = draft();
  d.extra["v2_target_terminal"] = "kitty";
  d.global.animation.play_at_start = true;
  auto first = plan(d, std::nullopt);
  auto second = plan(d, std::nullopt);
  // Nothing is written between the two calls, so a difference could only come from the planner
  // itself, such as an unstable order.
  EXPECT_EQ(first, second);
  // A planned path that is a link is replaced by its end.
  fs::create_directories(home.config() / "kitty");
  home.write("dotfiles/kitty.conf", "x");
  fs::create_symlink(home.home() / "dotfiles/kitty.conf", home.config() / "kitty/zarnwick.conf");
  auto linked = plan(d, std::vector<std::string>{"kitty"});
  // The fake adapter still names the link. The planner swaps in the file behind it, so the write
  // changes that file and leaves the link in place.
  EXPECT_EQ(linked[0].files[0].target, home.home() / "dotfiles/kitty.conf");
}

TEST_F(Planner, ScopeOfADraft) {
  // Stand-in shells read back no configuration unless told.
  snapshot.active_shell = component("bash");
  snapshot.optional_programs = {component("starship")};
  DesignModel d = draft();
  d.global.prompt.layout.emplace();
  d.global.prompt.layout->lines = {{}};
  struct Case {
    const char* name;
    std::string terminal;
    bool all;
    std::vector<std::string> expected;
  };
  // The registry has no prompt adapter, so "starship" counts as not installed unless added.
  registry.prompts.clear();
  // With all, the detected terminals come first in name order and the chosen one follows if it is
  // not among them. That comparison is exact, so KITTY is added next to kitty.
  const Case without_starship[] = {
      {"single", "kitty", false, {"kitty"}},
      {"all", "alacritty", true, {"foot", "kitty", "alacritty"}},
      {"all with case", "KITTY", true, {"foot", "kitty", "KITTY"}},
  };
  DesignModel plain = draft();
  for (const auto& c : without_starship) {
    // The plain draft asks for nothing from a shell, so bash stays out of the scope although it is
    // the active one.
    auto result = plan_draft_apply(registry, snapshot, c.terminal, plain, c.all, services);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->scope, c.expected) << c.name;
  }
  // A shell whose block still starts the player is planned again.
  ShellApplyRequest with_player;
  // No file exists at this path. The reference in the shell's block is reason enough to plan that
  // shell again.
  with_player.animation_player = animation_dir / "play.sh";
  zsh->current = with_player;
  auto again = plan_draft_apply(registry, snapshot, "kitty", plain, false, services);
  ASSERT_TRUE(again);
  // Zsh is not the active shell, so it is here because of its own block.
  EXPECT_EQ(again->scope, (std::vector<std::string>{"kitty", "zsh"}));
  // Cleared so that zsh does not turn up in the scopes checked below.
  zsh->current.reset();
  // The fish file or present animation files pull in the active shell.
  home.write(".config/fish/conf.d/zarnwick.fish", "");
  // The file is empty, so its presence alone counts. The shell pulled in is the active bash, not
  // fish.
  EXPECT_EQ(plan_draft_apply(registry, snapshot, "kitty", plain, false, services)->scope,
            (std::vector<std::string>{"kitty", "bash"}));
  // Removed so that the next result is due to the animation file alone.
  fs::remove(home.config() / "fish/conf.d/zarnwick.fish");
  home.write(".config/mirevane/animation/manifest", "");
  // A single leftover file is enough to add the animation for removal, and the active shell comes
  // with it.
  EXPECT_EQ(plan_draft_apply(registry, snapshot, "kitty", plain, false, services)->scope,
            (std::vector<std::string>{"kitty", "animation", "bash"}));
}

TEST_F(Planner, ScopeWithStarshipInstalled) {
  snapshot.active_shell = component("bash");
  snapshot.optional_programs = {component("starship")};
  // The real Starship adapter this time, pointed at a file in the temporary home so that the
  // user's own configuration is not read or written.
  registry.prompts = {adapters::make_starship_adapter({.config_path = home.config() / "starship.toml"})};
  DesignModel d = draft();
  d.global.prompt.layout.emplace();
  d.global.prompt.layout->lines = {{design::model::LayoutItem{.module = "directory"}}};
  auto single = plan_draft_apply(registry, snapshot, "kitty", d, false, services);
  ASSERT_TRUE(single) << single.error();
  // For a single terminal the layout brings in the shell but not the shared starship component.
  EXPECT_EQ(single->scope, (std::vector<std::string>{"kitty", "bash"}));
  auto all = plan_draft_apply(registry, snapshot, "alacritty", d, true, services);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->scope, (std::vector<std::string>{"foot", "kitty", "alacritty", "starship", "bash"}));
  // The components follow the registry and not the scope: kitty comes before foot, and bash before
  // starship. The chosen alacritty has no adapter in this registry, so it is in the scope without
  // a component.
  EXPECT_EQ(names(all->components), (std::vector<std::string>{"kitty", "foot", "bash", "starship"}));
  // Bash read back no configuration, so this hook comes from the plan.
  EXPECT_EQ(bash->last->prompt_hook, "starship");
}

TEST(ListApplyAllTerminals, AvailableWithAdapterLowerCasedSortedUnique) {
  test::TempHome home;
  adapters::AdapterRegistry registry;
  registry.terminals = {std::make_shared<FakeTerminal>("kitty", home.home() / "k"),
                        std::make_shared<FakeTerminal>("foot", home.home() / "f")};
  system::SystemInfo snapshot;
  // The padded " Kitty " is trimmed and lower-cased, then merges with kitty. Foot counts through
  // its available entry despite the unavailable one, and xterm drops out because no adapter is
  // registered for it.
  snapshot.terminals = {component(" Kitty "), component("kitty"), component("foot"), component("xterm"),
                        component("foot", false)};
  EXPECT_EQ(list_apply_all_terminals(registry, snapshot), (std::vector<std::string>{"foot", "kitty"}));
}

TEST(CollectPlannedPaths, DistinctTargetsAndIncludedFiles) {
  // Four entries give three paths. Paths compare element by element, so /a//b equals /a/b. The
  // hook entry adds its included file /a/x as well as its target, and the removal of /a/x does not
  // list it again.
  const std::vector<PlannedFile> files = {
      adapters::new_planned_file("/a/b", "", ""),
      adapters::new_hook_planned_file("/a/main", "include x", "/a/x", "", ""),
      adapters::new_planned_file("/a//b", "", ""),
      PlannedFile{"/a/x", "", adapters::managed::Remove{}},
  };
  EXPECT_EQ(collect_planned_paths(files), (std::vector<fs::path>{"/a/b", "/a/main", "/a/x"}));
}

}  // namespace
}  // namespace zarnwick::apply
