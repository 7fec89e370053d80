// One zone of the live system into a terminal's draft: window and font from the terminal's own
// settings, logo, system information and prompt from the starship and fastfetch files through
// the configuration import. Only that zone changes; what the user set in the draft that a live
// file cannot say (switched-off prompt items, the logo beside the system information) stays.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "adapters/fastfetch/runner.hpp"
#include "adapters/paths.hpp"
#include "adapters/registry/registry.hpp"
#include "design/model/prompt.hpp"
#include "design/store/draft.hpp"
#include "design/store/lock.hpp"
#include "design/validation/issue.hpp"
#include "images/background.hpp"
#include "import/colors.hpp"
#include "import/configs/configs.hpp"
#include "import/zone/draft_steps.hpp"
#include "import/zone/zone.hpp"
#include "lib/paths.hpp"
#include "system/scan.hpp"
#include "workbench/live/markers.hpp"
#include "workbench/view/view.hpp"

namespace zarnwick::import::zone {
namespace fs = std::filesystem;
namespace model = design::model;
namespace sysinfo = design::sysinfo;
namespace markers = workbench::live::markers;
using design::document::DesignModel;
using design::validation::localized;
using lib::lang_text;
using model::PaletteRole;

namespace {

using Step = std::expected<void, std::string>;

std::string errno_text(int err) { return lib::AppError::from_errno(err).text(); }

// ---- window and font ----------------------------------------------------------------------

bool is_ansi(PaletteRole role) { return role >= PaletteRole::Ansi0Black; }

// Live colours are laid over the draft's roles one at a time, so a role the live terminal does not
// report keeps its draft value. Opacity, blur, background image and decorations are overwritten as
// a whole.
void adopt_window(DesignModel& draft, const adapters::TerminalApplyRequest& live, const std::string& terminal) {
  model::RoleMap& roles = draft.global.palette.roles;
  for (const auto& [role, colour] : imported_colors_to_roles(live).roles) {
    // The cursor colour travels with the font zone, where adopt_font writes it as an override. The
    // window zone must leave both cursor roles as the draft has them.
    if (role == PaletteRole::Cursor || role == PaletteRole::CursorText) continue;
    // Background, foreground and the ANSI colours are taken in any case. Another role is updated
    // only if the draft already holds it, so adopting a window does not add roles to the palette.
    const bool always = role == PaletteRole::Background || role == PaletteRole::Foreground || is_ansi(role);
    if (always || roles.contains(role)) roles[role] = colour;
  }
  draft.global.transparency.opacity = live.background_opacity;
  draft.global.transparency.blur = live.background_blur;
  draft.global.background_image = live.background_image;
  draft.global.hide_decorations = live.hide_decorations;
  // Reset even when the live terminal shows no image, because the draft's image was just replaced
  // by the live state, empty or not.
  images::set_background_image_cleared_flag(draft, false);

  auto own = std::find_if(draft.terminal_assignments.begin(), draft.terminal_assignments.end(),
                          [&](const auto& a) { return a.terminal_id == terminal; });
  // An existing assignment takes the live padding even when it is absent, which clears an old
  // override. A new assignment is added only when there is a padding to hold, so no empty entry
  // appears.
  if (own != draft.terminal_assignments.end()) {
    own->overrides.padding = live.padding;
  } else if (live.padding) {
    design::document::TerminalAssignment added;
    added.terminal_id = terminal;
    added.overrides.padding = live.padding;
    draft.terminal_assignments.push_back(std::move(added));
  }
}

// The font zone covers the cursor as well: shape, colour, blinking and trail come over together
// with the font values.
void adopt_font(DesignModel& draft, const adapters::TerminalApplyRequest& live) {
  model::FontModel& font = draft.global.font;
  font.family = live.font_family;
  font.size = live.font_size;
  font.line_height_percent = live.line_height_percent;
  font.letter_spacing_px = live.letter_spacing_px;
  model::CursorModel& cursor = draft.global.cursor;
  cursor.shape = parse_cursor_shape_name(live.cursor_shape);
  // Without live colours, or without a cursor colour among them, the override is cleared rather
  // than left at the draft's old value.
  cursor.color_override = live.colors ? live.colors->cursor : std::nullopt;
  cursor.blink = live.cursor_blink;
  cursor.trail_enabled = live.cursor_trail;
}

// ---- the configuration files --------------------------------------------------------------

// The terminal's own copy in its folder when that entry exists (a dangling link included).
std::optional<fs::path> terminal_own_file(const std::string& terminal, std::string_view name) {
  auto folder = workbench::view::terminal_config_folder(terminal);
  if (!folder) return std::nullopt;
  fs::path own = *folder / name;
  std::error_code ec;
  // symlink_status does not follow the link. A dangling link is therefore returned and reported
  // later by check_source_file, where otherwise the shared configuration would quietly be read
  // instead.
  if (fs::symlink_status(own, ec).type() == fs::file_type::not_found) return std::nullopt;
  return own;
}

// The zone's own file is taken over only from a small regular file of the user, reached
// directly or through a link that stays inside the home folder.
Step check_source_file(const fs::path& path) {
  const std::string shown = path.string();
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    // errno is saved at once, because building the message may call functions that change it.
    const int err = errno;
    // A file that does not exist is no refusal: the design is then built without it being checked
    // any further.
    if (err == ENOENT) return {};
    return std::unexpected(localized("{} ist nicht lesbar: {}", "{} cannot be read: {}", shown, errno_text(err)));
  }
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    // canonical resolves the whole chain of links and fails when its end is missing, so a link to
    // a link is judged by its final target.
    const fs::path target = fs::canonical(path, ec);
    if (ec)
      return std::unexpected(localized("{} zeigt ins Leere: {}", "{} points to nothing: {}", shown,
                                     lib::AppError::from_error_code(ec).text()));
    auto home = lib::user_home_dir();
    // The home folder is resolved too, since the target already is. If /home/u were a link to
    // /data/u, the target /data/u/starship.toml would otherwise seem to lie outside /home/u.
    const fs::path canonical_home = home ? fs::canonical(*home, ec) : fs::path();
    if (!home || ec) return std::unexpected(lang_text("Persönlicher Ordner nicht gefunden.", "Home folder not found."));
    if (!adapters::path_is_inside(target, canonical_home))
      return std::unexpected(localized("{} verweist außerhalb deines persönlichen Ordners und wird nicht übernommen.",
                                     "{} points outside your home folder and is not taken over.", shown));
  }
  // stat follows the link, unlike the lstat above, so type, owner and size below are those of the
  // target. For a plain file the values are simply read again.
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    return std::unexpected(errno_text(err));
  }
  if (!S_ISREG(st.st_mode))
    return std::unexpected(localized("{} ist keine normale Datei.", "{} is not a regular file.", shown));
  if (st.st_uid != ::geteuid())
    return std::unexpected(localized("{} gehört einem anderen Benutzer.", "{} belongs to another user.", shown));
  // The limit itself is still accepted: 1048576 bytes pass, 1048577 are refused.
  if (static_cast<std::uintmax_t>(st.st_size) > kAdoptFileCap)
    return std::unexpected(localized("{} ist zu groß (über 1 MiB).", "{} is too large (over 1 MiB).", shown));
  return {};
}

