#pragma once
// Lets GoogleTest show an AppError as its kind and text instead of its bytes, and takes the
// error of a call that must fail without reading garbage when it succeeded.
#include <ostream>

#include "lib/app_error.hpp"

namespace zarnwick::lib {
inline void PrintTo(const AppError& e, std::ostream* os) { *os << e.code() << ": " << e.text(); }
}  // namespace zarnwick::lib

namespace zarnwick::test {
template <class T>
lib::AppError error_of(const lib::Result<T>& r) {
  return r ? lib::AppError::internal("<the call succeeded>") : r.error();
}
}  // namespace zarnwick::test
