/*
 * Decides which files belong in the original state, and compares paths by their text. The files of
 * the detected tools are gathered first, along with the targets of links among them. Their
 * contents are split into tokens, and tokens naming a path below the home folder are classified as
 * one file, a whole tool folder or nothing. Those references are then checked on disk against
 * size, count and depth limits and merged into one sorted list, while refusals are returned with a
 * reason and logged. Path comparison uses components or keys made from them, so ".." and links are
 * not resolved there.
 */
#include "backup/capture_scope.hpp"

#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "adapters/capabilities/capabilities.hpp"
#include "adapters/paths.hpp"
#include "adapters/registry/registry.hpp"
#include "animation/animation.hpp"
#include "backup/original_state.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "logging/logging.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;
using Components = std::vector<std::string>;

// The components of a path as views of its text, into `out` (emptied first): a leading "/" is
// one component, empty and "." ones are left out.
void component_views(std::string_view p, std::vector<std::string_view>& out) {
  out.clear();
  if (p.starts_with('/')) out.emplace_back("/");
  std::size_t pos = 0;
  // A missing slash is taken as p.size(), which sets pos past the end and stops the loop.
  // "/home//u/./x" gives "/", "home", "u" and "x".
  while (pos <= p.size()) {
    const std::size_t slash = std::min(p.find('/', pos), p.size());
    const std::string_view part = p.substr(pos, slash - pos);
    if (!part.empty() && part != ".") out.push_back(part);
    pos = slash + 1;
  }
}

Components components_of(std::string_view p) {
  std::vector<std::string_view> views;
  component_views(p, views);
  return Components(views.begin(), views.end());
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A shell history: restoring it would put the capture day's history over everything since.
bool is_history_name(std::string_view name) {
  const std::string lower = ascii_lower(name);
  // .bash_history, fish_history and a plain history match; history.txt does not.
  return lower.ends_with("history") || lower == ".histfile";
}

// What a byte is to the tokenizer: part of a token, an ASCII separator or white space, or the
// start of a character beyond ASCII (decoded to see whether it is white space).
enum ByteKind : unsigned char { kTokenByte, kSeparatorByte, kWideByte };

const std::array<ByteKind, 256>& byte_kinds() {
  // '$', '~', '/', '.' and '*' are not in the list, nor is the backslash, so a path stays one
  // token and a glob or an escape in it remains visible to helper_references_in.
  static constexpr std::string_view kSeparators = "\"&'(),:;<=>[]`{|}";
  static const auto table = [] {
    std::array<ByteKind, 256> t{};
    for (char32_t c = 0; c < 0x80; ++c)
      t[c] = lib::is_unicode_white_space(c) || kSeparators.find(static_cast<char>(c)) != std::string_view::npos
                 ? kSeparatorByte
                 : kTokenByte;
    for (std::size_t c = 0x80; c < 256; ++c) t[c] = kWideByte;
    return t;
  }();
  return table;
}

// Calls `visit` with each token of the text: the runs between separators and white space.
// Every byte of the shell files passes here at each apply: the bytes of a token are skipped
// by table, only characters beyond ASCII are decoded.
template <class Visit>
void for_each_token(std::string_view text, Visit&& visit) {
  const auto& kind = byte_kinds();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // start is the first byte of the token being read and pos the scan position; they are equal when
  // no token is open.
  std::size_t start = 0, pos = 0;
  while (true) {
    while (pos < size && kind[bytes[pos]] == kTokenByte) ++pos;
    if (pos == size) break;
    if (kind[bytes[pos]] == kSeparatorByte) {
      // Neighbouring separators give no empty token, so a visitor may call front() on what it
      // gets.
      if (pos > start) visit(text.substr(start, pos - start));
      start = ++pos;
      continue;
    }
    const std::size_t at = pos;
    // Decoding moves pos behind the character; one that is not white space leaves start alone and
    // so stays part of the token.
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp) {
      ++pos;  // not reached for decoded text; a stray byte belongs to its token
      continue;
    }
    if (lib::is_unicode_white_space(*cp)) {
      if (at > start) visit(text.substr(start, at - start));
      start = pos;
    }
  }
  if (size > start) visit(text.substr(start));
}

