#pragma once
// Changing which terminal's draft is the current one, opening a stored design in a terminal's
// draft, and removing a terminal's padding override from the draft.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "design/document/document.hpp"
#include "lib/app_error.hpp"
#include "commands/handler.hpp"
#include "terminal_view/live_draft_view.hpp"

namespace zarnwick::terminal_view {

// {terminalId}: parks the current draft under its own terminal and makes the new terminal's
// draft current (its parked copy, or a new empty "Entwurf"); replies with the view. A current
// draft that already names the terminal stays current: it is the authority over its parked
// copy. A current draft of a newer version refuses the switch and nothing is written.
commands::Outcome v2_switch_terminal_draft(const commands::Args& args);

// {terminalId}: unsets the padding override of that terminal's assignments; replies null.
commands::Outcome v2_clear_draft_padding(const commands::Args& args);

// The stored design, its prompt rebuilt over the user's, as the terminal's current draft.
// Holds the draft lock throughout (re-entrant), so no draft edit interleaves with it.
std::expected<DesignLoadReply, std::string> open_design_in_draft(std::string_view design_id,
                                                                 std::string_view terminal_id);

// One design of the library: nothing when its file does not exist.
lib::Result<std::optional<design::document::DesignModel>> load_saved_design(std::string_view design_id);

}  // namespace zarnwick::terminal_view
