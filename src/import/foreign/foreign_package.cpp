/*
 * Turns a folder or an archive from elsewhere into an import preview with a design, components per
 * tool, script notes and warnings. An archive is first unpacked into a temporary folder; from
 * there on both cases share one root. Walk sorts the files below that root into a Scan, whose
 * first hit per tool feeds the configuration import. Logo files and frame folders then fill in
 * only what the configurations left open. Validation and the list of missing building blocks come
 * last, because they judge the finished design.
 */
#include "import/foreign/foreign_package.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "adapters/paths.hpp"
#include "design/validation/design.hpp"
#include "foundation/ansi.hpp"
#include "import/archive_guard.hpp"
#include "import/blocks/building_blocks.hpp"
#include "import/configs/configs.hpp"
#include "lib/files.hpp"
#include "lib/utf8.hpp"
#include "system/text/text.hpp"

namespace zarnwick::import {
namespace fs = std::filesystem;
namespace text = system::text;
using lib::AppError;
using lib::lang_text;
using lib::Unexpected;

namespace {

// The length test has to come first: for a shorter s the subtraction would wrap around and substr
// would throw.
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
// No length test is needed, since substr cuts the count to what is there and a shorter s then
// compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The label of the package, from which the design's name is also built. Paths such as ".", ".." or
// "/" yield no usable name and get the translated fallback.
std::string source_name_of(const fs::path& path) {
  // "pack/" names the folder pack, as the user chose it.
  const fs::path name = path.has_filename() ? path.filename() : path.parent_path().filename();
  if (name.empty() || name == "." || name == "..") return lang_text("Fremdes Paket", "Foreign package");
  return lib::path_to_lossy_text(name);
}

// The archive suffixes, each trailing repetition removed, in this order; case-sensitive.
std::string template_stem(std::string name) {
  // One pass over the list, so the order shows in mixed names: "theme.zip.tar" becomes "theme",
  // while "theme.tar.zip" becomes "theme.tar", because .tar has been tried before .zip comes off.
  for (std::string_view suffix : {".tar.gz", ".tgz", ".tar.xz", ".tar", ".zip"})
    while (ends_with(name, suffix)) name.resize(name.size() - suffix.size());
  return name;
}

// Decides by the file name alone, not by the content. The name is lowered first, so "THEME.ZIP"
// counts as Zip; an unknown suffix gives nullopt, which the caller turns into a validation error.
std::optional<ArchiveFormat> archive_format_of(const fs::path& path) {
  const std::string name = text::ascii_lower(lib::path_to_lossy_text(path.filename()));
  for (std::string_view suffix : {".tar.gz", ".tgz", ".tar.xz", ".txz", ".tar"})
    if (ends_with(name, suffix)) return ArchiveFormat::Tar;
  if (ends_with(name, ".zip")) return ArchiveFormat::Zip;
  return std::nullopt;
}

struct Scan {
  // One slot per tool, held by the first matching file of the walk.
  std::optional<fs::path> kitty, alacritty, starship, fastfetch, fish;
  // These collect every match in walk order. The analysis uses only the first logo and the first
  // frame folder, but goes through all scripts and unmanaged files.
  std::vector<fs::path> logos, animation_scripts, frame_folders, scripts, unmanaged;
  std::vector<std::string> unread;  // relative
  bool cut_short = false;
};

// Good for one run per object, since run() moves the collected Scan out. relative() stays usable
// afterwards because root_ is left in place.
class Walk {
 public:
  explicit Walk(fs::path root) : root_(std::move(root)) {}

  // Works on the path text alone, without touching the disk. With the root "/pkg", "/pkg/a/b.conf"
  // becomes "a/b.conf"; a path that does not lie below the root is shown in full.
  std::string relative(const fs::path& p) const {
    const fs::path rel = p.lexically_relative(root_);
    if (rel.empty() || *rel.begin() == "..") return lib::path_to_lossy_text(p);
    return lib::path_to_lossy_text(rel);
  }

