// A second program working on the same draft files, for the lock and crash tests.
//   draft_child append <label> <threads> <edits>   edit sequences appending "<label>-<t>-<i>"
//                                                   to the list marker "test_entries"
//   draft_child alternate <ready-fd>               saves the drafts "a" and "b" in turn until
//                                                   killed; writes one byte to ready-fd after
//                                                   the first save
//   draft_child once <a|b>                         saves that draft once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "design/store/draft.hpp"
#include "workbench/draft/edit.hpp"

namespace {

using namespace zarnwick;

int append(const std::string& label, int threads, int edits) {
  std::vector<std::thread> workers;
  std::atomic<int> failures = 0;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < edits; ++i) {
        const std::string entry = label + "-" + std::to_string(t) + "-" + std::to_string(i);
        auto outcome = workbench::draft::edit_draft(
            workbench::draft::EditTarget::none(), [](const std::string&) -> workbench::draft::Checked<int> { return 0; },
            [&](workbench::draft::DesignModel& d, int, const std::string&) {
              auto& list = d.extra["test_entries"];
              if (!list.is_array()) list = platform::json::Json::array();
              list.push_back(entry);
            },
            [](const workbench::draft::DesignModel&, int, const std::string&) { return platform::json::Json(nullptr); });
        if (!outcome) ++failures;
      }
    });
  for (auto& w : workers) w.join();
  return failures == 0 ? 0 : 1;
}

// Large enough that a kill often lands inside a write.
design::document::DesignModel version(const std::string& which) {
  auto d = design::document::new_empty_design(which, "Version " + which);
  d.description = std::string(200'000, which[0]);
  d.extra[std::string(design::store::kTargetTerminalKey)] = "kitty";
  return d;
}

int alternate(int ready_fd) {
  const auto a = version("a"), b = version("b");
  for (unsigned long n = 0;; ++n) {
    if (!design::store::save_draft(n % 2 ? b : a)) return 2;
    if (n == 0) {
      const char c = 'r';
      if (::write(ready_fd, &c, 1) != 1) return 3;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "append" && argc == 5) return append(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "alternate" && argc == 3) return alternate(std::atoi(argv[2]));
  if (mode == "once" && argc == 3) return design::store::save_draft(version(argv[2])) ? 0 : 2;
  std::fprintf(stderr, "usage: draft_child append <label> <threads> <edits> | alternate <ready-fd> | once <a|b>\n");
  return 64;
}