// Builds a complete design from the live files, from which the caller then copies one zone. For
// both tools the terminal's own copy wins over the general configuration. If neither exists for
// fastfetch, its path stays absent and the import decides what to do without it.
std::expected<DesignModel, std::string> built_design(const std::string& terminal, std::string_view zone) {
  const system::SystemInfo snapshot = system::scan_system();
  ImportSourcePaths source;
  source.starship_file = terminal_own_file(terminal, "starship.toml")
                             .value_or(adapters::starship_config_path().config_path);
  if (auto own = terminal_own_file(terminal, "fastfetch.jsonc")) {
    source.fastfetch_file = std::move(*own);
  } else if (auto configured = adapters::fastfetch::fastfetch_context().config_path) {
    source.fastfetch_file = std::move(*configured);
  }
  // Only the file the zone is taken from is checked here: starship for the prompt, fastfetch for
  // logo and system information. An oversized fastfetch file thus does not make this check refuse
  // a prompt.
  const std::optional<fs::path>& checked = zone == "prompt" ? source.starship_file : source.fastfetch_file;
  if (checked)
    if (auto passed = check_source_file(*checked); !passed) return std::unexpected(std::move(passed.error()));
  return configs::build_design_from_configs(snapshot, source).design;
}

// ---- logo and system information ----------------------------------------------------------

void adopt_logo(DesignModel& draft, const DesignModel& built) {
  draft.global.logo = built.global.logo;
  // The logo markers describe the draft's earlier logo, so they go together with it.
  remove_zone_draft_keys(draft.extra, "logo");
  auto& own = draft.global.fastfetch.layout;
  const auto& live = built.global.fastfetch.layout;
  // Part of the logo's settings sits in the fastfetch layout next to the item list. With both
  // layouts present only the logo settings move and the draft's items stay. With no live layout
  // they return to the defaults of an empty layout. With no draft layout there are no items to
  // protect, so the whole live layout comes in.
  if (own && live) copy_fetch_logo_settings(*own, *live);
  else if (own) copy_fetch_logo_settings(*own, sysinfo::FetchLayout{});
  else if (live) own = *live;
}

