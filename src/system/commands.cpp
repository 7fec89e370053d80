/*
 * Hands the family and the code points to the glyph check and lets from_result turn its entries or
 * its error into the reply.
 */
#include "system/commands.hpp"

#include "system/glyphs.hpp"

namespace zarnwick::system {

commands::Outcome check_glyph_support_cmd(const commands::Args& args) {
  return commands::from_result(
      check_glyph_support(args.text("family"), args.u32_list("codepoints")),
      [](const std::vector<GlyphSupportEntry>& entries) { return glyph_support_json(entries); });
}

}  // namespace zarnwick::system
