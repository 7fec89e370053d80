// The preview identity's readers of machine files and fastfetch output never crash, and every
// text they give is a filtered one: not empty, trimmed, no control characters, at most 120
// characters. The input is also laid out as the probe's /proc files below a private root.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "services/identity/identity.hpp"

namespace id = zarnwick::services::identity;
namespace fs = std::filesystem;

namespace {

// The limit counts code points, not bytes: 120 two-byte letters take 240 bytes and still pass. An
// empty text aborts, so callers with an optional value must test it first.
void check_filtered(std::string_view t, std::size_t limit = 120) {
  if (t.empty() || zarnwick::lib::trim_unicode(t) != t || !zarnwick::lib::is_valid_utf8(t)) std::abort();
  std::size_t chars = 0;
  for (std::size_t i = 0; i < t.size();) {
    // Remembers the start of the character, so that a failed decode moves on by exactly one byte
    // and the loop always ends.
    std::size_t at = i;
    auto cp = zarnwick::lib::decode_utf8_at(t, i);
    if (!cp) {
      i = at + 1;
    } else if (*cp <= 0x1F || (*cp >= 0x7F && *cp <= 0x9F)) {
      std::abort();
    }
    ++chars;
  }
  if (chars > limit) std::abort();
}

const fs::path& private_root() {
  static const fs::path root = [] {
    std::string tmpl = (fs::temp_directory_path() / "zw-fuzz-identity-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so from here on tmpl holds the real folder name.
    if (!::mkdtemp(tmpl.data())) std::abort();
    // The deepest folder is made once, which also creates proc for the other files; the ofstream
    // writes in the target would not create either.
    fs::create_directories(fs::path(tmpl) / "proc/sys/kernel");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(private_root(), ec);
    });
    return fs::path(tmpl);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // No value is a valid answer; only a value that is given has to meet the filter rules.
  if (auto v = id::filter_identity_value(text)) check_filtered(*v);
  for (const auto& row : id::parse_fetch_rows(text)) {
    check_filtered(row.value);
    check_filtered(row.name);
  }
  id::PreviewIdentity identity;
  // Two modules get the same text, so both of their readers see each input.
  id::add_fetch_outputs(identity, {{"physicaldisk", std::string(text)}, {"display", std::string(text)}});
  for (const auto& [module, value] : identity.fastfetch_values) check_filtered(value);
  if (!zarnwick::lib::is_valid_utf8(id::unescape_mount_field(text))) std::abort();
  (void)id::meminfo_kib(text, "MemTotal");

  const fs::path& root = private_root();
  // All five files get the same bytes, so each input reaches every reader, mostly in a format
  // meant for another. They must be written before the probe runs.
  for (const char* file : {"proc/mounts", "proc/meminfo", "proc/uptime", "proc/cpuinfo", "proc/sys/kernel/hostname"})
    std::ofstream(root / file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
  const auto probed = id::collect_system_identity({root, std::nullopt, std::string(text)}, {});
  // The pointers avoid copying the optional fields: *v tests whether the field was found, **v is
  // its text.
  for (const auto* v : {&probed.user, &probed.host, &probed.cpu, &probed.memory, &probed.uptime})
    if (*v) check_filtered(**v);
  for (const auto& disk : probed.disks) {
    check_filtered(disk.label);
    // A full disk, at exactly 100, is allowed.
    if (disk.pct > 100) std::abort();
  }
  return 0;
}
