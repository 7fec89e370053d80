#include "import/fetch_logo.hpp"

namespace zarnwick::import {

// Each alternative's own comparison covers exactly the fields listed above.
bool logo_spec_equals(const design::sysinfo::FetchLogo& a, const design::sysinfo::FetchLogo& b) { return a == b; }

}  // namespace zarnwick::import
