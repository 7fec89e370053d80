// The manifest and frames texts, the checks the player applies to them, and the JSON and debug
// forms of the animation's records.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

#include "animation/animation.hpp"
#include "design/validation/issue.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/files.hpp"
#include "lib/unicode.hpp"

namespace zarnwick::animation {

namespace dv = design::validation;

namespace {

// The order is part of the format: manifest_text writes the lines in this order, check_manifest
// expects key i on line i, and its structured binding names the values by position. A new key has
// to be added in each of these places.
constexpr std::array<std::string_view, 9> kManifestKeys = {
    "version", "frame_ms", "repetitions", "loop_frames", "total_frames", "hold_ms", "width", "height", "show_sysinfo"};

// frames_text writes these two sequences and check_frame_line accepts no others, so both sides
// have to keep using the same constants.
constexpr std::string_view kColorOpen = "\x1b[38;2;";
constexpr std::string_view kColorReset = "\x1b[0m";

std::unexpected<std::string> refuse(std::string_view german, std::string_view english) {
  return std::unexpected(lib::lang_text(german, english));
}
template <class... A>
std::unexpected<std::string> refuse_with(std::string_view german, std::string_view english, A&&... args) {
  return std::unexpected(dv::localized(german, english, std::forward<A>(args)...));
}

// A direct comparison, because std::isdigit is undefined for the negative char values that UTF-8
// bytes can have.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Three pieces of one to three digits, each below 256.
bool valid_color_parameters(std::string_view params) {
  int pieces = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = params.find(';', start);
    // Without a further ';' the piece runs to the end of the text. A trailing ';' therefore leaves
    // an empty last piece: "1;2;3;" is refused, while "255;0;7" passes.
    const std::string_view piece = params.substr(start, end == std::string_view::npos ? end : end - start);
    // At most three digits reach from_chars, so the conversion cannot fail or overflow and its
    // result needs no check.
    if (piece.empty() || piece.size() > 3 || !std::ranges::all_of(piece, is_digit)) return false;
    unsigned value = 0;
    std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (value > 255) return false;
    ++pieces;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces == 3;
}

// Whether each of the eight bytes at `p` lies in 0x20..0x7E.
bool all_printable_ascii(const char* p) {
  // Copying the bytes avoids an unaligned or wrongly typed read. The caller must guarantee that
  // eight bytes are there.
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  // Subtracting 0x20 sets the high bit of a byte below it: 0x1F becomes 0xFF, 0x20 becomes 0. A
  // borrow can mark the next higher byte wrongly, but only when a lower byte was already too
  // small, so the answer for the whole word stays right.
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
  // Adding 1 lifts 0x7F to 0x80 and leaves 0x7E at 0x7F; the "or" with the word catches bytes that
  // had the high bit from the start. A carry into the next byte needs a 0xFF, which is itself
  // refused.
  const std::uint64_t above_tilde = ((word + kOnes * (127 - 0x7E)) | word) & kHigh;
  return (below_space | above_tilde) == 0;
}

std::expected<void, std::string> check_frame_line(std::string_view line, std::size_t number, std::size_t width) {
  bool open = false;
  std::size_t columns = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    // Printable ASCII is the bulk of every picture: one column per byte, nothing to decode,
    // eight bytes told at a time where the line has them.
    while (line.size() - pos >= 8 && all_printable_ascii(line.data() + pos)) {
      columns += 8;
      pos += 8;
    }
    // The fast loop may have used up the line, and the next step reads line[pos].
    if (pos == line.size()) break;
    // Takes single bytes where fewer than eight remain or the next eight contain something else:
    // twelve plain letters go as one block of eight and four single steps.
    if (const auto b = static_cast<unsigned char>(line[pos]); b >= 0x20 && b < 0x7F) {
      ++columns;
      ++pos;
      continue;
    }
    const std::string_view rest = line.substr(pos);
    if (rest.starts_with(kColorOpen)) {
      if (open) return refuse_with("Bilder: verschachtelte Farbe in Zeile {}", "frames: nested color on line {}", number);
      // This finds the first 'm' in the rest of the line, even one in later text. A sequence
      // lacking its own 'm' is then reported as malformed if such a letter follows, and as
      // unterminated otherwise.
      const std::size_t m = rest.find('m', kColorOpen.size());
      if (m == std::string_view::npos)
        return refuse_with("Bilder: nicht abgeschlossene Farbe in Zeile {}", "frames: unterminated color on line {}",
                           number);
      if (!valid_color_parameters(rest.substr(kColorOpen.size(), m - kColorOpen.size())))
        return refuse_with("Bilder: fehlerhafte Farbe in Zeile {}", "frames: malformed color on line {}", number);
      open = true;
      pos += m + 1;
      continue;
    }
    if (rest.starts_with(kColorReset)) {
      if (!open)
        return refuse_with("Bilder: überzähliges Zurücksetzen in Zeile {}", "frames: stray reset on line {}", number);
      open = false;
      pos += kColorReset.size();
      continue;
    }
    // A byte that is not UTF-8 is refused like any other character the terminal cannot show.
    const auto cp = lib::decode_utf8_at(line, pos);
    const char32_t c = cp ? *cp : U'\uFFFD';
    if (!cp) ++pos;
    // Each accepted character adds exactly one column below, which is why characters of another
    // width must be refused here.
    if (!cp || (c != U' ' && !dv::is_printable_single_width_char(c)))
      return refuse_with("Bilder: Zeichen {} ist nicht erlaubt (Zeile {})", "frames: character {} is not allowed (line {})",
                         dv::debug_char(c), number);
    ++columns;
  }
  if (open)
    return refuse_with("Bilder: Farbe in Zeile {} nicht zurückgesetzt", "frames: color not reset on line {}", number);
  if (columns != width)
    return refuse_with("Bilder: Zeile {} ist {} Spalten breit, erwartet {}", "frames: line {} is {} columns, expected {}",
                       number, columns, width);
  return {};
}

std::string manifest_text(const AnimationFrames& f, bool show_sysinfo) {
  // The first picture is the rest picture and not part of the loop: 41 pictures give
  // loop_frames=40 and total_frames=41. The test for empty keeps 0 - 1 from wrapping; the
  // resulting zero is then refused by check_manifest.
  const std::size_t loops = f.frames.empty() ? 0 : f.frames.size() - 1;
  return fmt::format(
      "version=1\nframe_ms={}\nrepetitions={}\nloop_frames={}\ntotal_frames={}\nhold_ms={}\nwidth={}\nheight={}\n"
      "show_sysinfo={}\n",
      f.frame_ms, f.repetitions, loops, f.frames.size(), f.hold_ms, f.width, f.height, show_sysinfo ? 1 : 0);
}

// A colour component, below 1000.
void append_decimal(std::string& out, unsigned value) {
  // Leading zeros are left out, inner ones kept: 205 gives "205", 40 gives "40", 7 gives "7". From
  // 1000 on the first character would no longer be a digit.
  if (value >= 100) out.push_back(static_cast<char>('0' + value / 100));
  if (value >= 10) out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// Writes the pictures one after another with no separator, so a reader finds their borders by the
// height alone. Span text goes out unescaped; what it may contain is left to check_frames.
std::string frames_text(const AnimationFrames& f) {
  std::size_t size = 0;
  for (const auto& frame : f.frames)
    for (const auto& line : frame.lines) {
      // The 12 is the longest parameter part: three components of three digits, two ';' and the
      // 'm'. The sum is thus an upper bound, and the text is built without growing the buffer.
      for (const auto& span : line) size += span.text.size() + (span.color ? kColorOpen.size() + 12 + kColorReset.size() : 0);
      ++size;
    }
  std::string out;
  out.reserve(size);
  for (const auto& frame : f.frames)
    for (const auto& line : frame.lines) {
      for (const auto& span : line) {
        if (span.color) {
          out += kColorOpen;
          append_decimal(out, span.color->r);
          out += ';';
          append_decimal(out, span.color->g);
          out += ';';
          append_decimal(out, span.color->b);
          out += 'm';
          out += span.text;
          out += kColorReset;
        } else {
          out += span.text;
        }
      }
      out.push_back('\n');
    }
  return out;
}

}  // namespace

// animation_generation_state pairs these paths by index with the player, manifest and frames
// texts, so the order must not change.
std::array<std::filesystem::path, 3> animation_file_names(const std::filesystem::path& folder) {
  return {folder / "play.sh", folder / "manifest", folder / "frames.ansi"};
}

// An empty list gives false; with a repeated id, one supported entry is enough.
bool has_capability(const std::vector<FeatureSupport>& capabilities, std::string_view id) {
  return std::ranges::any_of(capabilities, [&](const FeatureSupport& f) {
    return f.id == id && std::holds_alternative<adapters::capabilities::Supported>(f.state);
  });
}

std::expected<ManifestValues, std::string> check_manifest(std::string_view text) {
  // This also refuses an empty text, and it guarantees that the search for '\n' in the loop below
  // finds one each time.
  if (!text.ends_with('\n')) return refuse("Manifest: letzter Zeilenumbruch fehlt", "manifest: missing final newline");
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() != kManifestKeys.size()) return refuse("Manifest: falsche Zeilenzahl", "manifest: wrong number of lines");
  std::array<std::uint32_t, 9> values{};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view key = kManifestKeys[i];
    const std::string_view line = lines[i];
    // The length test comes before line[key.size()] is read, so a line that is just the key is
    // refused without reading past it. Swapped or repeated keys fail too, because each position
    // expects its own key.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=')
      return refuse_with("Manifest: `{}=` erwartet", "manifest: expected `{}=`", key);
    const std::string_view value = line.substr(key.size() + 1);
    // Six digits at most keep the value at 999999 or less, well inside 32 bits. Signs and spaces
    // are refused as non-digits.
    if (value.empty() || value.size() > 6 || !std::ranges::all_of(value, is_digit))
      return refuse_with("Manifest: `{}` ist keine Zahl", "manifest: `{}` is not a number", key);
    // A single "0" is valid, as for hold_ms; "00" and "07" are not.
    if (value.size() >= 2 && value.front() == '0')
      return refuse_with("Manifest: `{}` beginnt mit einer Null", "manifest: `{}` has a leading zero", key);
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), values[i]);
    if (ec != std::errc() || end != value.data() + value.size()) return refuse("Manifest: Zahl", "manifest: number");
  }
  const auto [version, frame_ms, repetitions, loops, total, hold, width, height, sysinfo] = values;
  // The total includes the rest picture, the playing time does not: 40 loop pictures at 60 ms,
  // played 3 times with a hold of 800 ms, come to exactly 8000 ms and pass, while a hold of 801
  // fails. The upper limits for frame_ms and hold_ms are literals here, not constants of the
  // header.
  const bool in_range = version == 1 && frame_ms >= kMinFrameMs && frame_ms <= 1000 && repetitions >= 1 &&
                        repetitions <= kMaxRepetitions && loops >= 1 && loops <= kMaxLoopFrames && total == loops + 1 &&
                        hold <= 2000 && width >= 1 && width <= kMaxWidth && height >= 1 && height <= kMaxHeight &&
                        sysinfo <= 1 &&
                        std::uint64_t{loops} * frame_ms * repetitions + hold <= std::uint64_t{kMaxPlayMs};
  if (!in_range)
    return refuse("Manifest: ein Wert liegt außerhalb des erlaubten Bereichs", "manifest: a value is out of range");
  return ManifestValues{total, width, height};
}

