/*
 * Turns the report of normalize_pasted_art on the "text" argument into a JSON reply; the callback
 * takes the report by value, so its lines and note strings can be moved into the JSON.
 */
#include "foundation/commands.hpp"

#include "foundation/pasted_art.hpp"

namespace zarnwick::foundation {

commands::Outcome import_ascii_art_cmd(const commands::Args& args) {
  return commands::from_result(normalize_pasted_art(args.text("text")), [](PastedArtReport report) {
    commands::Json notes = commands::Json::array();
    for (auto& n : report.notes) notes.push_back({{"kind", std::move(n.kind)}, {"detail", std::move(n.detail)}});
    commands::Json reply = commands::Json::object();
    reply["lines"] = std::move(report.lines);
    reply["width"] = report.width;
    reply["height"] = report.height;
    reply["notes"] = std::move(notes);
    return reply;
  });
}

}  // namespace zarnwick::foundation
