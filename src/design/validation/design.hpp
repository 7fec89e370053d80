#pragma once
// The one check every stored, imported or exchanged design passes.
#include "design/document/document.hpp"
#include "design/validation/issue.hpp"

namespace zarnwick::design::validation {

// Every finding about the design, in walk order; empty when it is valid. Never refuses:
// callers decide what an error means for them; warnings never block.
Issues validate_design(const document::DesignModel& design);

}  // namespace zarnwick::design::validation