std::expected<void, std::string> check_frames(std::string_view text, std::size_t total_frames, std::size_t width,
                                              std::size_t height) {
  if (!text.ends_with('\n')) return refuse("Bilder: letzter Zeilenumbruch fehlt", "frames: missing final newline");
  // With the last line break cut off, the remaining ones separate lines, so the count starts at 1:
  // "ab\ncd\n" has one break left and two lines.
  const std::string_view body = text.substr(0, text.size() - 1);
  std::size_t count = 1;
  for (std::size_t nl = body.find('\n'); nl != std::string_view::npos; nl = body.find('\n', nl + 1)) ++count;
  // The line count is settled before a single line is examined, so a missing or extra row is
  // reported as such and not as a wrong width.
  if (count != total_frames * height)
    return refuse_with("Bilder: {} Zeilen, erwartet {}", "frames: {} lines, expected {}", count, total_frames * height);
  std::size_t start = 0;
  for (std::size_t number = 0; number < count; ++number) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    if (auto ok = check_frame_line(body.substr(start, end - start), number, width); !ok) return ok;
    // After the last line this lies one past the end of body, which is harmless because the loop
    // ends there.
    start = end + 1;
  }
  return {};
}

// Builds the three texts and then checks them as text. The manifest comes first because the frames
// are measured against the numbers parsed back from it; a width or height in the record that does
// not fit the pictures is thus caught. On a refusal the caller gets just the message, never a part
// of the files.
std::expected<AnimationFiles, std::string> build_animation_files(const AnimationFrames& frames, bool show_sysinfo) {
  AnimationFiles files{std::string(player_script()), manifest_text(frames, show_sysinfo), frames_text(frames)};
  auto manifest = check_manifest(files.manifest);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  if (auto ok = check_frames(files.frames, manifest->total_frames, manifest->width, manifest->height); !ok)
    return std::unexpected(std::move(ok.error()));
  return files;
}