// The next '$', '~' or '/' from `pos` (or the end): the bytes a path token can start with.
std::size_t next_path_start(std::string_view text, std::size_t pos) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i dollar = _mm_set1_epi8('$'), tilde = _mm_set1_epi8('~'), slash = _mm_set1_epi8('/');
  // Only full blocks of 16 bytes are loaded, so nothing past the end of the text is read; this
  // load needs no alignment.
  for (; pos + 16 <= size; pos += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
    const int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dollar), _mm_cmpeq_epi8(v, tilde)), _mm_cmpeq_epi8(v, slash)));
    // Bit i of hits stands for byte i of the block, so the lowest set bit is the first hit: hits
    // 0x28 has bits 3 and 5 set, and pos + 3 is returned.
    if (hits != 0) return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; pos < size; ++pos)
    if (bytes[pos] == '$' || bytes[pos] == '~' || bytes[pos] == '/') return pos;
  return size;
}

// Whether a token starts at `at` in valid UTF-8 text: at the start, or after a separator or a
// white-space character (found by stepping back over its continuation bytes).
bool token_starts_at(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  const auto before = static_cast<unsigned char>(text[at - 1]);
  if (before < 0x80) return byte_kinds()[before] == kSeparatorByte;
  // A UTF-8 character has at most four bytes, which bounds the way back. With a no-break space (C2
  // A0) before `at`, lead moves from A0 to C2.
  std::size_t lead = at - 1;
  while (lead > 0 && at - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
  std::size_t pos = lead;
  const auto cp = lib::decode_utf8_at(text, pos);
  return cp && pos == at && lib::is_unicode_white_space(*cp);
}

// The tokens of for_each_token that start with '$', '~' or '/', in the same order: in valid
// UTF-8 only those bytes are looked at, and the rest of a token where one starts; other text
// goes through for_each_token itself.
template <class Visit>
void for_each_path_token(std::string_view text, bool valid, Visit&& visit) {
  if (!valid) {
    for_each_token(text, [&](std::string_view token) {
      if (token.front() == '$' || token.front() == '~' || token.front() == '/') visit(token);
    });
    return;
  }
  const auto& kind = byte_kinds();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t at = next_path_start(text, 0); at < size; at = next_path_start(text, at)) {
    // The slash in "a/b" lies inside a token and starts none; the search goes on one byte further.
    if (!token_starts_at(text, at)) {
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < size) {
      if (kind[bytes[end]] == kTokenByte) {
        ++end;
        continue;
      }
      if (kind[bytes[end]] == kSeparatorByte) break;
      std::size_t next = end;
      const auto cp = lib::decode_utf8_at(text, next);
      if (cp && lib::is_unicode_white_space(*cp)) break;
      // A wide character that is not white space is stepped over whole, and a byte that cannot be
      // decoded is stepped over singly, so the end advances either way.
      end = cp ? next : end + 1;
    }
    visit(text.substr(at, end - at));
    // The search resumes at the token's end, so the slashes inside it are not looked at again.
    at = end;
  }
}

// The rest of `token` after a home folder (given by its components) that is a leading prefix of
// it, component by component. `parts` holds the token's components (views, not copies: most
// tokens lie in no home folder).
std::optional<std::string> after_home(std::string_view token, const std::vector<Components>& homes,
                                      std::vector<std::string_view>& parts) {
  component_views(token, parts);
  for (const auto& prefix : homes) {
    // Whole components are compared: /home/u is no prefix of /home/u2/x. An empty home is passed
    // over, as it would match every token.
    if (prefix.empty() || prefix.size() > parts.size() || !std::equal(prefix.begin(), prefix.end(), parts.begin()))
      continue;
    // With the home folder /home/u, the token /home/u/bin/x gives "bin/x", and /home/u alone gives
    // an empty rest, which rebuild_relative rejects.
    std::string rest;
    for (std::size_t i = prefix.size(); i < parts.size(); ++i) {
      if (!rest.empty()) rest += '/';
      rest += parts[i];
    }
    return rest;
  }
  return std::nullopt;
}

// Rebuilt component by component; nullopt for a parent or root component or no component at all.
std::optional<fs::path> rebuild_relative(std::string_view rest) {
  // The token "$HOME//etc" arrives here as "/etc" and is dropped.
  if (rest.starts_with('/')) return std::nullopt;
  std::string out;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    const std::size_t slash = std::min(rest.find('/', pos), rest.size());
    const std::string_view part = rest.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    // A parent component is refused and not resolved, since it could lead out of the home folder.
    if (part == "..") return std::nullopt;
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) return std::nullopt;
  return fs::path(out);
}

void push_unique(std::vector<fs::path>& list, const fs::path& p) {
  if (std::none_of(list.begin(), list.end(), [&](const fs::path& q) { return same_path(p, q); })) list.push_back(p);
}

