/*
 * Refuses an apply whose planned contents would not parse or whose two renderings disagree, and
 * lists the paths a plan touches. Desired contents arrive as saved states holding hex text; they
 * are decoded and handed to the syntax checker, and the file on disk is read only to word the
 * refusal. Plans are compared position by position, and a mismatch asks the user to apply again.
 * The code keeps no state between calls and writes nothing itself.
 */
#include "apply/write_checks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "adapters/file_checks/file_checks.hpp"
#include "apply/scope.hpp"
#include "design/validation/issue.hpp"
#include "lib/unicode.hpp"
#include "lib/utf8.hpp"
#include "persistence/saved_state.hpp"

namespace zarnwick::apply {
namespace {

namespace fs = std::filesystem;
namespace dv = design::validation;
using lib::AppError;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Files are matched by position, so the same files in another order count as a different plan. The
// sizes are compared first, which keeps the index valid for both lists.
bool same_plan(const PlannedComponent& a, const PlannedComponent& b) {
  if (a.component != b.component || a.files.size() != b.files.size() || !(a.reload == b.reload)) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].target != b.files[i].target || !(a.files[i].desired == b.files[i].desired)) return false;
  return true;
}

}  // namespace

lib::Result<void> check_planned_syntax(const std::vector<lib::SavedPath>& resolved) {
  for (const auto& saved : resolved) {
    const auto* reg = std::get_if<lib::SavedRegular>(&saved.state);
    const auto kind = adapters::file_checks::syntax_kind(saved.path);
    // Entries that are not regular files, and paths without a known syntax kind, pass unchecked.
    if (!reg || !kind) continue;
    auto content = persistence::decode_saved_hex(reg->content_hex);
    if (!content) {
      return lib::Unexpected(AppError::internal(
          fmt::format("desired content of {}: {}", lib::path_to_lossy_text(saved.path), content.error().text())));
    }
    const auto message = adapters::file_checks::check_text_syntax(*kind, *content);
    if (!message) continue;
    auto on_disk = lib::read_file_shared(saved.path, lib::kManagedFileCap);
    // When the file cannot be read, for instance because it does not exist yet, it counts as not
    // invalid before, and the refusal blames the change.
    const bool invalid_before = on_disk && adapters::file_checks::check_text_syntax(*kind, **on_disk).has_value();
    const std::string path = lib::path_to_lossy_text(saved.path);
    if (invalid_before) {
      return lib::Unexpected(AppError::validation_failed(dv::localized(
          "{} ist schon vor dieser Änderung kein gültiges {} ({}); bitte zuerst berichtigen oder verschieben – es wurde "
          "nichts geschrieben",
          "{} is not valid {} even before this change ({}); fix or move it first — nothing was written", path,
          upper(*kind), *message)));
    }
    return lib::Unexpected(AppError::validation_failed(
        dv::localized("diese Änderung würde {} zu ungültigem {} machen ({}); es wurde nichts geschrieben",
                      "this change would leave {} invalid {} ({}); nothing was written", path, upper(*kind), *message)));
  }
  return {};
}

lib::Result<void> compare_plans(const std::vector<PlannedComponent>& a, const std::vector<PlannedComponent>& b) {
  // The size test has to come first: this std::equal takes no end for b and would read past a
  // shorter one.
  const bool equal = a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_plan);
  if (equal) return {};
  return lib::Unexpected(AppError::validation_failed(
      "files changed while Zarnwick was preparing the change; nothing was written. Please apply again."));
}

std::vector<std::string> collect_target_path_texts(const std::vector<PlannedComponent>& components) {
  std::vector<std::string> out;
  const auto add = [&](const fs::path& p) {
    std::string text = lib::path_to_lossy_text(p);
    // Compared as text, so two paths whose lossy forms agree are listed once.
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  };
  for (const auto& c : components)
    for (const auto& f : c.files) {
      add(f.target);
      if (const auto* include = std::get_if<adapters::managed::IncludeManaged>(&f.desired)) add(include->managed_file);
    }
  return out;
}

}  // namespace zarnwick::apply
