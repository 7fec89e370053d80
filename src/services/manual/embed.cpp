// The handbook's bytes, embedded at build time.
#include <string_view>

#include "services/manual/manual.hpp"

// The end label stands directly after the included bytes, and the closing zero byte comes after
// that label, so it is not part of the measured length.
__asm__(
    ".pushsection .rodata.zw_manual,\"a\",@progbits\n"
    ".balign 16\n.globl zw_manual_html\n.hidden zw_manual_html\nzw_manual_html:\n"
    ".incbin \"" ZW_MANUAL_HTML "\"\n"
    ".globl zw_manual_html_end\n.hidden zw_manual_html_end\nzw_manual_html_end:\n"
    ".byte 0\n.popsection\n");

extern "C" const char zw_manual_html[];
extern "C" const char zw_manual_html_end[];

namespace zarnwick::services::manual {

// The view points into read-only data of the program itself, so it stays valid for the whole run
// and nothing is copied.
std::string_view manual_html() {
  return {zw_manual_html, static_cast<std::size_t>(zw_manual_html_end - zw_manual_html)};
}

}  // namespace zarnwick::services::manual