// Paths in the order first given, each once as same_path judges: its key taken once.
struct UniquePaths {
  std::vector<fs::path> paths;
  std::unordered_set<std::string> keys;
  void push(const fs::path& p) {
    if (keys.insert(path_key(p)).second) paths.push_back(p);
  }
};

bool lstat_of(const fs::path& p, struct stat& st) { return ::lstat(p.c_str(), &st) == 0; }

}  // namespace

std::string_view capture_skip_reason_name(CaptureSkipReason reason) {
  // Indexed by the enum's value: the names must stand in the order of CaptureSkipReason, and a new
  // reason needs its name at the same place.
  static constexpr std::string_view kNames[] = {"link",          "file_too_large",        "secret",
                                                "too_many_total", "not_capturable",       "unreadable",
                                                "special_file",  "folder_too_many_files", "folder_too_deep",
                                                "folder_too_large"};
  return kNames[static_cast<std::size_t>(reason)];
}

// Judged by text alone: /a/x/../b and /a/b differ here, and so do a link and its target.
bool same_path(const fs::path& a, const fs::path& b) { return path_key(a) == path_key(b); }

std::string path_key(const fs::path& p) {
  // The components of components_of, each ended by a NUL (no component holds one), so that
  // keys compare as the component lists do.
  const std::string_view text = p.native();
  std::string key;
  key.reserve(text.size() + 2);
  // The length is passed because the literal holds a NUL, at which an append without it would
  // stop.
  if (text.starts_with('/')) key.append("/\0", 2);
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t slash = std::min(text.find('/', pos), text.size());
    const std::string_view part = text.substr(pos, slash - pos);
    if (!part.empty() && part != ".") {
      key.append(part);
      key.push_back('\0');
    }
    pos = slash + 1;
  }
  return key;
}

