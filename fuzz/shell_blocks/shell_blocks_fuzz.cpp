// The shell readers and the fish alias check on arbitrary text, and values through the bash and
// fish renderers and back: no crash, and a value that renders reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adapters/managed/managed_block.hpp"
#include "adapters/shells/fish.hpp"
#include "adapters/shells/posix.hpp"
#include "adapters/shells/shell_rules.hpp"

using namespace zarnwick::adapters;
using namespace zarnwick::adapters::shells;

namespace {

// The readers take these texts as the system's own lines, whatever value holds them.
bool reads_as_own_line(std::string_view v) {
  for (std::string_view own : {"starship init", "$__zw_base/", "Mirevane startup animation"})
    if (v.find(own) != std::string_view::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  (void)unquote_posix_single(input);
  (void)decode_shell_value(input);
  (void)parse_alias_definition(input);
  (void)parse_export_assignment(input);
  (void)find_animation_player_call(input, unquote_posix_single);
  (void)unquote_fish_single(input);
  (void)decode_fish_value(input);
  (void)fish_alias_breakout_reason(input);
  ShellApplyRequest scratch;
  analyze_fish_config(input, scratch);
  (void)read_posix_start_text(PosixShell::Bash, input, "/h/.bashrc");

  if (unquote_posix_single(quote_posix_word(input)) != input) std::abort();
  if (unquote_fish_single(fish_quote(input)) != input) std::abort();

  if (reads_as_own_line(input)) return 0;
  ShellApplyRequest request;
  request.shell_id = "bash";
  request.aliases["a"] = std::string(input);
  request.env_vars["E"] = std::string(input);
  if (auto body = render_posix_block(PosixShell::Bash, request)) {
    auto text = managed::upsert_managed_block("", "#", *body);
    if (!text) std::abort();
    auto read = read_posix_start_text(PosixShell::Bash, *text, "/h/.bashrc");
    if (read.aliases != request.aliases || read.env_vars != request.env_vars) std::abort();
  }
  request.shell_id = "fish";
  if (auto body = render_fish_block(request)) {
    ShellApplyRequest read;
    analyze_fish_config(*body, read);
    if (read.aliases != request.aliases || read.env_vars != request.env_vars) std::abort();
  }
  return 0;
}