std::string debug_form(const AnimationError& error) {
  // The last branch takes whatever the others do not name, so a new alternative of AnimationError
  // without a `text` member stops the build here. Doubled braces are fmt's way to print one brace.
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, NothingToAnimate>) return "NothingToAnimate";
        else if constexpr (std::is_same_v<E, TooLarge>)
          return fmt::format("TooLarge {{ width: {}, height: {} }}", e.width, e.height);
        else if constexpr (std::is_same_v<E, TooManyFrames>) return fmt::format("TooManyFrames {{ frames: {} }}", e.frames);
        else if constexpr (std::is_same_v<E, TooLong>) return fmt::format("TooLong {{ ms: {} }}", e.ms);
        else return "InvalidParameters(" + dv::debug_quoted(e.text) + ")";
      },
      error);
}

Json to_json(const AnimationError& error) {
  return std::visit(
      [](const auto& e) -> Json {
        using E = std::decay_t<decltype(e)>;
        Json inner = Json::object();
        if constexpr (std::is_same_v<E, NothingToAnimate>) {
          // The one alternative without data becomes a bare string, not an object with an empty
          // body.
          return "NothingToAnimate";
        } else if constexpr (std::is_same_v<E, TooLarge>) {
          inner["width"] = e.width;
          inner["height"] = e.height;
          return Json{{"TooLarge", inner}};
        } else if constexpr (std::is_same_v<E, TooManyFrames>) {
          inner["frames"] = e.frames;
          return Json{{"TooManyFrames", inner}};
        } else if constexpr (std::is_same_v<E, TooLong>) {
          inner["ms"] = e.ms;
          return Json{{"TooLong", inner}};
        } else {
          return Json{{"InvalidParameters", e.text}};
        }
      },
      error);
}