  // Walks with its own stack instead of recursion. The files of a folder are classified before
  // those of its subfolders, so a kitty.conf at the root wins over one further down. Between
  // sibling folders the order depends on the directory listing, which is not sorted.
  Scan run() {
    std::vector<std::pair<fs::path, int>> pending{{root_, 0}};
    std::size_t files = 0;
    while (!pending.empty()) {
      auto [folder, depth] = std::move(pending.back());
      pending.pop_back();
      // The root has depth 0, so folders at depth kForeignWalkDepth are still read and those one
      // level deeper are not.
      if (depth > kForeignWalkDepth) continue;
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code status_error;
        // Does not follow links: a symbolic link is neither a directory nor a regular file here
        // and is passed over. This keeps the walk from running in circles or leaving the root
        // through a link.
        const auto status = fs::symlink_status(entry, status_error);
        if (status_error) continue;
        const std::string name = text::ascii_lower(lib::path_to_lossy_text(entry.filename()));
        if (fs::is_directory(status)) {
          // Skipped before being pushed, so the contents of these folders do not use up the file
          // limit.
          if (name == ".git" || name == ".cache" || name == "node_modules") continue;
          // The folder is noted and still walked like any other, so its files count towards the
          // limit too.
          if (name == "frames") scan_.frame_folders.push_back(entry);
          pending.emplace_back(entry, depth + 1);
        } else if (fs::is_regular_file(status)) {
          // Counts regular files over the whole walk, including those too large to read. The first
          // file above the limit is dropped, and what was gathered up to then is returned as a
          // partial result.
          if (++files > kForeignFileCount) {
            scan_.cut_short = true;
            return std::move(scan_);
          }
          std::error_code size_error;
          const auto size = fs::file_size(entry, size_error);
          // A file listed as unread is not classified, so it cannot take a tool's slot. A file
          // whose size cannot be determined is treated the same way.
          if (size_error || size > kForeignFileSize) {
            scan_.unread.push_back(relative(entry));
            continue;
          }
          classify(entry, name);
        }
      }
    }
    return std::move(scan_);
  }

 private:
  // Expects the name already in lower case. The tests run from specific to general and stop at the
  // first match, so a file lands in at most one list of the Scan.
  void classify(const fs::path& file, const std::string& name) {
    // Returns false when the slot is taken, and the file then goes on to the later tests: a second
    // kitty.conf below a "neofetch" folder ends up as unmanaged.
    auto take = [&](std::optional<fs::path>& slot) {
      if (slot) return false;
      slot = file;
      return true;
    };
    if (name == "kitty.conf" && take(scan_.kitty)) return;
    if (name == "config.fish" && take(scan_.fish)) return;
    if ((name == "config.jsonc" || name == "fastfetch.jsonc") && take(scan_.fastfetch)) return;
    if ((name == "alacritty.yml" || name == "alacritty.toml") && take(scan_.alacritty)) return;
    if (name == "starship.toml" && take(scan_.starship)) return;
    if (ends_with(name, ".ascii") || ends_with(name, ".ansi") || (starts_with(name, "logo") && ends_with(name, ".txt"))) {
      scan_.logos.push_back(file);
      return;
    }
    // The script is only read as text. Any one of the three case-sensitive words makes it an
    // animation script; one that cannot be read goes to the plain scripts and still gets a note.
    if (ends_with(name, ".sh") || name == "fish_greeting") {
      const auto script = lib::read_text_file_capped(file, kForeignFileSize);
      const bool animation = script && (contains(*script, "frames") || contains(*script, "CYCLES") ||
                                        contains(*script, "FRAME_DELAY"));
      (animation ? scan_.animation_scripts : scan_.scripts).push_back(file);
      return;
    }
    static constexpr std::array<std::string_view, 9> kUnmanagedWords = {
        "bspwmrc", "polybar", "rofi", "tmux", "picom", "waybar", "hyprland", "sway", "i3"};
    // The word list is matched against the file name, but neofetch and pfetch against the whole
    // relative path, so "neofetch/config.conf" counts as well. Using the relative path keeps
    // folders above the root out of the match.
    const std::string path_lower = text::ascii_lower(relative(file));
    if (std::any_of(kUnmanagedWords.begin(), kUnmanagedWords.end(), [&](auto w) { return contains(name, w); }) ||
        ends_with(name, ".bashrc") || ends_with(name, ".zshrc") || contains(path_lower, "neofetch") ||
        contains(path_lower, "pfetch"))
      scan_.unmanaged.push_back(file);
  }

