// Version texts: the lenient parser, the order and the strict check of an offered version.
#include <gmock/gmock.h>

#include "lib/lang_guard.hpp"
#include "update/version.hpp"

namespace zarnwick::update {
namespace {

// Three tables drive the version code: one for lenient parsing, one for ordering and one for the
// strict check of an offered version. This helper builds the expected parse results, with no
// pre-release unless one is given. The ordering test feeds its texts through the parser first, so
// a parser failure breaks it too. The strict check returns text or a translated error, which is
// why its test fixes the language.
std::optional<ReleaseVersion> v(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                std::optional<std::string> pre = std::nullopt) {
  return ReleaseVersion{a, b, c, std::move(pre)};
}

TEST(ParseVersion, Table) {
  // An empty pre-release differs from none: "1.6.0-" gives "", "1.6.0" gives nullopt. A plus sign
  // is kept after the hyphen but makes "1.6.0+build" fail. 18446744073709551615 still fits 64
  // bits; one more is refused, not wrapped.
  const std::pair<std::string, std::optional<ReleaseVersion>> cases[] = {
      {"v1.6.0", v(1, 6, 0)},
      {"  1.6.0 \t", v(1, 6, 0)},
      {"\u30001.6.0\u2028", v(1, 6, 0)},  // Unicode white space
      {"1.6", v(1, 6, 0)},
      {"2", v(2, 0, 0)},
      {"1.6.0-beta.1", v(1, 6, 0, "beta.1")},
      {"1.6.0-", v(1, 6, 0, "")},
      {"1.6.0-rc-2+build.5", v(1, 6, 0, "rc-2+build.5")},
      {"1.2.3.4", v(1, 2, 3)},
      {"1.2.3.x", v(1, 2, 3)},
      {"+1.02.3", v(1, 2, 3)},
      {"18446744073709551615.0.0", v(UINT64_MAX, 0, 0)},
      {"1.6.0+build", std::nullopt},
      {"V1.6.0", std::nullopt},
      {"vv1.6.0", std::nullopt},
      {"v 1.6.0", std::nullopt},
      {"1..2", std::nullopt},
      {"1.6.x", std::nullopt},
      {"18446744073709551616.0.0", std::nullopt},
      {"123456789012345678901.0.0", std::nullopt},
      {"", std::nullopt},
      {"1.", std::nullopt},
      {"+.1.0", std::nullopt},
      {"1.-1.0", std::nullopt},
      {"1.++2.0", std::nullopt},
      {"-beta", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_version(text), expected);
  }
}

TEST(CompareVersions, Table) {
  // Pre-releases compare as text, so beta.2 beats beta.10 because '2' > '1'. Every text here must
  // parse, since the loop dereferences the results unchecked.
  const std::tuple<std::string, std::string, std::strong_ordering> cases[] = {
      {"1.10.0", "1.9.9", std::strong_ordering::greater},
      {"1.6.0", "1.6.0-beta.1", std::strong_ordering::greater},
      {"1.6.0-beta.2", "1.6.0-beta.10", std::strong_ordering::greater},
      {"1.6.0-", "1.6.0-a", std::strong_ordering::less},
      {"1.6.0-", "1.6.0", std::strong_ordering::less},
      {"1.6", "v1.6.0", std::strong_ordering::equal},
      {"1.6.0-a", "1.6.0-a", std::strong_ordering::equal},
      {"2.0.0", "1.99.99", std::strong_ordering::greater},
      {"1.6.0-\xc3\xa4", "1.6.0-z", std::strong_ordering::greater},  // bytes compared unsigned
  };
  for (const auto& [a, b, order] : cases) {
    SCOPED_TRACE(a + " vs " + b);
    EXPECT_EQ(compare_versions(*parse_version(a), *parse_version(b)), order);
    // 0 <=> order swaps less and greater and keeps equal, so each row also checks the reverse
    // direction.
    EXPECT_EQ(compare_versions(*parse_version(b), *parse_version(a)), 0 <=> order);
  }
}

TEST(ParseOfferedVersion, AcceptsOnlyThePlainReleaseNumber) {
  test::LanguageScope english(true);
  EXPECT_EQ(parse_offered_version("1.6.0"), "1.6.0");
  EXPECT_EQ(parse_offered_version("  1.6.0 "), "1.6.0");
  EXPECT_EQ(parse_offered_version("12345678.1234.12345"), "12345678.1234.12345");
  // The error quotes the text untrimmed and escaped, as the last row shows.
  const std::pair<std::string, std::string> refused[] = {
      {"1.6", "\"1.6\""},
      {"01.6.0", "\"01.6.0\""},
      {"v1.6.0", "\"v1.6.0\""},
      {"1.6.0-beta.1", "\"1.6.0-beta.1\""},
      {"1.6.0.0", "\"1.6.0.0\""},
      {"", "\"\""},
      {"123456789012.1234.123", "\"123456789012.1234.123\""},
      {" 1.6.0\n\"\\\t\r\x01\u0085", "\" 1.6.0\\n\\\"\\\\\\t\\r\\u{1}\\u{85}\""},
  };
  for (const auto& [text, shown] : refused) {
    SCOPED_TRACE(text);
    auto r = parse_offered_version(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), lib::AppError::validation_failed("not a valid release version: " + shown));
  }
  test::LanguageScope german(false);
  EXPECT_EQ(parse_offered_version("1.6").error().text(), "keine gültige Versionsnummer: \"1.6\"");
}

}  // namespace
}  // namespace zarnwick::update
