// The generator reads the user's fastfetch configuration: every test of this program runs in
// a throw-away home, so none sees the real one.
#include <gtest/gtest.h>

#include <memory>

#include "support/temp_home.hpp"

namespace {
class ThrowAwayHome : public testing::Environment {
 public:
  void SetUp() override { home_ = std::make_unique<zarnwick::test::TempHome>(); }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<zarnwick::test::TempHome> home_;
};
[[maybe_unused]] testing::Environment* const kHome = testing::AddGlobalTestEnvironment(new ThrowAwayHome);
}  // namespace
