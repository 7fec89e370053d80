// The terminal-only dirty flag against files in a throw-away home: what an apply would write
// for a draft reads back as not dirty, one changed value makes it dirty.
#include <gtest/gtest.h>

#include <functional>

#include "adapters/managed/edits.hpp"
#include "adapters/registry/registry.hpp"
#include "design/model/color.hpp"
#include "persistence/saved_state.hpp"
#include "support/temp_home.hpp"
#include "workbench/draft/dirty.hpp"

namespace zarnwick::workbench::draft {
namespace {

using design::document::DesignModel;
using design::model::ColorRgb;
using design::model::PaletteRole;

PaletteRole kAnsi(int i) { return design::model::ansi_role(static_cast<std::size_t>(i)); }

// A draft that sets only terminal values.
DesignModel terminal_draft() {
  // Sets the same values that request_of passes on. A value added here but not there would never
  // be written, and the draft would stay dirty after the apply.
  DesignModel d;
  auto& roles = d.global.palette.roles;
  roles[PaletteRole::Background] = ColorRgb{0x1e, 0x1e, 0x2e};
  roles[PaletteRole::Foreground] = ColorRgb{0xcd, 0xd6, 0xf4};
  // The red part rises in steps of 16, from 0 to 240 for i = 15, so it fits a byte and gives each
  // of the sixteen colours its own value. A swapped index therefore shows up in the comparison.
  for (int i = 0; i < 16; ++i) roles[kAnsi(i)] = ColorRgb{static_cast<std::uint8_t>(16 * i), 0x40, 0x80};
  d.global.font.family = "DejaVu Sans Mono";
  d.global.font.size = 13.0f;
  d.global.cursor.shape = design::model::CursorShape::Beam;
  return d;
}

// The request an apply would hand the adapter for that draft.
adapters::TerminalApplyRequest request_of(const DesignModel& d, const std::string& terminal) {
  // Reads the roles with at(), which throws for a missing one, so the draft must hold background,
  // foreground and all sixteen ANSI colours.
  adapters::TerminalApplyRequest r;
  r.terminal_id = terminal;
  adapters::TerminalColors c;
  const auto& roles = d.global.palette.roles;
  c.name = "Zarnwick";
  c.background = roles.at(PaletteRole::Background);
  c.foreground = roles.at(PaletteRole::Foreground);
  for (int i = 0; i < 16; ++i) c.ansi[i] = roles.at(kAnsi(i));
  r.colors = c;
  r.font_family = d.global.font.family;
  r.font_size = d.global.font.size;
  // Written out by hand rather than taken from the draft, so it has to match the Beam shape set in
  // terminal_draft.
  r.cursor_shape = "beam";
  return r;
}

// Goes from request to plan, from plan to resolved file states, and writes each state straight to
// disk. The ASSERT macros return only from this helper, so after a failure here the calling test
// carries on and its later checks run against incomplete files.
void apply_without_engine(const adapters::TerminalAdapter& adapter, const adapters::TerminalApplyRequest& r) {
  auto plan = adapter.adapter_generate(r);
  ASSERT_TRUE(plan) << lib::describe_app_error(plan.error());
  auto states = adapters::managed::resolve_managed_edits({*plan});
  ASSERT_TRUE(states) << lib::describe_app_error(states.error());
  for (const auto& s : *states) ASSERT_TRUE(persistence::write_saved_state(s)) << s.path;
}

// GoogleTest builds a new fixture for each parameter, so every terminal id starts in its own empty
// home and no test sees the configuration another one wrote.
class TerminalDraftDirty : public ::testing::TestWithParam<std::string> {
 protected:
  test::TempHome home_;
};

TEST_P(TerminalDraftDirty, AppliedDraftReadsBackCleanAndOneChangeMakesItDirty) {
  const std::string id = GetParam();
  const DesignModel draft = terminal_draft();
  EXPECT_TRUE(terminal_draft_dirty(id, draft)) << "nothing configured yet";
  const auto registry = adapters::build_adapter_registry();
  auto adapter = adapters::find_terminal_adapter(registry.terminals, id);
  ASSERT_TRUE(adapter);
  apply_without_engine(*adapter, request_of(draft, id));

  auto current = adapter->adapter_read_current();
  ASSERT_TRUE(current && *current);
  // The summaries are compared field by field before the single dirty flag is asked for, so that a
  // failing round trip names the value that changed on its way through the file.
  const DesignSummary live = *summarize_live_terminal(*current);
  const DesignSummary wanted = workbench::live::summarize_design(draft);
  EXPECT_EQ(live.bg, wanted.bg);
  EXPECT_EQ(live.fg, wanted.fg);
  EXPECT_EQ(live.ansi, wanted.ansi);
  EXPECT_EQ(live.font_family, wanted.font_family);
  EXPECT_EQ(live.font_size, wanted.font_size);
  EXPECT_EQ(live.cursor_style, wanted.cursor_style);
  EXPECT_FALSE(terminal_draft_dirty(id, draft));

  // Every change is made to a fresh copy of the applied draft, so each must make it dirty by
  // itself. Letter spacing is not set in the draft at all: this case covers a value that was
  // added, the others cover values that were replaced.
  for (auto change : std::vector<std::function<void(DesignModel&)>>{
           [](DesignModel& d) { d.global.font.size = 14.0f; },
           [](DesignModel& d) { d.global.palette.roles[PaletteRole::Ansi3Yellow] = ColorRgb{1, 2, 3}; },
           [](DesignModel& d) { d.global.cursor.shape = design::model::CursorShape::Block; },
           [](DesignModel& d) { d.global.font.letter_spacing_px = 3; }}) {
    DesignModel changed = draft;
    change(changed);
    EXPECT_TRUE(terminal_draft_dirty(id, changed));
  }
}

// Each name serves both as the id looked up in the registry and as the terminal passed to the
// dirty check. An id without an adapter fails at the lookup.
INSTANTIATE_TEST_SUITE_P(EveryTerminal, TerminalDraftDirty,
                         ::testing::Values("kitty", "alacritty", "ghostty", "foot", "konsole", "terminator",
                                           "wezterm"));

TEST(TerminalDraftDirtyPrompt, SegmentsFromTheGlobalStarshipFileOnly) {
  test::TempHome home;
  // Live file and draft agree on the font size, the only value set so far, so the later results
  // for kitty depend on the prompt alone.
  home.write(".config/kitty/kitty.conf", "font_size 13.0\n");
  DesignModel draft;
  draft.global.font.size = 13.0f;
  EXPECT_FALSE(terminal_draft_dirty("kitty", draft));
  EXPECT_TRUE(terminal_draft_dirty("no-such-terminal", draft)) << "no settings: every set value is dirty";

  // A draft prompt layout of user and dir blocks against the live starship.toml.
  design::model::StarshipLayout layout;
  // Both modules go into the first line, while each pass also appends a line. After two passes
  // there is one line with username and directory and an empty second one, which the resize below
  // removes.
  for (std::string m : {"username", "directory"}) {
    design::model::LayoutItem item;
    item.module = m;
    layout.lines.push_back({});
    layout.lines.front().push_back(item);
  }
  layout.lines.resize(1);
  draft.global.prompt.layout = layout;
  // Makes sure that the draft really has segments to compare. If they were unset, the later checks
  // for a clean draft would pass without looking at the prompt file.
  ASSERT_TRUE(workbench::live::summarize_design(draft).segments);
  EXPECT_TRUE(terminal_draft_dirty("kitty", draft)) << "no starship.toml";
  home.write(".config/starship.toml", "format = \"$username$directory\"\n");
  EXPECT_FALSE(terminal_draft_dirty("kitty", draft)) << workbench::live::summarize_design(draft).segments->size();
  home.write(".config/kitty/starship.toml", "format = \"$directory\"\n");
  EXPECT_FALSE(terminal_draft_dirty("kitty", draft)) << "a terminal's own copy is not read";
  // One more module in the live format than in the draft is enough to make the draft dirty.
  home.write(".config/starship.toml", "format = \"$username$directory$git_branch\"\n");
  EXPECT_TRUE(terminal_draft_dirty("kitty", draft));
  home.write(".config/starship.toml", "format = [\n");
  EXPECT_TRUE(terminal_draft_dirty("kitty", draft)) << "unreadable prompt: segments unset";

  // The other prompt values are never read here.
  DesignModel transient;
  // Only the transient value is set in this draft. It counts as dirty because the live side has no
  // value for it, whatever the prompt file holds.
  transient.global.prompt.transient = true;
  EXPECT_TRUE(terminal_draft_dirty("kitty", transient));
}

}  // namespace
}  // namespace zarnwick::workbench::draft
