#pragma once
// A command test with the fastfetch stand-in's logo list and built-in logos as fixture files,
// and a private temporary folder that must stay empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapters/fastfetch/logos.hpp"
#include "workbench/draft/draft_support.hpp"

namespace zarnwick::services::logo_preview::test {

namespace fs = std::filesystem;

class LogoCommandTest : public workbench::test::DraftCommandTest {
 protected:
  void SetUp() override {
    DraftCommandTest::SetUp();
    adapters::fastfetch::clear_logo_caches();
    fs::create_directories(tmp());
    home_.set_env("TMPDIR", tmp().string());
    home_.set_env("FAKE_FASTFETCH_LOGOS", (home_.root() / "logos").string());
  }
  void TearDown() override {
    adapters::fastfetch::clear_logo_caches();
    DraftCommandTest::TearDown();
  }

  fs::path tmp() const { return home_.root() / "tmp"; }
  bool tmp_is_empty() const { return fs::is_empty(tmp()); }
  // fastfetch's list of logos: the names of each entry, one entry a line.
  void logo_list(const std::vector<std::vector<std::string>>& entries) {
    std::string text = "Builtin logos:\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      text += std::to_string(i + 1) + ") ";
      for (const auto& name : entries[i]) text += " \"" + name + "\"";
      text += " \n";
    }
    adapters::fastfetch::clear_logo_caches();
    home_.set_env("FAKE_FASTFETCH_LOGO_LIST", home_.write("logo-list.txt", text).string());
  }
  // A built-in logo of the stand-in: the lines as fastfetch prints them (before colours).
  void builtin_logo(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    fs::create_directories(home_.root() / "logos");
    std::ofstream(home_.root() / "logos" / name) << text;
  }
  void without_fastfetch() { home_.set_env("PATH", (home_.root() / "empty").string()); }
  std::size_t fastfetch_runs() const {
    const std::string log = home_.read_fake_log();
    std::size_t n = 0;
    for (auto pos = log.find("fastfetch"); pos != std::string::npos; pos = log.find("fastfetch", pos + 1))
      if (pos == 0 || log[pos - 1] == '\n') ++n;
    return n;
  }
};

}  // namespace zarnwick::services::logo_preview::test