// "detail" is present only where there is something to add: the capability's id as a string, or
// the error in its own JSON form.
Json to_json(const AnimationNotice& notice) {
  Json out = Json::object();
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, AnimationDisabled>) {
          out["kind"] = "disabled";
        } else if constexpr (std::is_same_v<N, LogoNotAnimatable>) {
          out["kind"] = "logo_not_animatable";
        } else if constexpr (std::is_same_v<N, CapabilityMissing>) {
          out["kind"] = "capability_missing";
          out["detail"] = n.capability;
        } else {
          out["kind"] = "invalid";
          out["detail"] = to_json(n.error);
        }
      },
      notice);
  return out;
}

// The error inside an invalid notice is dropped here; to_json keeps it.
std::string notice_view_text(const AnimationNotice& notice) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, AnimationDisabled>) return "disabled";
        else if constexpr (std::is_same_v<N, LogoNotAnimatable>) return "logo_not_animatable";
        else if constexpr (std::is_same_v<N, CapabilityMissing>) return "capability_missing:" + n.capability;
        else return "invalid";
      },
      notice);
}

Json to_json(const AnimationFrame& frame) {
  Json lines = Json::array();
  for (const auto& line : frame.lines) {
    Json spans = Json::array();
    for (const auto& span : line) {
      Json s = Json::object();
      s["text"] = span.text;
      // An uncoloured span still gets the key, with null, so readers can count on "color" being
      // there.
      s["color"] = span.color ? design::model::to_json(*span.color) : Json(nullptr);
      spans.push_back(std::move(s));
    }
    lines.push_back(std::move(spans));
  }
  Json out = Json::object();
  out["lines"] = std::move(lines);
  return out;
}