// Also true for the base itself. Components are compared as written; plain_path_below is the
// stricter form, which refuses ".." below the base.
bool path_within(const fs::path& path, const fs::path& base) {
  const Components parts = components_of(path.native());
  const Components prefix = components_of(base.native());
  return prefix.size() <= parts.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

std::optional<fs::path> plain_path_below(const fs::path& path, const fs::path& base) {
  if (!path_within(path, base)) return std::nullopt;
  const Components parts = components_of(path.native());
  const std::size_t skip = components_of(base.native()).size();
  if (parts.size() == skip) return std::nullopt;
  fs::path out;
  for (std::size_t i = skip; i < parts.size(); ++i) {
    // A root component can turn up after the skip only when base has no components, as with an
    // empty base and an absolute path.
    if (parts[i] == ".." || parts[i] == "/") return std::nullopt;
    out /= parts[i];
  }
  // components_of drops "." parts; a path spelled with one is not a plain name.
  for (std::string_view raw = path.native(); !raw.empty();) {
    // Walks the path again as written, base part included, so /home/./u/x is refused even though
    // its components match /home/u.
    const std::size_t slash = raw.find('/');
    if (raw.substr(0, slash) == ".") return std::nullopt;
    if (slash == std::string_view::npos) break;
    raw.remove_prefix(slash + 1);
  }
  return out;
}

std::optional<fs::path> guess_home_of(const std::vector<lib::SavedPath>& files) {
  // The first file that fits decides: /home/u/.bashrc gives /home/u, a file under /root gives
  // /root, and one such as /etc/profile is passed over.
  for (const auto& f : files) {
    auto it = f.path.begin();
    if (it == f.path.end() || *it != "/") continue;
    if (++it == f.path.end()) continue;
    if (*it == "root") return fs::path("/root");
    if (*it != "home") continue;
    if (++it == f.path.end() || it->empty() || *it == "." || *it == "..") continue;
    return fs::path("/home") / *it;
  }
  return std::nullopt;
}

std::vector<fs::path> collect_capture_candidates(const adapters::AdapterRegistry& registry,
                                                 const system::SystemInfo& snapshot) {
  UniquePaths found;
  for (const auto& a : adapters::registry::collect_detected_adapters(registry.terminals, snapshot))
    for (const auto& p : a->adapter_files()) found.push(p);
  for (const auto& a : adapters::registry::collect_detected_adapters(registry.shells, snapshot))
    for (const auto& p : a->shell_files()) found.push(p);
  for (const auto& a : adapters::registry::collect_detected_adapters(registry.prompts, snapshot))
    for (const auto& p : a->prompt_files()) found.push(p);
  for (const auto& a : adapters::registry::collect_detected_adapters(registry.sysinfo, snapshot))
    for (const auto& p : a->sysinfo_files()) found.push(p);
  static constexpr std::string_view kAnimatedShells[] = {"bash", "zsh", "fish"};
  const bool shell_available = std::any_of(std::begin(kAnimatedShells), std::end(kAnimatedShells), [&](std::string_view id) {
    return adapters::capabilities::is_component_detected(snapshot.shells, id);
  });
  // Animation files are added only when bash, zsh or fish is detected and the registry has a
  // folder for them.
  if (shell_available && registry.legacy_animation_dir) {
    for (const auto& p : animation::animation_file_names(*registry.legacy_animation_dir)) found.push(p);
  }

  UniquePaths out;
  for (const auto& p : found.paths) {
    out.push(p);
    struct stat st {};
    if (!lstat_of(p, st) || !S_ISLNK(st.st_mode)) continue;
    // The link stays listed under its own path and its target follows it; a target that
    // check_file_owner refuses is left out, while the link remains.
    auto target = adapters::check_file_owner(p);
    if (target && !same_path(*target, p)) out.push(*target);
  }
  return std::move(out.paths);
}

namespace {

// `valid`: whether the text is UTF-8 (the "${HOME}" spelling changes no validity).
std::vector<fs::path> helper_references_in(std::string_view text, bool valid, const std::vector<fs::path>& homes) {
  // "${HOME}" is spelled "$HOME" first: its braces would split the token. Most files have none.
  std::string replaced;
  if (text.find("${HOME}") != std::string_view::npos) {
    replaced.reserve(text.size());
    for (std::size_t pos = 0;;) {
      const std::size_t at = text.find("${HOME}", pos);
      replaced.append(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
      if (at == std::string_view::npos) break;
      replaced += "$HOME";
      // 7 is the length of "${HOME}"; "a ${HOME}/b" becomes "a $HOME/b".
      pos = at + 7;
    }
    // From here text is a view of replaced, which has to live until the last token is read.
    text = replaced;
  }
  // Each home's components once, not again for every token starting with '/'.
  std::vector<Components> home_parts;
  home_parts.reserve(homes.size());
  for (const auto& home : homes) home_parts.push_back(components_of(home.native()));
  std::vector<fs::path> out;
  std::vector<std::string_view> parts;
  for_each_path_token(text, valid, [&](std::string_view token) {
    const char first = token.front();
    std::optional<std::string> rest;
    // The slash is part of the match, so $HOMEDIR/x is left out. $HOME/.config/foo/a.sh gives
    // ".config/foo/a.sh".
    if (token.size() > 5 && token.starts_with("$HOME/")) {
      rest = std::string(token.substr(6));
    } else if (token.size() >= 2 && token.starts_with("~/")) {
      rest = std::string(token.substr(2));
    } else if (first == '/') {
      rest = after_home(token, home_parts, parts);
    }
    // A rest with another variable, a glob or an escape names no fixed file, so it is dropped.
    if (!rest || rest->find_first_of("$*?\\\n") != std::string::npos) return;
    auto relative = rebuild_relative(*rest);
    if (relative) push_unique(out, *relative);
  });
  return out;
}

}  // namespace

std::vector<fs::path> find_helper_references(std::string_view text, const std::vector<fs::path>& homes) {
  return helper_references_in(text, lib::is_valid_utf8(text), homes);
}

bool is_secret_name(std::string_view name) {
  const std::string n = ascii_lower(name);
  if (n.size() >= 3 && n.starts_with("id_")) return true;
  if (n == ".env" || (n.size() >= 5 && n.starts_with(".env."))) return true;
  if (n == "credentials") return true;
  // A match anywhere in the name counts, so tokenizer.lua is secret here; the endings below need
  // their dot, so monkey does not match .key.
  for (std::string_view part : {"secret", "token", "password"})
    if (n.find(part) != std::string::npos) return true;
  for (std::string_view ext : {".pem", ".key", ".p12", ".pfx", ".kdbx", ".gpg", ".asc", ".keystore"})
    if (n.ends_with(ext)) return true;
  return false;
}

std::optional<HelperReference> classify_helper_reference(const fs::path& relative) {
  const Components parts = components_of(relative.native());
  if (parts.empty()) return std::nullopt;
  for (const auto& part : parts)
    if (!lib::is_valid_utf8(part)) return std::nullopt;
  if (listed(kNeverTakenTopLevel, parts[0])) return std::nullopt;
  if (parts.size() == 1 && listed(kLoginFiles, parts[0])) return std::nullopt;
  if (is_history_name(parts.back())) return std::nullopt;
  // Index of the component that names the tool: 1 for .config/foo/a.sh, 2 for
  // .local/share/foo/a.sh.
  std::size_t tool = 0;
  if (parts[0] == ".config") {
    tool = 1;
  } else if (parts[0] == ".local") {
    if (parts.size() >= 2 && parts[1] == "share") {
      tool = 2;
    } else if (parts.size() == 3 && parts[1] == "bin" && !is_secret_name(parts[2])) {
      // Only a file directly in .local/bin is taken; deeper ones and the rest of .local outside
      // share end in nullopt below.
      return HelperReference{relative, HelperKind::file};
    } else {
      return std::nullopt;
    }
  } else {
    // Outside .config and .local a secret name anywhere on the way counts, so secrets/run.sh is
    // refused for its folder.
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return is_secret_name(p); }))
      return std::nullopt;
    return HelperReference{relative, HelperKind::file};
  }
  // The bare .config or .local/share names no tool, and taking it would take in the folders of
  // unrelated programs.
  if (parts.size() <= tool) return std::nullopt;
  const std::string& name = parts[tool];
  if (listed(kOwnAndSensitiveFolders, name)) return std::nullopt;
  if (listed(kToolFolders, name)) {
    // From a listed tool folder only the named file is taken, never the folder.
    if (parts.size() == tool + 1 || is_secret_name(parts.back())) return std::nullopt;
    return HelperReference{relative, HelperKind::file};
  }
  // Other tools are taken as a whole: with foo in neither list, .config/foo/lib/a.sh gives the
  // folder .config/foo. A file right in .config also leaves as kind folder, and classify_helpers
  // tells the two apart on disk.
  fs::path folder;
  for (std::size_t i = 0; i <= tool; ++i) folder /= parts[i];
  return HelperReference{folder, HelperKind::folder};
}

