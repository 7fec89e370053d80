/*
 * Builds the plan in a fixed sequence: terminals, animation texts, shells, the animation
 * component, prompt, system information, terminal overrides and fetch starter, then an owner check
 * over the whole list. The adapter steps share one path: build a request from the draft, for
 * terminals and shells on top of what the adapter reads back, refuse it on validation errors, let
 * the adapter render it, and append files and notes to the plan. The first error ends the run, so
 * a caller gets either a whole plan or none. The animation is built before the shells, whose
 * requests carry the player's path, but its component is appended after them.
 */
#include "apply/planner.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>

#include "apply/overrides.hpp"
#include "apply/requests.hpp"
#include "apply/settings.hpp"
#include "lib/files.hpp"
#include "workbench/draft/colors.hpp"

namespace zarnwick::apply {

namespace fs = std::filesystem;
namespace dv = design::validation;
using adapters::capabilities::terminal_capabilities;
using lib::AppError;

namespace {

// Passed as the cap when an animation file is read back for comparison: 8 × 1024 × 1024 = 8388608
// bytes. A read that fails counts as a difference, so the file is planned again.
constexpr std::uint64_t kAnimationCap = 8ull * 1024 * 1024;

// One render asks for the capabilities of the same terminal and shell for several components;
// the checks judge the snapshot, those two and the language alone, so each such set is
// evaluated once per render.
class RenderCapabilities {
 public:
  // Keeps a reference, so the snapshot must outlive this object.
  explicit RenderCapabilities(const system::SystemInfo& snapshot) : snapshot_(snapshot) {}
  // The returned reference stays valid for the life of this object, also across later calls that
  // add entries. The lookup uses the terminal and shell that checked_components settles on, not
  // the raw selection, so two different selections that resolve to the same pair share one entry.
  const std::vector<FeatureSupport>& of(const CapabilityContext& selection) {
    auto [terminal, shell] = adapters::capabilities::checked_components(snapshot_, selection);
    const bool english = lib::english();
    for (const auto& e : evaluated_)
      if (e.terminal == terminal && e.shell == shell && e.english == english) return e.list;
    // The context gets copies, because both names are still needed for the new entry below, where
    // they are moved.
    auto list = terminal_capabilities(snapshot_, CapabilityContext{terminal, shell});
    return evaluated_.emplace_back(Evaluated{std::move(terminal), std::move(shell), english, std::move(list)}).list;
  }

 private:
  struct Evaluated {
    std::optional<std::string> terminal, shell;
    bool english = true;
    std::vector<FeatureSupport> list;
  };
  const system::SystemInfo& snapshot_;
  std::deque<Evaluated> evaluated_;  // stays where it is as it grows
};

// The detected active component wins. Otherwise the first available one in snapshot order stands
// in, and with none available the result is empty, which makes an apply without a scope pass over
// every adapter of that kind.
std::optional<std::string> active_id(const std::optional<system::DetectedComponent>& active,
                                     const std::vector<system::DetectedComponent>& all) {
  if (active) return active->id;
  for (const auto& c : all)
    if (c.available) return c.id;
  return std::nullopt;
}

// A given scope decides alone: an id named there is taken even if it is not the active one, and an
// empty scope takes nothing. Without a scope just the active id passes. The scope comparison
// ignores ASCII case, the one with the active id does not.
bool taken(const std::string& id, const Scope& scope, const std::optional<std::string>& active) {
  if (scope) return scope_has(scope, id);
  return active && *active == id;
}

// Both templates are filled with the same two values in the same order, the id and then the issue
// listing, so a new pair of texts needs its two placeholders in that order.
AppError refusal(std::string_view german, std::string_view english, const std::string& id, const dv::Issues& issues) {
  return AppError::validation_failed(dv::localized(german, english, id, issue_listing(issues)));
}

void remove_all(std::vector<std::string>& list, std::string_view entry) { std::erase(list, std::string(entry)); }
// An entry already present keeps its place in the list, so applying the same draft again does not
// reorder the tools.
void add_once(std::vector<std::string>& list, std::string_view entry) {
  if (std::ranges::find(list, entry) == list.end()) list.emplace_back(entry);
}

// The last branch takes whatever alternative is left and reads its error member, so a new kind of
// notice without that member stops the build here instead of getting a wrong text.
std::string notice_text(const animation::AnimationNotice& notice) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, animation::AnimationDisabled>) {
          return lib::lang_text("die Animation ist ausgeschaltet", "the animation is switched off");
        } else if constexpr (std::is_same_v<N, animation::LogoNotAnimatable>) {
          return lib::lang_text(
              "nur ein erzeugtes oder importiertes Logo lässt sich animieren (kein Distributionslogo und nicht „kein "
              "Logo“)",
              "only a generated or imported logo can be animated (not a distribution logo or none)");
        } else if constexpr (std::is_same_v<N, animation::CapabilityMissing>) {
          return dv::localized("die Fähigkeit „{}“ ist auf diesem System nicht verfügbar",
                               "capability '{}' is not available on this system", n.capability);
        } else {
          return dv::localized("Animation: {}", "animation: {}", describe_animation_error(n.error));
        }
      },
      notice);
}