bool any_animation_file(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::ranges::any_of(animation_file_names(folder), [&](const std::filesystem::path& p) {
    // symlink_status does not follow links, so a dangling link counts as an existing file. A path
    // whose status cannot be read counts as absent. The call has to stay left of the test of ec,
    // since it is what fills ec.
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
  });
}

namespace {

// Everything the generation reads besides the fastfetch program, which the distribution logo
// asks; those designs are never cached. A new outside input of the generator belongs here too.
struct GenerationKey {
  design::logo::AnimationModel animation;
  design::logo::LogoModel logo;
  design::sysinfo::FastfetchModel fastfetch;
  design::model::SemanticColorPalette palette;
  std::vector<FeatureSupport> capabilities;
  // A change of language makes the key differ, so the result is generated again.
  bool english = false;
  std::optional<std::string> user_fetch_config;  // its logo padding is the fallback
  bool operator==(const GenerationKey&) const = default;
};

bool cached_at_all(const DesignModel& draft) { return draft.global.logo.mode != design::logo::LogoMode::Distro; }

// The key's parts compared where they are: a draft of 160 pictures is not copied to be compared.
bool key_is(const GenerationKey& key, const DesignModel& draft, const std::vector<FeatureSupport>& capabilities,
            const std::optional<std::string>& user_fetch_config) {
  const auto& g = draft.global;
  // Cheap parts come first and the animation, which can carry the many pictures, last; the first
  // difference ends the comparison. A field added to GenerationKey must be added here by hand, or
  // a change in it would be answered with the old result.
  return key.english == lib::english() && key.user_fetch_config == user_fetch_config && key.logo == g.logo &&
         key.fastfetch == g.fastfetch && key.palette == g.palette && key.capabilities == capabilities &&
         key.animation == g.animation;
}

GenerationKey generation_key(const DesignModel& draft, const std::vector<FeatureSupport>& capabilities,
                             std::optional<std::string> user_fetch_config) {
  const auto& g = draft.global;
  // The values are matched to the fields by position and must follow their order in the struct.
  // The copies are made just when a new result is stored.
  return GenerationKey{g.animation,  g.logo,         g.fastfetch, g.palette,
                       capabilities, lib::english(), std::move(user_fetch_config)};
}

// The last result of a pure computation and what it was made from, shared, not copied.
template <class Key, class Value>
class LastResult {
 public:
  template <class Matches, class MakeKey, class Make>
  std::shared_ptr<const Value> get(Matches&& matches, MakeKey&& make_key, Make&& make) {
    {
      // The match runs under the lock, so it must not call back into the same object. Key and
      // value are set together, so a held value implies a key to dereference.
      std::lock_guard lock(mutex_);
      if (value_ && matches(*key_)) return value_;
    }
    // The work is done without the lock, so a slow generation does not hold up other threads. Two
    // threads that miss together both compute; each returns its own result and the later one stays
    // stored. If make throws, the previous pair is kept.
    auto fresh = std::make_shared<const Value>(make());
    auto key = make_key();
    std::lock_guard lock(mutex_);
    key_ = std::move(key);
    value_ = fresh;
    return fresh;
  }
  // Copies both under one lock, so the key returned belongs to the value returned.
  std::pair<std::optional<Key>, std::shared_ptr<const Value>> last() const {
    std::lock_guard lock(mutex_);
    return {key_, value_};
  }
  // The value alone: a key that holds a design's parts is not copied to be passed over.
  std::shared_ptr<const Value> last_value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Key> key_;
  std::shared_ptr<const Value> value_;
};

using FramesOrNotice = std::variant<AnimationFrames, AnimationNotice>;
using BuiltFiles = std::expected<AnimationFiles, std::string>;

// Two caches of one entry each, chained: frames_ is keyed by the inputs of the generation, files_
// by the pictures it was given and the sysinfo switch. The copying and the sharing overrides both
// end in shared_frames and shared_files, so they use the same entries.
class ProgramAnimationBuilder final : public AnimationBuilder {
 public:
  // An apply plans three times from one draft, and the draft view asks on every change: the
  // pictures and their files are made once for the same inputs.
  std::variant<AnimationFrames, AnimationNotice> generate_animation_frames(
      const DesignModel& design, const std::vector<FeatureSupport>& capabilities) const override {
    return *shared_frames(design, capabilities);
  }
  std::expected<AnimationFiles, std::string> build_animation_files(const AnimationFrames& frames,
                                                                   bool show_sysinfo) const override {
    // The caller's frames carry no link to the cache, so source_of has to find the held pictures
    // by comparing contents.
    return *shared_files(source_of(frames), show_sysinfo);
  }
  SharedFrames shared_animation_frames(const DesignModel& design,
                                       const std::vector<FeatureSupport>& capabilities) const override {
    return shared_frames(design, capabilities);
  }
  std::expected<AnimationFiles, std::string> build_shared_animation_files(const SharedFrames& frames,
                                                                          bool show_sysinfo) const override {
    // Passing `frames` along as well lets unknown pictures be held by sharing instead of copying.
    // std::get throws if it holds a notice.
    return *shared_files(source_of(std::get<AnimationFrames>(*frames), frames), show_sysinfo);
  }

