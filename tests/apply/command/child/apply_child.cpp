// Applies the stored draft of one terminal the way the command does, for the crash and lock
// tests:
//   apply_child <terminal> [all]
// Prints the reply as JSON, or the refusal, and exits 0 on success, 3 on a refusal.
#include <cstdio>
#include <string_view>

#include "apply/command/apply_draft.hpp"
#include "platform/json/json.hpp"

int main(int argc, char** argv) {
  using namespace zarnwick;
  if (argc < 2) return 2;
  apply::command::ApplyDraftArgs args;
  args.terminal_id = argv[1];
  args.apply_all = argc > 2 && std::string_view(argv[2]) == "all";
  auto reply = apply::command::run_apply_draft(args);
  if (!reply) {
    std::printf("%s\n", reply.error().c_str());
    return 3;
  }
  std::printf("%s\n", platform::json::write_compact(apply::command::apply_draft_reply_to_json(*reply)).c_str());
  return 0;
}