  fs::path root_;
  Scan scan_;
};

// The frame files of a frame folder: regular files named "frame…", sorted by path, at most 160.
std::vector<fs::path> frame_files(const fs::path& folder) {
  std::vector<fs::path> frames;
  std::error_code ec;
  // Counts every entry and not just frames, so a folder full of other files cannot stretch the
  // loop beyond kFrameFolderEntries.
  std::size_t seen = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && seen < kFrameFolderEntries;
       it.increment(ec), ++seen) {
    std::error_code status_error;
    const auto status = fs::symlink_status(it->path(), status_error);
    if (status_error || !fs::is_regular_file(status)) continue;
    std::error_code size_error;
    const auto size = fs::file_size(it->path(), size_error);
    if (size_error || size > kForeignFileSize) continue;
    // Compared in the original spelling, unlike the names in the walk: "Frame1.txt" is not taken.
    if (!starts_with(lib::path_to_lossy_text(it->path().filename()), "frame")) continue;
    frames.push_back(it->path());
  }
  std::sort(frames.begin(), frames.end());
  // The cut comes after the sort, so the frames kept are the first by path and not the first the
  // folder happened to list.
  if (frames.size() > kFramesTaken) frames.resize(kFramesTaken);
  return frames;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (auto line : text::split_lines(text)) lines.emplace_back(line);
  return lines;
}

// Reads only the head of the script, limited in bytes and then in lines, so a long script costs no
// more than a short one.
std::string script_snippet(const fs::path& script) {
  const auto head = lib::read_file_head(script, kScriptNoteBytes, true);
  if (!head)
    return lang_text("(Skriptdatei konnte nicht als UTF-8 gelesen werden)", "(script file could not be read as UTF-8)");
  // The byte limit can fall in the middle of a character, so the text is decoded leniently instead
  // of being rejected.
  const std::string decoded = lib::lossy_utf8(*head);
  std::string snippet;
  std::size_t taken = 0;
  for (auto line : text::split_lines(decoded)) {
    if (taken == kScriptNoteLines) break;
    // Puts the line break before each line but the first, so three lines get two breaks and the
    // snippet does not end in one.
    if (taken++) snippet += '\n';
    snippet.append(line);
  }
  return snippet;
}

// A missing script is named by its place in the package, as every other path of the preview:
// an unpacked package's folder is gone once the analysis returns.
void name_scripts_by_package_path(std::vector<packages::MissingBuildingBlock>& blocks, const fs::path& root) {
  // The opening quote and the closing slash are part of the search text, so only a quoted path
  // below the root matches: with the root "/tmp/p", "'/tmp/p/run.sh'" becomes "'run.sh'". The
  // replacement puts the quote back.
  std::string prefix = "'" + lib::path_to_lossy_text(root);
  if (!prefix.ends_with('/')) prefix += '/';
  for (auto& block : blocks) {
    if (block.kind != packages::BuildingBlockKind::Script || !block.guidance) continue;
    if (const auto at = block.guidance->find(prefix); at != std::string::npos) block.guidance->replace(at, prefix.size(), "'");
  }
}

}  // namespace