// Replaces the whole fastfetch part of the draft and then puts the draft's logo settings back, the
// mirror image of adopt_logo.
void adopt_sysinfo(DesignModel& draft, const DesignModel& built) {
  // This must be a copy made before the assignment below, which overwrites the layout it is read
  // from.
  const std::optional<sysinfo::FetchLayout> kept = draft.global.fastfetch.layout;
  remove_zone_draft_keys(draft.extra, "sysinfo");
  draft.global.fastfetch = built.global.fastfetch;
  // The start flag comes from the shell detection and not from the built design, so it has to be
  // set after the assignment above. No answer from the detection counts as false.
  draft.global.fastfetch.run_at_start = workbench::view::detect_current_shell().value_or(false);
  // Adopting the system information never changes the logo.
  if (kept && draft.global.fastfetch.layout) copy_fetch_logo_settings(*draft.global.fastfetch.layout, *kept);
}

// ---- prompt -------------------------------------------------------------------------------

const model::LayoutItem* first_item(const model::StarshipLayout& layout, std::string_view module) {
  // Lines are searched from the top, so a module that occurs twice yields its earliest item. The
  // pointer leads into the layout and holds only until its lines change.
  for (const auto& line : layout.lines)
    for (const auto& item : line)
      if (item.module == module) return &item;
  return nullptr;
}

// An absent colour, or one held in another form than RGB, never matches, so the caller leaves such
// a value alone.
bool is_rgb(const std::optional<model::ColorValue>& value, const model::ColorRgb& colour) {
  const auto* rgb = value ? std::get_if<model::ColorRgb>(&*value) : nullptr;
  return rgb && *rgb == colour;
}

// Takes the generator's defaults back out where the draft had none, so the adopted layout does
// not pin colours, padding and symbols the user never chose.
void drop_generated_defaults(model::StarshipLayout& live, const model::StarshipLayout& own) {
  // A padding of 1 is dropped only on an unchanged separator style and where the draft had 0. Any
  // other live padding, such as 2, is kept.
  if (live.separator != model::PromptSeparator::None && live.separator == own.separator && own.padding == 0 &&
      live.padding == 1)
    live.padding = 0;

  // The success symbol is copied before either field is reset, because the error symbol is
  // compared with it. If both are \"➜\" and the draft names neither, the error symbol goes and the
  // success symbol stays; if both are \"❯\", both go.
  const std::string success = live.success_symbol.value_or("❯");
  if (!own.error_symbol && live.error_symbol == success) live.error_symbol.reset();
  if (!own.success_symbol && success == "❯") live.success_symbol.reset();

  const bool plain = live.separator == model::PromptSeparator::None;
  for (auto& line : live.lines)
    for (auto& item : line) {
      // Items are matched by module name with the draft's first item of that name. A module that
      // is new to the draft, or unknown to the catalogue, keeps its live colours.
      const model::LayoutItem* mine = first_item(own, item.module);
      const model::PromptModuleSpec* row = model::prompt_catalog_find_module(item.module);
      if (!mine || !row) continue;
      // On a prompt without separators the catalogue's background colour serves as the text
      // colour, so that is the value to compare with. The character module is the exception and is
      // compared with its real text colour.
      const model::ColorRgb default_fg =
          plain && item.module != "character" ? row->default_bg : row->default_fg;
      if (!mine->fg && is_rgb(item.fg, default_fg)) item.fg.reset();
      if (!mine->bg && is_rgb(item.bg, row->default_bg)) item.bg.reset();
    }
}

// A live file cannot say that an item is switched off: put the draft's back where they were.
void restore_switched_off_items(model::StarshipLayout& live, const model::StarshipLayout& own) {
  // Only lines that both layouts have are walked. A switched-off item on the draft's third line is
  // not restored when the live prompt has two.
  for (std::size_t i = 0; i < own.lines.size() && i < live.lines.size(); ++i)
    for (std::size_t j = 0; j < own.lines[i].size(); ++j) {
      const model::LayoutItem& item = own.lines[i][j];
      // An enabled item that the live file lacks was really removed and stays away. A switched-off
      // one that appears anywhere in the live prompt is not added a second time.
      if (item.enabled || first_item(live, item.module)) continue;
      auto& line = live.lines[i];
      // The old column is used as far as the line reaches. With directory, a switched-off
      // git_branch and character in the draft, and directory and character live, git_branch
      // returns at column 1 between them. An old column of 3 on a line with one item becomes 1,
      // the end.
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(std::min(j, line.size())), item);
    }
}