std::optional<CaptureSkipReason> walk_helper_folder(const fs::path& folder, int level, std::vector<fs::path>& accepted,
                                                    std::uint64_t& total, std::vector<SkippedHelper>& skipped) {
  // A returned reason gives up the whole folder, through every level of the walk, while an entry
  // in `skipped` costs only itself. The caller starts at level 1.
  if (level > kHelperFolderLevels) return CaptureSkipReason::folder_too_deep;
  std::vector<std::string> names;
  {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return CaptureSkipReason::unreadable;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      names.push_back(it->path().filename().native());
    }
  }
  // Sorted so that the result does not depend on the order in which the file system lists entries.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const fs::path entry = folder / name;
    struct stat st {};
    // lstat shows a link as a link, so the walk does not enter linked folders and cannot run in a
    // circle through them.
    if (!lstat_of(entry, st)) {
      skipped.push_back({entry, CaptureSkipReason::unreadable});
    } else if (S_ISDIR(st.st_mode)) {
      if (auto reason = walk_helper_folder(entry, level + 1, accepted, total, skipped)) return reason;
    } else if (S_ISREG(st.st_mode)) {
      if (is_secret_name(name)) {
        skipped.push_back({entry, CaptureSkipReason::secret});
      } else if (static_cast<std::uint64_t>(st.st_size) > kHelperFileLimit) {
        skipped.push_back({entry, CaptureSkipReason::file_too_large});
      } else {
        // total and accepted run through the recursion, so the limits hold for the whole tree;
        // reaching a limit exactly is allowed, going above it is not.
        total += static_cast<std::uint64_t>(st.st_size);
        accepted.push_back(entry);
        if (accepted.size() > kHelperFolderFiles) return CaptureSkipReason::folder_too_many_files;
        if (total > kHelperFolderBytes) return CaptureSkipReason::folder_too_large;
      }
    } else if (S_ISLNK(st.st_mode)) {
      skipped.push_back({entry, CaptureSkipReason::link});
    } else {
      skipped.push_back({entry, CaptureSkipReason::special_file});
    }
  }
  return std::nullopt;
}

