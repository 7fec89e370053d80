#pragma once
// Comparing fastfetch logo specifications.
#include "design/sysinfo/sysinfo.hpp"

namespace zarnwick::import {

// Equal variant by variant: keep and none equal their own kind; builtin by name; custom by
// lines, colour, gradient target and line colours; image by path, width and logo type; spin by
// speed per frame, tilt and angle.
bool logo_spec_equals(const design::sysinfo::FetchLogo& a, const design::sysinfo::FetchLogo& b);

}  // namespace zarnwick::import
