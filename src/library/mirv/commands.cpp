/*
 * Turns the page's export request into a call of export_draft_as_mirv and answers with the
 * exported file's path or the error text.
 */
#include "library/mirv/commands.hpp"

#include "library/mirv/mirv.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::library::mirv {


commands::Outcome v2_export_current_draft_mirv(const commands::Args& args) {
  auto path = export_draft_as_mirv(args.opt_text("name"));
  if (!path) return commands::fail_message(std::move(path.error()));
  return commands::ok(commands::Json(lib::path_to_lossy_text(*path)));
}

}  // namespace zarnwick::library::mirv
