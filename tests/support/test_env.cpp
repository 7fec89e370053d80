// Linked into every test program: the folders the tests rely on, unless the caller set them.
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    ::setenv("ZW_SOURCE_DIR", ZW_TEST_SOURCE_DIR, 0);
    ::setenv("ZW_BINARY_DIR", ZW_TEST_BINARY_DIR, 0);
    ::setenv("ZW_FAKES_BIN", ZW_TEST_FAKES_BIN, 0);
  }
} const test_environment;
}  // namespace
