#pragma once
// Runs a check once in German and once in English and pairs up the findings, so a table can
// state path, German and English text of each finding together.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/validation/issue.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::design::validation::test {

struct Finding {
  std::string field;
  std::string de;
  std::string en;
  IssueSeverity severity = IssueSeverity::Error;
  bool operator==(const Finding&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Finding& f) {
  return os << "{" << f.field << " | " << f.de << " | " << f.en << (f.severity == IssueSeverity::Warning ? " | warning" : "")
            << "}";
}

class LanguageGuard {
 public:
  LanguageGuard() : saved_(lib::ui_language_english.load()) {}
  ~LanguageGuard() { lib::ui_language_english.store(saved_); }

 private:
  bool saved_;
};

template <class F>
std::vector<Finding> findings(F&& check) {
  LanguageGuard guard;
  lib::ui_language_english.store(false);
  const Issues de = check();
  lib::ui_language_english.store(true);
  const Issues en = check();
  EXPECT_EQ(de.size(), en.size());
  std::vector<Finding> out;
  for (std::size_t i = 0; i < de.size() && i < en.size(); ++i) {
    EXPECT_EQ(de[i].field, en[i].field);
    EXPECT_FALSE(de[i].code.has_value());
    out.push_back(Finding{de[i].field.value_or("<none>"), de[i].message, en[i].message, de[i].severity});
  }
  return out;
}

// A finding whose text is the same in both languages.
inline Finding same(std::string field, std::string text) { return Finding{std::move(field), text, text}; }

}  // namespace zarnwick::design::validation::test