  std::shared_ptr<const FramesOrNotice> shared_frames(const DesignModel& design,
                                                      const std::vector<FeatureSupport>& capabilities) const {
    // Read on each call, even one the cache will answer, because an edited file must miss. The
    // same text serves the comparison, the generation and the key, so the key describes what was
    // really used.
    auto user_fetch_config = read_user_fetch_config();
    // The qualification is needed: inside the class the plain name finds the member function,
    // which hides the three-argument one of the namespace.
    auto make = [&] { return animation::generate_animation_frames(design, capabilities, user_fetch_config); };
    if (!cached_at_all(design)) return std::make_shared<const FramesOrNotice>(make());
    return frames_.get([&](const GenerationKey& k) { return key_is(k, design, capabilities, user_fetch_config); },
                       [&] { return generation_key(design, capabilities, user_fetch_config); }, make);
  }
  // The files are keyed by the pictures they were made from, as held by this builder.
  std::shared_ptr<const BuiltFiles> shared_files(const std::shared_ptr<const FramesOrNotice>& source,
                                                 bool show_sysinfo) const {
    // Pictures are compared by address here, not by content. The stored key owns them, so their
    // address cannot be reused by other pictures while the entry lives.
    const auto key = std::pair(source, show_sysinfo);
    return files_.get([&](const auto& k) { return k == key; }, [&] { return key; },
                      [&] { return animation::build_animation_files(std::get<AnimationFrames>(*source), show_sysinfo); });
  }
  // The pictures an apply hands back are a copy of the last ones made, mostly: then they share
  // their key; other pictures are held as `own` or as a copy.
  std::shared_ptr<const FramesOrNotice> source_of(const AnimationFrames& frames,
                                                  std::shared_ptr<const FramesOrNotice> own = nullptr) const {
    // Copying this key is cheap, a shared pointer and a bool, while for frames_ the value alone is
    // fetched. The pictures of the last files are a second candidate because those of a
    // distribution logo never enter frames_. For each candidate the address is tried before the
    // full comparison.
    const auto files_key = files_.last().first;
    for (const auto& held : {frames_.last_value(), files_key ? files_key->first : nullptr})
      if (const auto* f = held ? std::get_if<AnimationFrames>(held.get()) : nullptr; f && (f == &frames || *f == frames))
        return held;
    return own ? std::move(own) : std::make_shared<const FramesOrNotice>(frames);
  }

