#pragma once
// The requests the prompt and system-information adapters get: the draft's layout with every
// palette role turned into a colour, or no layout when the tool is not to be applied.
#include <vector>

#include "apply/records.hpp"
#include "design/document/document.hpp"

namespace zarnwick::apply {

struct PromptRequestWithNotes {
  adapters::PromptApplyRequest request;
  Notes notes;
};
struct SysinfoRequestWithNotes {
  adapters::SysinfoApplyRequest request;
  Notes notes;
};

PromptRequestWithNotes build_prompt_request(const design::document::DesignModel& draft,
                                            const std::vector<FeatureSupport>& capabilities);
SysinfoRequestWithNotes render_fastfetch_section(const design::document::DesignModel& draft,
                                                 const std::vector<FeatureSupport>& capabilities);

}  // namespace zarnwick::apply
