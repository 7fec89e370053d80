#pragma once
// The starship prompt adapter: the user's starship.toml, edited in place.
#include <memory>

#include "adapters/adapter.hpp"
#include "adapters/paths.hpp"

namespace zarnwick::adapters::starship {

class StarshipAdapter final : public PromptAdapter {
 public:
  explicit StarshipAdapter(StarshipContext context) : ctx_(std::move(context)) {}

  std::string adapter_id() const override { return "starship"; }
  std::string adapter_display_name() const override { return "Starship Cross-Shell Prompt"; }
  Result<std::optional<PromptApplyRequest>> prompt_read_current() const override;
  Issues prompt_validate(const PromptApplyRequest& request) const override;
  // Refuses error findings; plans nothing when the merge changes nothing; with starship
  // installed, refuses a text that makes starship warn about more than the current file.
  Result<PlannedComponent> prompt_apply(const PromptApplyRequest& request) const override;
  Result<std::string> prompt_export(const PromptApplyRequest& request) const override;
  Result<void> prompt_write_file(std::string_view content) const override;
  Path config_path() const override { return ctx_.config_path; }

  const StarshipContext& context() const { return ctx_; }

 private:
  // The configuration path, refused when no user configuration folder was known (relative).
  Result<Path> checked_path() const;
  Result<std::optional<std::string>> read_current() const;

  StarshipContext ctx_;
};

}  // namespace zarnwick::adapters::starship