 private:
  // Mutable because the builder's const methods fill the caches; each cache locks itself.
  mutable LastResult<GenerationKey, FramesOrNotice> frames_;
  mutable LastResult<std::pair<std::shared_ptr<const FramesOrNotice>, bool>, BuiltFiles> files_;
};

// One instance, created on first use, so the draft view and users of program_animation_builder
// share its caches. The concrete type is returned because generate_for_view calls methods the
// interface does not have.
const ProgramAnimationBuilder& program_builder() {
  static const ProgramAnimationBuilder builder;
  return builder;
}

// What the view needs of one generation: the notice, or the files an apply would write (absent
// when the animation is not played at start or its files were refused), shared with the builder.
struct Generated {
  std::optional<AnimationNotice> notice;
  std::shared_ptr<const BuiltFiles> files;
};

// The draft view asks on every change, mostly of an unchanged draft: the program's builder
// keeps the last generation.
Generated generate_for_view(const DesignModel& draft, const std::vector<FeatureSupport>& capabilities) {
  const ProgramAnimationBuilder& builder = program_builder();
  Generated out;
  auto generated = builder.shared_frames(draft, capabilities);
  if (const auto* notice = std::get_if<AnimationNotice>(generated.get())) {
    out.notice = *notice;
    return out;
  }
  const auto& g = draft.global;
  if (!g.animation.play_at_start) return out;
  const auto& frames = std::get<AnimationFrames>(*generated);
  // Either switch is enough to have the system information shown: run_at_start on and show_sysinfo
  // off still gives true.
  auto files = builder.shared_files(builder.source_of(frames, generated), g.fastfetch.run_at_start || g.animation.show_sysinfo);
  // The pointer is dereferenced to ask the result inside whether it holds files. A refusal leaves
  // out.files empty and its message is not passed on.
  if (*files) out.files = std::move(files);
  return out;
}

}  // namespace

AnimationGeneration animation_generation_state(const DesignModel& draft, const std::filesystem::path& folder,
                                               const std::vector<FeatureSupport>& capabilities) {
  const Generated generated = generate_for_view(draft, capabilities);
  AnimationGeneration out;
  out.notice = generated.notice;
  if (generated.files) {
    // The first dereference is for the shared pointer, the second for the expected, which is
    // unchecked: generate_for_view hands out files only when they were built.
    const AnimationFiles& files = **generated.files;
    const auto names = animation_file_names(folder);
    const std::array<const std::string*, 3> texts = {&files.player, &files.manifest, &files.frames};
    for (std::size_t i = 0; i < names.size(); ++i) {
      // One byte over the built text is enough to tell a longer file apart.
      auto on_disk = lib::read_file_capped(names[i], texts[i]->size() + 1);
      // A read that yields nothing counts as a difference, so a missing file makes the state
      // dirty. The first difference settles the answer and spares the remaining reads, the frames
      // text being the last.
      if (!on_disk || *on_disk != *texts[i]) {
        out.dirty = true;
        break;
      }
    }
    return out;
  }
  // Reached with a notice, with an animation not played at start, or with refused files. There is
  // nothing to compare then, so a file left in the folder is itself the difference.
  out.dirty = any_animation_file(folder);
  return out;
}

const AnimationBuilder& program_animation_builder() { return program_builder(); }

}  // namespace zarnwick::animation
