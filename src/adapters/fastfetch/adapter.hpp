#pragma once
// The fastfetch adapter: the user's config.jsonc, edited in place by the generator, checked
// against the installed fastfetch (its modules, its logos, a sanitised test run) before it is
// handed to the transaction engine as a planned file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter.hpp"
#include "adapters/fastfetch/runner.hpp"

namespace zarnwick::adapters::fastfetch {

class FastfetchAdapter final : public SysinfoAdapter {
 public:
  explicit FastfetchAdapter(FastfetchContext context) : ctx_(std::move(context)) {}

  std::string adapter_id() const override { return "fastfetch"; }
  std::string adapter_display_name() const override { return "Fastfetch"; }
  std::vector<Path> sysinfo_files() const override;
  Result<std::optional<SysinfoApplyRequest>> sysinfo_read_current() const override;
  Issues sysinfo_validate(const SysinfoApplyRequest& request) const override;
  // Validates again, checks modules and a built-in logo against the installed fastfetch and
  // refuses problems the new text adds over the current file's own.
  Result<SysinfoApplyResult> sysinfo_apply(const SysinfoApplyRequest& request) const override;
  Result<std::string> sysinfo_export(const SysinfoApplyRequest& request) const override;
  Result<void> sysinfo_write_file(std::string_view content) const override;
  // Empty while the user configuration folder is unknown; every operation then refuses.
  Path config_path() const override { return ctx_.config_path.value_or(Path()); }

  const FastfetchContext& context() const { return ctx_; }

 private:
  Result<void> check_against_installed(const design::sysinfo::FetchLayout& layout) const;

  FastfetchContext ctx_;
};

// One line of "--list-modules" ("12)  CPU             : ..."): the name between the first ")"
// and the next ":" in ASCII lower case, when it is 1 to 32 letters, digits or "_".
std::optional<std::string> parse_module_list_line(std::string_view line);

}  // namespace zarnwick::adapters::fastfetch
