#pragma once
// Sets the message language for one scope of a test.
#include "lib/app_error.hpp"

namespace zarnwick::test {

class LanguageScope {
 public:
  explicit LanguageScope(bool english) : saved_(lib::ui_language_english.load()) { lib::ui_language_english = english; }
  ~LanguageScope() { lib::ui_language_english = saved_; }

 private:
  bool saved_;
};

}  // namespace zarnwick::test
