#pragma once
// Field-by-field checks of the two free-form layouts of a design.
#include "design/model/prompt.hpp"
#include "design/sysinfo/sysinfo.hpp"
#include "design/validation/issue.hpp"

namespace zarnwick::design::validation {

// Every finding about the system-information layout, paths under "fastfetch.layout".
Issues validate_fetch_layout(const sysinfo::FetchLayout& layout);
// Every finding about the prompt layout, paths under "prompt.layout".
Issues validate_prompt_layout(const model::StarshipLayout& layout);

}  // namespace zarnwick::design::validation
