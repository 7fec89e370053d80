#pragma once
// One finding of a check, its builders, and the two ways a list of findings becomes one
// error text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "lib/app_error.hpp"

namespace zarnwick::design::validation {

enum class IssueSeverity : std::uint8_t { Error, Warning };

struct ValidationIssue {
  std::optional<std::string> field;  // dotted path such as "prompt.layout.lines[0][2].module"
  std::string message;               // in the interface language of the moment it was made
  IssueSeverity severity = IssueSeverity::Error;
  std::optional<std::string> code;   // never set by the design checks
  bool operator==(const ValidationIssue&) const = default;
};

using Issues = std::vector<ValidationIssue>;

// A message template of this moment's language, "{}" filled in.
template <class... Args>
std::string localized(std::string_view german, std::string_view english, Args&&... args) {
  return fmt::format(fmt::runtime(lib::lang_text(german, english)), std::forward<Args>(args)...);
}

// An error at a fixed path with the German or English text of this moment.
void push_issue(Issues& issues, std::string_view field, std::string_view german, std::string_view english);
// An error at a fixed path with a message already formatted in the chosen language.
void push_issue_formatted(Issues& issues, std::string_view field, std::string message);
// An error at a formatted path (with indexes) with the German or English text of this moment.
void push_issue_at(Issues& issues, std::string field, std::string_view german, std::string_view english);
// An error at a formatted path with a formatted message.
void push_issue_at_formatted(Issues& issues, std::string field, std::string message);
// A warning at a fixed path with a formatted message.
void push_warning(Issues& issues, std::string_view field, std::string message);

// True when at least one finding is an error; warnings never block.
bool has_errors(const Issues& issues);

// The text in double quotes, with \" \\ \n \r \t and \u{…} for other control characters.
std::string debug_quoted(std::string_view text);
// One character in single quotes, escaped the same way (\' for the quote itself).
std::string debug_char(char32_t cp);
// `ValidationIssue { field: Some("font.size"), message: "…", severity: Error, code: None }`
std::string debug_text(const ValidationIssue& issue);
// The errors only, as "[a, b]" of their debug texts; adapters put it behind their own prefix.
std::string errors_debug_list(const Issues& issues);
// The planner's refusal listing: the errors only, as "[a, b]" with the field as a plain quoted
// text: `ValidationIssue { field: "font.size", message: "…", severity: Error, code: None }`.
std::string issue_listing(const Issues& issues);
// The errors only, one "path: message" line each ("unknown" for a missing path), joined by
// line feeds.
std::string errors_lines(const Issues& issues);
// The design store's refusal: "Design '{id}' failed validation:\n{lines}" as validation_failed.
lib::AppError design_validation_error(std::string_view design_id, const Issues& issues);

}  // namespace zarnwick::design::validation
