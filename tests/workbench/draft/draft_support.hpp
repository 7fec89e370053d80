#pragma once
// A command test in a throw-away home, with the draft files at hand.
#include <filesystem>
#include <string>

#include "design/document/document.hpp"
#include "design/store/draft.hpp"
#include "commands/call.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::workbench::test {

namespace fs = std::filesystem;
using commands::Json;

class DraftCommandTest : public commands::test::CommandTest {
 protected:
  fs::path data() const { return home_.data() / "zarnwick"; }
  fs::path autosave() const { return data() / "autosave_draft.json"; }
  fs::path parked(std::string_view id) const { return data() / "drafts" / (std::string(id) + ".json"); }

  std::string autosave_text() const { return fs::exists(autosave()) ? zarnwick::test::read_file(autosave()) : ""; }
  design::document::DesignModel stored() const {
    auto d = design::store::current_draft();
    EXPECT_TRUE(d && *d);
    return d && *d ? **d : design::document::DesignModel{};
  }
  void store(const design::document::DesignModel& d) const { ASSERT_TRUE(design::store::save_draft(d)); }

  // Calls through the dispatcher; the reply value on success, else the rejection as "!<text>".
  Json run(const std::string& name, Json args) {
    auto answer = call(name, std::move(args));
    EXPECT_EQ(answer->count, 1);
    if (answer->ok) return answer->value;
    return Json("!" + (answer->value.is_string() ? answer->value.get<std::string>() : answer->value.dump()));
  }

  zarnwick::test::TempHome home_;
};

}  // namespace zarnwick::workbench::test
