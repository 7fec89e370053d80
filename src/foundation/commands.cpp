#include "foundation/commands.hpp"

#include "foundation/pasted_art.hpp"

namespace zarnwick::foundation {

lib::commands::Outcome import_ascii_art_cmd(const lib::commands::Args& args) {
  return lib::commands::from_result(normalize_pasted_art(args.text("text")), [](PastedArtReport report) {
    lib::commands::Json notes = lib::commands::Json::array();
    for (auto& n : report.notes) notes.push_back({{"kind", std::move(n.kind)}, {"detail", std::move(n.detail)}});
    lib::commands::Json reply = lib::commands::Json::object();
    reply["lines"] = std::move(report.lines);
    reply["width"] = report.width;
    reply["height"] = report.height;
    reply["notes"] = std::move(notes);
    return reply;
  });
}

}  // namespace zarnwick::foundation
