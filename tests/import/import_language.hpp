#pragma once
// Chooses the message language for one scope.
#include "lib/app_error.hpp"

namespace zarnwick::import {

struct Language {
  bool saved = lib::ui_language_english.load();
  explicit Language(bool english) { lib::ui_language_english = english; }
  ~Language() { lib::ui_language_english = saved; }
};

}  // namespace zarnwick::import
