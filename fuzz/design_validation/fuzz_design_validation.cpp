// Validating any readable design never crashes and finds the same in both languages; the text
// checks accept any bytes, including invalid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "design/document/document.hpp"
#include "design/validation/design.hpp"
#include "design/validation/text_checks.hpp"
#include "lib/app_error.hpp"

namespace doc = zarnwick::design::document;
namespace v = zarnwick::design::validation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)v::is_builtin_logo_name(text);
  (void)v::is_safe_path_text(text);
  (void)v::is_valid_prompt_symbol(text);
  (void)v::is_plain_text_within(text, 32);
  (void)v::check_custom_logo_lines(std::vector<std::string>{std::string(text)});

  // The text checks above run on every input; from here only text that parses as JSON and reads as
  // a design goes on, so "{" ends at the next line.
  auto parsed = zarnwick::platform::json::parse(text);
  if (!parsed) return 0;
  auto design = doc::read_design_model(*parsed);
  if (!design) return 0;
  // The flag outlives this call and is left at true below, so without this store a second input
  // would be validated in English twice.
  zarnwick::lib::ui_language_english.store(false);
  const v::Issues german = v::validate_design(*design);
  zarnwick::lib::ui_language_english.store(true);
  const v::Issues english = v::validate_design(*design);
  // Must come before the loop, which indexes both lists by the German count.
  if (german.size() != english.size()) std::abort();
  // Issues are paired by position, so their order must match too; message texts are not compared.
  for (std::size_t i = 0; i < german.size(); ++i)
    if (german[i].field != english[i].field || german[i].severity != english[i].severity) std::abort();
  (void)v::errors_debug_list(english);
  (void)v::design_validation_error(design->id, english);
  return 0;
}