platform::json::Json to_json(const ImportPreview& preview) {
  using platform::json::Json;
  Json out = Json::object();
  out["design"] = design::document::to_json(preview.design);
  Json components = Json::array();
  for (const auto& component : preview.components) components.push_back(to_json(component));
  out["components"] = std::move(components);
  out["extracted_summary"] = preview.extracted_summary;
  out["recognized_files"] = preview.recognized_files;
  out["unmanaged_files"] = preview.unmanaged_files;
  Json notes = Json::array();
  for (const auto& note : preview.script_notes) {
    Json j = Json::object();
    j["file_path"] = note.file_path;
    j["title"] = note.title;
    j["snippet"] = note.snippet;
    notes.push_back(std::move(j));
  }
  out["script_notes"] = std::move(notes);
  Json blocks = Json::array();
  for (const auto& block : preview.missing_building_blocks) blocks.push_back(packages::missing_building_block_to_json(block));
  out["missing_building_blocks"] = std::move(blocks);
  out["warnings"] = preview.warnings;
  out["source_name"] = preview.source_name;
  out["is_valid"] = preview.is_valid;
  return out;
}

// Only opening and unpacking the package can return an error. Once the walk has begun, problems
// show up as warnings, failed components or absent parts, and a preview is always returned.
lib::Result<ImportPreview> analyse_foreign_package(const fs::path& path, const system::SystemInfo& snapshot) {
  ImportPreview preview;
  preview.source_name = source_name_of(path);

  // ---- the root: the folder itself, or the archive unpacked under the guard ----
  std::optional<adapters::TempFolder> unpacked;  // removed on every way out
  fs::path root = path;
  std::error_code ec;
  // Follows links, unlike the walk: the path named by the user may itself be a link to a folder or
  // an archive.
  const auto status = fs::status(path, ec);
  if (!fs::is_directory(status)) {
    // Anything that is neither a folder nor a regular file ends here, so a device or socket gets
    // the same message as a missing path.
    if (!fs::is_regular_file(status)) {
      const std::string shown = lib::path_to_lossy_text(path);
      return Unexpected(AppError::io(lib::IoKind::NotFound, lang_text(fmt::format("Pfad existiert nicht: {}", shown),
                                                                       fmt::format("Path does not exist: {}", shown))));
    }
    // The size is checked before the temporary folder is created and before any unpacking begins.
    const auto size = fs::file_size(path, ec);
    if (ec) return Unexpected(AppError::from_error_code(ec));
    if (size > kForeignArchiveLimit) return archive_too_large(size);
    auto folder = adapters::TempFolder::create_with_prefix("zarnwick_foreign_");
    if (!folder) return Unexpected(folder.error());
    // Moved into the variable of the outer scope because root will point into this folder, and
    // logos, frames and scripts are still read from it until the function ends.
    unpacked.emplace(std::move(*folder));
    const auto format = archive_format_of(path);
    if (!format) {
      const std::string shown = lib::path_to_lossy_text(path);
      return Unexpected(AppError::validation_failed(lang_text(
          fmt::format("Unbekanntes Archivformat für '{}'. Unterstützt werden Ordner, .zip, .tar.gz, .tar.xz und .tar.",
                      shown),
          fmt::format("Unknown archive format for '{}'. Supported are folders, .zip, .tar.gz, .tar.xz and .tar.",
                      shown))));
    }
    auto package = unpack_archive_guarded(*format, path, unpacked->path());
    if (!package) return Unexpected(package.error());
    root = descend_single_top_folder(*package);
  }

  // ---- walk and warnings of the walk ----
  Walk walk(root);
  Scan scan = walk.run();
  if (scan.cut_short)
    preview.warnings.push_back(fmt::format(
        "Der Ordner enthält mehr als {} Dateien; er wurde nur teilweise durchsucht. Wähle am besten den Ordner, der "
        "nur die Konfiguration enthält.",
        kForeignFileCount));
  if (!scan.unread.empty()) {
    std::string named;
    // Names at most five files while the message gives the full count: with seven unread files it
    // says 7 and lists the first five.
    for (std::size_t i = 0; i < scan.unread.size() && i < 5; ++i) named += (i ? ", " : "") + scan.unread[i];
    preview.warnings.push_back(
        lang_text(fmt::format("{} Datei(en) größer als {} MiB wurden nicht gelesen: {}", scan.unread.size(), 1, named),
                  fmt::format("{} file(s) larger than {} MiB were not read: {}", scan.unread.size(), 1, named)));
  }

  // ---- the configurations ----
  ImportSourcePaths source;
  // Kitty, alacritty and fish are handed over as folders, starship and fastfetch as files, hence
  // the parent paths here.
  if (scan.kitty) source.kitty_folder = scan.kitty->parent_path();
  if (scan.alacritty) source.alacritty_folder = scan.alacritty->parent_path();
  if (scan.fish) source.fish_folder = scan.fish->parent_path();
  source.starship_file = scan.starship;
  source.fastfetch_file = scan.fastfetch;
  // Both roots are the analysed package and not the user's home folder.
  source.home_root = root;
  source.package_root = root;
  // The order of this list sets the order in the preview, whatever order the walk found the files
  // in.
  for (const auto* found : {&scan.kitty, &scan.alacritty, &scan.starship, &scan.fastfetch, &scan.fish})
    if (*found) preview.recognized_files.push_back(walk.relative(**found));
  auto imported = configs::build_design_from_configs(snapshot, source);
  preview.design = std::move(imported.design);
  preview.components = std::move(imported.components);
  // Paths relative to the analysed root: an unpacked package's folder is gone once this returns.
  for (auto& component : preview.components)
    if (component.file_path) component.file_path = walk.relative(*component.file_path);
  // Has to follow the move of the imported design, which would otherwise overwrite the name. A
  // package "mocha.tar.gz" gives "Template: mocha".
  preview.design.name = lang_text(fmt::format("Vorlage: {}", template_stem(preview.source_name)),
                                  fmt::format("Template: {}", template_stem(preview.source_name)));
  for (const auto& component : preview.components)
    for (const auto& feature : component.extracted_features)
      preview.extracted_summary.push_back(component.component + ": " + feature);

  // ---- logo ----
  auto& global = preview.design.global;
  // A custom logo from the configurations takes precedence over a logo file. If the first logo
  // file cannot be read or yields no lines, the logo stays as it was, without a warning.
  if (!scan.logos.empty() && global.logo.mode != design::logo::LogoMode::Custom) {
    if (auto bytes = lib::read_file_capped(scan.logos.front(), kForeignFileSize)) {
      auto art = foundation::ansi_art_to_logo(lib::lossy_utf8(*bytes));
      if (art && !art->lines.empty()) {
        const std::string rel = walk.relative(scan.logos.front());
        // Taken before the lines are moved into the logo, as the summary below still needs the
        // count.
        const std::size_t lines = art->lines.size();
        global.logo = foundation::custom_logo_from_art(std::move(art->lines), art->line_colors);
        preview.recognized_files.push_back(rel);
        preview.extracted_summary.push_back(
            lang_text(fmt::format("Eigenes Logo aus '{}' ({} Zeilen, {} Farben)", rel, lines, art->color_count),
                      fmt::format("Custom logo from '{}' ({} lines, {} colors)", rel, lines, art->color_count)));
      }
    }
  }

  // ---- start-up animation ----
  if (global.animation.animation_type != design::logo::AnimationType::CustomFrames) {
    // The script is merely listed as recognised; the frames themselves come from the frame folder
    // below.
    if (!scan.animation_scripts.empty())
      preview.recognized_files.push_back(walk.relative(scan.animation_scripts.front()));
    if (!scan.frame_folders.empty()) {
      std::vector<std::vector<std::string>> frames;
      std::uint64_t total = 0;
      for (const auto& file : frame_files(scan.frame_folders.front())) {
        auto frame = lib::read_text_file_capped(file, kForeignFileSize);
        // An unreadable frame is left out and the next one tried, whereas reaching the text limit
        // ends the loop.
        if (!frame) continue;
        // Tested before adding, so total stays within kFramesTextLimit. With 100 bytes left, a
        // frame of 120 ends the loop even if a later one would fit, so no frames from behind the
        // gap are joined on.
        if (total + frame->size() > kFramesTextLimit) break;
        total += frame->size();
        frames.push_back(lines_of(*frame));
      }
      // Without a usable frame the animation settings remain untouched.
      if (!frames.empty()) {
        const std::string rel = walk.relative(scan.frame_folders.front());
        const std::size_t count = frames.size();
        auto& animation = global.animation;
        animation.animation_type = design::logo::AnimationType::CustomFrames;
        animation.custom_frames = std::move(frames);
        // The frame files hold nothing but text, so speed, repetitions and delay get fixed values
        // here.
        animation.speed = 1.0f;
        animation.repetitions = 3;
        animation.frame_delay_ms = 70;
        animation.transition = design::logo::AnimationTransition::Direct;
        animation.animate_logo = true;
        animation.show_sysinfo = true;
        animation.play_at_start = true;
        preview.recognized_files.push_back(fmt::format("{}/ ({} Frames)", rel, count));
        preview.extracted_summary.push_back(
            lang_text(fmt::format("Start-Animation mit {} Frames aus '{}'", count, rel),
                      fmt::format("Startup animation with {} frames from '{}'", count, rel)));
      }
    }
  }

  // ---- unmanaged files and scripts, shown and never run ----
  for (const auto& file : scan.unmanaged)
    if (adapters::path_is_inside(file, root)) preview.unmanaged_files.push_back(walk.relative(file));
  // Holds relative paths so that each script is noted once. Animation scripts come first in the
  // notes because their list is gone through first.
  std::set<std::string> noted;
  for (const auto* list : {&scan.animation_scripts, &scan.scripts})
    for (const auto& script : *list) {
      const std::string rel = walk.relative(script);
      if (!noted.insert(rel).second) continue;
      const std::string title =
          script.has_filename() ? lib::path_to_lossy_text(script.filename()) : std::string("Skript");
      preview.script_notes.push_back({rel, title, script_snippet(script)});
    }
  if (!preview.script_notes.empty())
    preview.warnings.push_back(lang_text(
        fmt::format("Das Paket enthält {} Shell-Skripte. Zarnwick führt fremde Skripte niemals aus; sie dienen nur "
                    "zur Information.",
                    preview.script_notes.size()),
        fmt::format("The package contains {} shell scripts. Zarnwick never runs foreign scripts; they are for "
                    "information only.",
                    preview.script_notes.size())));
  // Tested only after the logo and animation steps have added their finds, so a package holding
  // just a logo file does not cause this warning.
  if (preview.recognized_files.empty())
    preview.warnings.push_back(lang_text(
        "In diesem Paket wurden keine bekannten Konfigurationsdateien (Kitty, Alacritty, Starship, Fastfetch, Fish "
        "oder Logos) gefunden.",
        "No known configuration files (Kitty, Alacritty, Starship, Fastfetch, Fish or logos) were found in this "
        "package."));

  // Has to come after the logo and animation have been written into the design. Validation errors
  // only clear is_valid; the preview is still returned in full.
  preview.is_valid = !design::validation::has_errors(design::validation::validate_design(preview.design));
  preview.missing_building_blocks = blocks::list_import_building_blocks(preview.design, snapshot, source);
  // Uses the same root that was passed on as package_root.
  name_scripts_by_package_path(preview.missing_building_blocks, root);
  return preview;
}

}  // namespace zarnwick::import