void adopt_prompt(DesignModel& draft, const DesignModel& built) {
  // Worked on as a copy, because the draft's old prompt is still needed to compare with until the
  // move below.
  model::PromptModel prompt = built.global.prompt;
  // If the live files say nothing about the transient prompt, the draft's choice is kept.
  if (!prompt.transient) prompt.transient = draft.global.prompt.transient;
  if (prompt.layout && draft.global.prompt.layout) {
    drop_generated_defaults(*prompt.layout, *draft.global.prompt.layout);
    restore_switched_off_items(*prompt.layout, *draft.global.prompt.layout);
  }
  draft.global.prompt = std::move(prompt);

  const std::string before_key(markers::kPromptAccentBefore);
  std::optional<commands::Json> before;
  if (auto it = draft.extra.find(before_key); it != draft.extra.end()) {
    // The marker is taken out of the draft whatever happens next, but its value is still needed to
    // settle the accent.
    before = std::move(it->second);
    draft.extra.erase(it);
  }
  model::RoleMap& roles = draft.global.palette.roles;
  // The accent is touched only if the draft has one. It takes the live accent, unless the marker
  // held false or the live design has no accent; in both of these cases the role is removed.
  if (roles.contains(PaletteRole::Accent)) {
    const bool switched_off = before && *before == commands::Json(false);
    const auto live_accent = built.global.palette.roles.find(PaletteRole::Accent);
    if (!switched_off && live_accent != built.global.palette.roles.end())
      roles[PaletteRole::Accent] = live_accent->second;
    else
      roles.erase(PaletteRole::Accent);
  }
  draft.extra.erase(std::string(markers::kPromptAccentEdited));
}

bool is_adoptable_zone(std::string_view zone) {
  return zone == "window" || zone == "font" || zone == "logo" || zone == "sysinfo" || zone == "prompt";
}

}  // namespace

// This list defines which layout fields count as logo. Adopting a logo copies them in, while
// taking over system information uses them to keep the draft's logo, so a logo field missing here
// would be lost or changed by the wrong zone.
void copy_fetch_logo_settings(sysinfo::FetchLayout& target, const sysinfo::FetchLayout& source) {
  target.logo = source.logo;
  target.logo_position = source.logo_position;
  target.logo_padding = source.logo_padding;
  target.logo_color = source.logo_color;
  target.logo_preserve_aspect_ratio = source.logo_preserve_aspect_ratio;
  target.logo_padding_bottom = source.logo_padding_bottom;
  target.logo_spin = source.logo_spin;
  target.logo_spin_speed = source.logo_spin_speed;
  target.logo_spin_tilt = source.logo_spin_tilt;
}

// Terminal and zone are settled before the lock is taken. Reading the live state, changing the
// draft and saving then happen under it. The changes go into a loaded copy, so a return before
// store_zone_draft leaves the stored draft as it was.
std::expected<void, std::string> adopt_system_zone(std::string_view terminal_id, std::string_view zone) {
  auto terminal = adapters::registry::resolve_terminal_id(terminal_id);
  if (!terminal) return std::unexpected(std::move(terminal.error()));
  if (!is_adoptable_zone(zone)) return std::unexpected(unknown_zone_message(zone));

  // The lock has to come before the load. Otherwise a change saved by someone else between load
  // and save would be overwritten with the older state.
  design::store::DraftLockGuard guard = design::store::acquire_draft_lock();
  auto draft = design::store::load_draft_for_target_terminal(*terminal);
  if (!draft) return std::unexpected(std::move(draft.error()));
  if (zone == "window" || zone == "font") {
    auto live = configs::read_terminal_settings(*terminal);
    if (!live) return std::unexpected(std::move(live.error()));
    if (zone == "window") adopt_window(*draft, *live, *terminal);
    else adopt_font(*draft, *live);
  } else {
    auto built = built_design(*terminal, zone);
    if (!built) return std::unexpected(std::move(built.error()));
    if (zone == "logo") adopt_logo(*draft, *built);
    else if (zone == "sysinfo") adopt_sysinfo(*draft, *built);
    else adopt_prompt(*draft, *built);
  }
  if (auto saved = store_zone_draft(*draft, *terminal); !saved)
    return std::unexpected(lib::describe_app_error(saved.error()));
  // Given back explicitly once the save has succeeded; on the early returns the guard just goes
  // out of scope.
  design::store::release_draft_lock(std::move(guard));
  return {};
}

commands::Outcome v2_adopt_system_zone(const commands::Args& args) {
  if (auto adopted = adopt_system_zone(args.text("terminalId"), args.text("zone")); !adopted)
    return commands::fail_message(std::move(adopted.error()));
  return commands::ok();
}

}  // namespace zarnwick::import::zone
