// The listing checks of the archive guard never crash, and whatever they let through is safe to
// unpack: every name (tar's read back from its escaped form, zip's as unzip shows it, where "^J"
// stands for a line feed) is non-empty, relative, free of control characters and of ".." components,
// names and detailed lines agree in number, and the totals stay within the limits. Input: one
// byte choosing tar (even) or zip (odd), then the names listing, a NUL, the detailed listing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import/archive_guard.hpp"
#include "lib/unicode.hpp"
#include "system/text/text.hpp"

namespace guard = zarnwick::import;
namespace text = zarnwick::system::text;

namespace {

// The name rules, read independently of the guard's own loop.
bool safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9f)
      return false;
  }
  std::string_view rest = name;
  while (true) {
    const auto cut = rest.find_first_of("/\\");
    if (rest.substr(0, cut) == "..") return false;
    if (cut == std::string_view::npos) return true;
    rest.remove_prefix(cut + 1);
  }
}

// unzip's way of showing a control character other than a tab.
bool shows_caret_control(std::string_view name) {
  for (std::size_t i = 0; i + 1 < name.size(); ++i)
    if (name[i] == '^' && ((name[i + 1] >= '@' && name[i + 1] <= '_' && name[i + 1] != 'I') || name[i + 1] == '?'))
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool zip = data[0] & 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto cut = input.find('\0');
  const std::string_view names = input.substr(0, cut);
  const std::string_view detail = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  for (const auto name : text::split_lines(names))
    if (guard::check_archive_entry_name(name).has_value() != safe_name(name)) std::abort();

  const auto totals = zip ? guard::check_zip_listing(names, detail) : guard::check_tar_listing(names, detail);
  if (!totals) {
    if (totals.error().text().empty()) std::abort();
    return 0;
  }
  const auto lines = text::split_lines(names);
  for (const auto line : lines) {
    if (line.find('\r') != std::string_view::npos) std::abort();
    std::string name(line);
    if (!zip) {
      auto decoded = guard::decode_tar_escaped_name(line);
      if (!decoded) std::abort();
      name = std::move(*decoded);
    } else if (shows_caret_control(line)) {
      std::abort();
    }
    if (!safe_name(name)) std::abort();
  }
  if (totals->entries != lines.size()) std::abort();
  if (totals->entries > guard::kArchiveEntryLimit || totals->declared_bytes > guard::kArchiveDeclaredByteLimit)
    std::abort();
  // Every detailed line a tar check passed starts with a mode of a regular file or a folder.
  if (!zip)
    for (const auto line : text::split_lines(detail)) {
      const auto fields = text::split_white(line);
      if (fields.empty() || (fields[0][0] != '-' && fields[0][0] != 'd')) std::abort();
    }
  return 0;
}