HelperClassification classify_helpers(const std::vector<fs::path>& candidates, const fs::path& home) {
  std::vector<HelperReference> references;
  const std::vector<fs::path> homes = {home};
  for (const auto& candidate : candidates) {
    struct stat st {};
    // A candidate that is a link is not read here; collect_capture_candidates lists its target as
    // an entry of its own when the owner check accepts it.
    if (!lstat_of(candidate, st) || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kScannedCandidateLimit)
      continue;
    auto bytes = lib::read_file_shared(candidate, kScannedCandidateLimit);
    if (!bytes) continue;
    const std::string& text = **bytes;
    // Valid text is its own lossy form (and the apply's plan has checked these bytes already);
    // the lossy form is valid text.
    const std::string lossy = lib::is_valid_utf8(text) ? std::string() : lib::lossy_utf8(text);
    for (const auto& relative : helper_references_in(lossy.empty() ? std::string_view(text) : lossy, true, homes)) {
      auto ref = classify_helper_reference(relative);
      if (!ref) continue;
      if (std::none_of(references.begin(), references.end(), [&](const HelperReference& r) {
            return r.kind == ref->kind && same_path(r.path, ref->path);
          }))
        references.push_back(std::move(*ref));
    }
  }

  HelperClassification result;
  std::vector<fs::path> helpers;
  for (const auto& ref : references) {
    const fs::path path = home / ref.path;
    struct stat st {};
    // A reference to something that does not exist leaves no trace, not even a skipped entry.
    if (!lstat_of(path, st)) continue;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (S_ISLNK(st.st_mode)) {
      result.skipped.push_back({path, CaptureSkipReason::link});
    } else if (ref.kind == HelperKind::file) {
      if (!S_ISREG(st.st_mode)) continue;
      if (size <= kHelperFileLimit)
        helpers.push_back(path);
      else
        result.skipped.push_back({path, CaptureSkipReason::file_too_large});
    } else if (S_ISDIR(st.st_mode)) {
      // Kept apart until the walk has ended: a refused folder adds one skipped entry for itself
      // and none of the files or skips found inside.
      std::vector<fs::path> files;
      std::uint64_t total = 0;
      std::vector<SkippedHelper> inner;
      if (auto reason = walk_helper_folder(path, 1, files, total, inner)) {
        result.skipped.push_back({path, *reason});
      } else {
        helpers.insert(helpers.end(), files.begin(), files.end());
        result.skipped.insert(result.skipped.end(), inner.begin(), inner.end());
      }
    } else if (S_ISREG(st.st_mode)) {
      // A file right in .config or .local/share. Its name has not been tested for secrets yet,
      // because classify_helper_reference takes it for a tool folder.
      if (size > kHelperFileLimit)
        result.skipped.push_back({path, CaptureSkipReason::file_too_large});
      else if (is_secret_name(path.filename().native()))
        result.skipped.push_back({path, CaptureSkipReason::secret});
      else
        helpers.push_back(path);
    }
  }
  // Sorted and compared through their keys, each taken once: a folder may give a thousand files.
  std::vector<std::pair<std::string, fs::path>> keyed;
  keyed.reserve(helpers.size());
  for (auto& helper : helpers) keyed.emplace_back(path_key(helper), std::move(helper));
  // unique keeps the first of equal keys and needs them side by side, so the sort uses the same
  // key and is stable, which keeps the spelling found first.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              keyed.end());
  std::unordered_set<std::string> candidate_keys;
  for (const auto& c : candidates) candidate_keys.insert(path_key(c));

  for (const auto& [key, helper] : keyed) {
    // Candidates are captured anyway; dropping them here keeps collect_capture_paths from listing
    // a path twice.
    if (candidate_keys.contains(key)) continue;
    // Since the list is sorted, the entries latest in key order are the ones that go over the
    // total limit. Helpers refused below do not count towards it.
    if (result.accepted.size() >= kHelperTotalLimit) {
      result.skipped.push_back({helper, CaptureSkipReason::too_many_total});
    } else if (lib::read_path_mode(helper)) {  // read_path_state's refusals, without hashing the content
      result.accepted.push_back(helper);
    } else {
      result.skipped.push_back({helper, CaptureSkipReason::not_capturable});
    }
  }
  return result;
}

std::vector<fs::path> collect_capture_paths(const std::vector<fs::path>& candidates, const fs::path& home) {
  auto classified = classify_helpers(candidates, home);
  for (const auto& s : classified.skipped) {
    ZW_LOG_WARN(kIstLogTarget, "helper file not captured: {} ({})", lib::path_to_lossy_text(s.path),
                capture_skip_reason_name(s.reason));
  }
  std::vector<fs::path> out = candidates;
  // Candidates come first and unfiltered, whether or not they exist on disk.
  out.insert(out.end(), classified.accepted.begin(), classified.accepted.end());
  return out;
}

}  // namespace zarnwick::backup