// Looks at the entry itself and does not follow a link, so a symbolic link whose target is gone
// still counts as existing and can be planned for removal. A failed lstat counts as absent.
bool lstat_exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

lib::Result<std::vector<PlannedComponent>> render_managed_files(const adapters::AdapterRegistry& registry,
                                                                const design::document::DesignModel& draft,
                                                                const system::SystemInfo& snapshot, const Scope& scope) {
  return render_managed_files(registry, draft, snapshot, scope, PlannerServices{});
}

// Without a scope the active terminal and shell are taken, and the draft's own settings decide on
// animation, prompt and system information. With a scope the names in it decide, and an empty one
// selects none of these. Steps 7 to 9 are called whatever the scope is.
lib::Result<std::vector<PlannedComponent>> render_managed_files(const adapters::AdapterRegistry& registry,
                                                                const design::document::DesignModel& draft,
                                                                const system::SystemInfo& snapshot, const Scope& scope,
                                                                const PlannerServices& services) {
  const auto& g = draft.global;
  const animation::AnimationBuilder& builder =
      services.animation ? *services.animation : animation::program_animation_builder();
  std::vector<PlannedComponent> plan;
  RenderCapabilities capabilities(snapshot);

  // 1. Terminals.
  const auto active_terminal = active_id(snapshot.active_terminal, snapshot.terminals);
  for (const auto& adapter : collect_detected_adapters(registry.terminals, snapshot)) {
    const std::string id = adapter->adapter_id();
    if (!taken(id, scope, active_terminal)) continue;
    // The terminal's capabilities with the shell the checks pick: the same set the animation,
    // prompt and fetch steps ask for when this is the first available terminal.
    const auto& caps = capabilities.of(CapabilityContext{id, std::nullopt});
    auto current = adapter->adapter_read_current();
    if (!current) return std::unexpected(current.error());
    // Reading can succeed with nothing to report; the draft is then laid over a default request.
    TerminalApplyRequest live = std::move(*current).value_or(TerminalApplyRequest{});
    Notes notes;
    TerminalApplyRequest request = resolve_terminal_settings(draft, id, std::move(live), caps, notes);
    if (const auto* found = adapters::capabilities::find_detected_terminal(snapshot.terminals, id))
      request.program_version = found->version;
    // These notes serve as the validation result: errors refuse the whole plan, and lesser issues
    // from this list are not copied into the component's notes.
    const auto issues = adapter->adapter_capability_notes(request);
    if (dv::has_errors(issues))
      return std::unexpected(refusal("die berechnete Konfiguration für das Terminal „{}“ hat die Prüfung nicht bestanden: {}",
                                     "resolved configuration for terminal '{}' failed validation: {}", id, issues));
    auto generated = adapter->adapter_generate(request);
    if (!generated) return std::unexpected(generated.error());
    // Notes from resolving the settings stay ahead of those the adapter adds while generating.
    for (auto& note : generated->notes) notes.push_back(std::move(note));
    plan.push_back(PlannedComponent{.component = id,
                                    .files = std::move(generated->files),
                                    .reload = std::move(generated->reload),
                                    .notes = std::move(notes)});
  }

  // 2. Start-up animation, prepared before the shells because their blocks name the player.
  const fs::path folder = registry.legacy_animation_dir ? *registry.legacy_animation_dir : fs::path();
  // The order of the names matters: the player comes first, and step 4 pairs them by index with
  // the player, manifest and frames texts.
  const auto names = animation::animation_file_names(folder);
  const fs::path& player = names[0];
  struct stat player_st {};
  const bool player_present = ::stat(player.c_str(), &player_st) == 0;
  bool build = false;
  bool remove = false;
  if (g.animation.play_at_start) {
    // A scope that leaves out "animation" means the files are neither built nor removed, whatever
    // the draft says about it.
    build = !scope || scope_has(scope, "animation");
  } else {
    // Without a scope the player alone decides, so a manifest or frames file left on its own does
    // not start a removal. A scope that names "animation" asks for removal in any case, and step 4
    // then checks each file for itself.
    remove = scope ? scope_has(scope, "animation") : player_present;
  }
  Notes animation_notes;
  std::optional<animation::AnimationFiles> built;
  if (build) {
    const auto& caps = capabilities.of(CapabilityContext{});
    // One detected shell of the three is enough here; it need not be the active one or part of the
    // scope.
    const bool shell_available = std::ranges::any_of(std::array{"bash", "zsh", "fish"}, [&](const char* shell) {
      return adapters::capabilities::is_component_detected(snapshot.shells, shell);
    });
    if (!shell_available) {
      // From here build stays true while built stays empty. Step 4 then goes down its removal
      // branch, so animation files from an earlier apply are planned for removal and the note
      // tells why. A notice from the builder below has the same effect.
      animation_notes.push_back(animation_note(lib::lang_text(
          "es ist keine passende Shell (Bash, Zsh oder Fish) installiert, aus der die Animation starten kann",
          "no supported shell (Bash, Zsh or Fish) is installed to start the animation from")));
    } else {
      const auto frames = builder.shared_animation_frames(draft, caps);
      if (const auto* notice = std::get_if<animation::AnimationNotice>(frames.get())) {
        animation_notes.push_back(animation_note(notice_text(*notice)));
      } else {
        // Unlike a notice, which just leaves the animation out, a failure to build the files ends
        // the whole plan. The flag is true if either setting asks for system information at start.
        auto files = builder.build_shared_animation_files(frames, g.fastfetch.run_at_start || g.animation.show_sysinfo);
        if (!files)
          return std::unexpected(AppError::validation_failed(
              dv::localized("Animation: {}", "animation: {}", files.error())));
        built = std::move(*files);
      }
    }
  }
  // Depends on built and not on build, since a notice or a missing shell leaves build true with no
  // player the shells could name.
  const std::optional<fs::path> player_for_shells = built ? std::optional<fs::path>(player) : std::nullopt;

  // 3. Shells.
  const auto active_shell = active_id(snapshot.active_shell, snapshot.shells);
  for (const auto& adapter : collect_detected_adapters(registry.shells, snapshot)) {
    const std::string id = adapter->adapter_id();
    if (!taken(id, scope, active_shell)) continue;
    const auto& caps = capabilities.of(CapabilityContext{std::nullopt, id});
    auto current = adapter->shell_read_current();
    if (!current) return std::unexpected(current.error());
    // Starts from what the adapter reads back, so settings that the code below does not touch,
    // such as the environment variables, are carried over into the new block.
    ShellApplyRequest request = std::move(*current).value_or(ShellApplyRequest{});
    request.shell_id = id;
    Notes notes;
    // Looks for values that seem copied unexpanded from the user's own configuration. PATH with
    // "/opt/bin:$PATH" is reported because of its name, EDITOR with " $VISUAL" because the first
    // character after the blanks is a dollar sign. GREETING with "costs $5" meets neither test and
    // passes. The loop just adds notes and leaves the request as it is.
    for (const auto& [name, value] : request.env_vars) {
      if (value.find('$') == std::string::npos) continue;
      const std::size_t start = value.find_first_not_of(" \t\n\r\f\v");
      const bool starts_with_dollar = start != std::string::npos && value[start] == '$';
      if (!name.ends_with("PATH") && !starts_with_dollar) continue;
      notes.push_back(ComponentNote{
          fmt::format("shell.{}.env.{}", id, name),
          fmt::format("the managed file already holds the literal text '{}' for {}; this is probably a copy of a "
                      "variable from your own config and may break your shell — please check the Zarnwick file and "
                      "remove the line if it is wrong",
                      value, name),
          true});
    }
    if (g.prompt.prompt_type == design::model::PromptType::Native) {
      request.prompt_hook.reset();
    } else if (require_capability(caps, "prompt.starship", "prompt.prompt_type", false, notes)) {
      request.prompt_hook = "starship";
    }
    // Three states: true and false are written out, while an unset value erases the option, so
    // that a choice read back from an earlier apply does not linger.
    if (g.prompt.transient) request.options["zarnwick_prompt_transient"] = *g.prompt.transient;
    else request.options.erase("zarnwick_prompt_transient");
    auto& tools = request.tool_integrations;
    // The two tool entries exclude each other. Running at start drops the alias entry; otherwise
    // the start entry goes, and the alias stays only for a layout whose group box is not None.
    if (g.fastfetch.run_at_start) {
      if (require_capability(caps, "sysinfo.fastfetch", "fastfetch.run_at_start", false, notes)) add_once(tools, "fastfetch");
      remove_all(tools, "fastfetch-alias");
    } else {
      remove_all(tools, "fastfetch");
      if (g.fastfetch.layout && g.fastfetch.layout->group_box != design::sysinfo::GroupBoxStyle::None)
        add_once(tools, "fastfetch-alias");
      else
        remove_all(tools, "fastfetch-alias");
    }
    const auto& styles = g.situation_styles;
    // A style that is present but sets neither colour does not count as coloured.
    auto coloured = [](const std::optional<design::model::SituationWindowStyle>& s) {
      return s && (s->background || s->foreground);
    };
    if (!styles || !(coloured(styles->root) || coloured(styles->ssh) || coloured(styles->git) || coloured(styles->error))) {
      request.situation_colors.reset();
    } else {
      // A present style without colours becomes a pair of two empty values, while a missing style
      // stays missing. Both can occur, since one coloured style among the four is enough to get
      // here.
      auto pair = [](const std::optional<design::model::SituationWindowStyle>& s) -> std::optional<adapters::SituationColorPair> {
        if (!s) return std::nullopt;
        return adapters::SituationColorPair{s->background, s->foreground};
      };
      adapters::ShellSituationColors colors;
      // If the palette lookup gives nothing, the defaults are RGB 18, 18, 18 for the background
      // and 220, 220, 220 for the foreground.
      colors.default_background = format_rgb_hex(
          workbench::draft::lookup_palette_role(g.palette, design::model::PaletteRole::Background).value_or(design::model::ColorRgb{0x12, 0x12, 0x12}));
      colors.default_foreground = format_rgb_hex(
          workbench::draft::lookup_palette_role(g.palette, design::model::PaletteRole::Foreground).value_or(design::model::ColorRgb{0xdc, 0xdc, 0xdc}));
      colors.root = pair(styles->root);
      colors.ssh = pair(styles->ssh);
      colors.git = pair(styles->git);
      colors.error = pair(styles->error);
      request.situation_colors = std::move(colors);
    }
    // Assigned in both cases, so a player path read back from the old block is cleared when there
    // is no player.
    request.animation_player = player_for_shells;
    const auto issues = adapter->shell_validate(request);
    if (dv::has_errors(issues))
      return std::unexpected(refusal("die berechnete Konfiguration für die Shell „{}“ hat die Prüfung nicht bestanden: {}",
                                     "resolved configuration for shell '{}' failed validation: {}", id, issues));
    auto rendered = adapter->shell_render_block(request);
    if (!rendered) return std::unexpected(rendered.error());
    plan.push_back(planned_component(id, std::move(rendered->files), std::move(notes)));
  }

  // 4. Start-up animation component.
  if (build || remove) {
    // Reached even when nothing could be built, so that the notes collected in step 2 still find a
    // component to travel with.
    PlannedComponent component = planned_component("animation", {}, std::move(animation_notes));
    if (built) {
      // The built texts are not needed after this: each goes into its planned file.
      std::string* texts[] = {&built->player, &built->manifest, &built->frames};
      for (std::size_t i = 0; i < names.size(); ++i) {
        auto existing = lib::read_file_shared(names[i], kAnimationCap);
        // An identical file is left out, so repeating an apply of an unchanged animation plans no
        // writes. The comparison has to come before the text is moved into the planned file.
        if (existing && **existing == *texts[i]) continue;
        component.files.push_back(adapters::new_planned_file(
            names[i],
            dv::localized("Datei der Start-Animation schreiben: {}", "Write the startup animation file {}",
                          names[i].string()),
            std::move(*texts[i])));
      }
    } else {
      // Serves both a switched-off animation and one that could not be built. Only entries that
      // exist are planned for removal.
      for (const auto& path : names)
        if (lstat_exists(path))
          component.files.push_back(PlannedFile{
              path,
              dv::localized("Datei der Start-Animation entfernen: {}", "Remove the startup animation file {}",
                            path.string()),
              adapters::managed::Remove{}});
    }
    // A component with notes but no files is kept, since the notes explain why no animation was
    // made; one with neither is dropped.
    if (!component.files.empty() || !component.notes.empty()) plan.push_back(std::move(component));
  }

  // 5. Prompt.
  for (const auto& adapter : collect_detected_adapters(registry.prompts, snapshot)) {
    const std::string id = adapter->adapter_id();
    // A scope that names the prompt overrides the test for a layout in the draft. The built
    // request is tested again below, so a prompt without a layout is skipped and not treated as an
    // error.
    if (scope ? !scope_has(scope, id) : !g.prompt.layout) continue;
    // Built anew for each adapter, because its notes are moved into the plan at the end of the
    // round.
    auto built_request = build_prompt_request(draft, capabilities.of(CapabilityContext{}));
    if (!built_request.request.layout) continue;
    const auto issues = adapter->prompt_validate(built_request.request);
    if (dv::has_errors(issues))
      return std::unexpected(refusal("die berechnete Konfiguration für den Prompt „{}“ hat die Prüfung nicht bestanden: {}",
                                     "resolved configuration for prompt '{}' failed validation: {}", id, issues));
    auto applied = adapter->prompt_apply(built_request.request);
    if (!applied) return std::unexpected(applied.error());
    plan.push_back(PlannedComponent{.component = id,
                                    .files = std::move(applied->files),
                                    .reload = std::move(applied->reload),
                                    .notes = std::move(built_request.notes)});
  }

  // 6. System information.
  for (const auto& adapter : collect_detected_adapters(registry.sysinfo, snapshot)) {
    const std::string id = adapter->adapter_id();
    // Without a scope a logo alone is enough reason to plan this component, even if the draft has
    // no layout of its own.
    if (scope ? !scope_has(scope, id) : !(g.fastfetch.layout || g.logo.mode != design::logo::LogoMode::Off)) continue;
    auto built_request = render_fastfetch_section(draft, capabilities.of(CapabilityContext{}));
    if (!built_request.request.layout) continue;
    const auto issues = adapter->sysinfo_validate(built_request.request);
    if (dv::has_errors(issues))
      return std::unexpected(refusal("die berechnete Konfiguration für „{}“ hat die Prüfung nicht bestanden: {}",
                                     "resolved configuration for '{}' failed validation: {}", id, issues));
    auto applied = adapter->sysinfo_apply(built_request.request);
    if (!applied) return std::unexpected(applied.error());
    plan.push_back(planned_component(id, std::move(applied->files), std::move(built_request.notes)));
  }

  // 7. and 8. depend on the draft alone.
  if (auto r = plan_terminal_overrides(registry, draft, snapshot, plan); !r) return std::unexpected(r.error());
  // Gets the plan by reference, as the overrides step does, so what either adds is covered by the
  // owner check that follows.
  if (auto r = services.fetch_sources ? plan_fetch_starter(draft, plan, *services.fetch_sources)
                                      : plan_fetch_starter(draft, plan);
      !r)
    return std::unexpected(r.error());

  // 9.
  if (auto r = check_planned_file_owners(plan); !r) return std::unexpected(r.error());
  return plan;
}

}  // namespace zarnwick::apply
