/*
 * Builds saved paths from plain strings and turns lists of them into document text for tests to
 * pass in. The path builders take hash and hex form from the same bytes, so the two agree. Both
 * text builders create the state with new_original_state and then use the real serializers, so the
 * text has the form the program itself writes.
 */
#pragma once
// Hand-made backup texts: saved states built from their bytes, wrapped as a backup package
// (with or without a profile) the way the export writes one.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/ist_adopt.hpp"
#include "backup/ist_backup.hpp"
#include "lib/files.hpp"

namespace zarnwick::backup::test_support {

inline lib::SavedPath regular(std::filesystem::path p, const std::string& content, std::uint32_t mode = 0644) {
  return {std::move(p), lib::SavedRegular{lib::sha256_hex(content), mode, lib::to_hex(content)}};
}
inline lib::SavedPath link(std::filesystem::path p, const std::string& target) {
  return {std::move(p), lib::SavedSymlink{lib::sha256_hex(target), lib::to_hex(target)}};
}
inline lib::SavedPath missing(std::filesystem::path p) { return {std::move(p), lib::SavedMissing{}}; }

inline std::string package_text(std::vector<lib::SavedPath> files, std::optional<std::filesystem::path> profile_home,
                                system::SystemInfo system = {}) {
  auto state = new_original_state(std::move(files), lib::now_utc());
  EXPECT_TRUE(state) << lib::describe_app_error(state.error());
  std::optional<system::SystemProfile> profile;
  // The profile takes the hash of the state just built, so the two belong together. Without
  // profile_home it stays empty, and system is then ignored.
  if (profile_home) profile = build_system_profile(system, *profile_home, state->manifest_hash);
  auto text = serialize_ist_backup_package(build_ist_backup_package(*state, profile));
  EXPECT_TRUE(text);
  return *text;
}

inline std::string bare_state_text(std::vector<lib::SavedPath> files) {
  auto state = new_original_state(std::move(files), lib::now_utc());
  EXPECT_TRUE(state);
  return serialize_original_state(*state).value();
}

}  // namespace zarnwick::backup::test_support
