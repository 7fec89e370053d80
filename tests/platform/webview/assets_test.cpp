// Answers of the own scheme: lookup, the fallback order, content types, and the security
// policy with the inline-script hashes recorded when the table was built.
#include <gtest/gtest.h>
#include <sodium.h>

#include <vector>

#include "platform/webview/assets.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::test {
const platform::webview::AssetTable& fixture_assets();
}

namespace zarnwick::platform::webview {
namespace {

using test::fixture_assets;

// Directive order matters, as the expected policy texts below are compared verbatim.
const CspPolicy kPolicy{{"default-src", {"'self'"}}, {"script-src", {"'self'"}}, {"font-src", {"'self'", "data:"}}};

// Reads the source file itself, as a reference independent of the table. The name must come
// without a leading "/", because joining a path with an absolute one discards the left side; hence
// the substr(1) where a served path is passed in.
std::string fixture_file(const std::string& relative) {
  return test::read_file(test::source_dir() / "tests/platform/webview/fixture_dist" / relative);
}

// Builds a CSP hash source: the digest in standard base64 with padding, between single quotes,
// which belong to the syntax.
std::string sha256_source(std::string_view script) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  // The length macro includes the terminating zero, so 32 digest bytes need 44 characters plus
  // one, and b64 can be read as a C string.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

TEST(AssetLookup, ReturnsTheExactBytesOfEveryFileAndNothingForOthers) {
  const auto& table = fixture_assets();
  for (const char* name : {"index.html", "manual/handbook.html", "assets/app-Ab12Cd34.js", "logo", "a b.txt"}) {
    auto body = lookup_asset(table, std::string("/") + name);
    ASSERT_TRUE(body) << name;
    EXPECT_EQ(*body, fixture_file(name)) << name;
  }
  EXPECT_FALSE(lookup_asset(table, "/Index.html"));  // keys are case-sensitive
  EXPECT_FALSE(lookup_asset(table, "index.html"));   // and carry the leading "/"
  // A folder is not an entry, and a shortened name does not match. Unlike serve_asset,
  // lookup_asset tries no other candidates.
  EXPECT_FALSE(lookup_asset(table, "/assets"));
  EXPECT_FALSE(lookup_asset(table, "/index.htm"));
}

TEST(AssetLookup, EmptyFileIsAOneByteBrotliStreamThatUnpacksToNothing) {
  const auto* entry = fixture_assets().find("/.gitkeep");
  ASSERT_NE(entry, nullptr);
  // The size field counts packed bytes, so it is 1 although the content is empty.
  EXPECT_EQ(entry->size, 1u);
  // Compares with a present but empty string; a result that holds nothing would not be equal, so
  // an empty file stays distinct from a missing one.
  EXPECT_EQ(lookup_asset(fixture_assets(), "/.gitkeep"), std::string());
}

TEST(AssetLookup, DamagedStreamYieldsNothing) {
  static const unsigned char garbage[] = {0xff, 0x00, 0x13, 0x37};
  // The name is found here, so the empty result can only come from unpacking.
  const AssetEntry entries[] = {{"/broken", garbage, sizeof garbage}};
  AssetTable table{entries, {}, {}};
  EXPECT_FALSE(lookup_asset(table, "/broken"));
}

TEST(AssetServing, FallsBackInItsOrderAndLogsEachMiss) {
  struct Case {
    const char* request;
    const char* answered_by;
    std::vector<std::string> misses;
  };
  // Candidates run from the decoded path to path + ".html", path + "/index.html" and finally
  // "/index.html". "/deep/inner" misses twice and is answered by the third. A trailing slash is
  // dropped first, so "/guide/" reports "/guide" as its miss, while "" and "/" reach the page
  // document without any miss.
  const Case cases[] = {
      {"", "/index.html", {}},
      {"/", "/index.html", {}},
      {"/index.html", "/index.html", {}},
      {"/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js", {}},
      {"/guide", "/guide.html", {"/guide"}},
      {"/guide/", "/guide.html", {"/guide"}},
      {"/deep/inner", "/deep/inner/index.html", {"/deep/inner", "/deep/inner.html"}},
      {"/a%20b.txt", "/a b.txt", {}},
      {"/gallery", "/index.html", {"/gallery", "/gallery.html", "/gallery/index.html"}},
      {"/assets/missing.js", "/index.html",
       {"/assets/missing.js", "/assets/missing.js.html", "/assets/missing.js/index.html"}},
  };
  for (const auto& c : cases) {
    // Both lists grow together, one entry per miss, and hold copies because the callback receives
    // only views. For "/gallery", nexts[0] must equal misses[1], "/gallery.html".
    std::vector<std::string> misses, nexts;
    auto served = serve_asset(fixture_assets(), c.request, kPolicy, [&](std::string_view missed, std::string_view next) {
      misses.emplace_back(missed);
      nexts.emplace_back(next);
    });
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.answered_by) << c.request;
    EXPECT_EQ(served->body, fixture_file(served->path.substr(1))) << c.request;
    EXPECT_EQ(misses, c.misses) << c.request;
    // Each miss names the candidate tried next.
    for (std::size_t i = 0; i + 1 < misses.size(); ++i) EXPECT_EQ(nexts[i], misses[i + 1]) << c.request;
  }
}

TEST(AssetServing, NothingWhenEvenThePageDocumentIsMissing) {
  // Even the last fallback needs an entry for "/index.html", so a table without entries gives no
  // answer.
  AssetTable empty{};
  EXPECT_FALSE(serve_asset(empty, "/x", kPolicy));
}

TEST(AssetServing, ContentTypesFollowExtensionThenBytes) {
  struct Case {
    const char* request;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/app-Ab12Cd34.js", "text/javascript"},
      {"/assets/app-Ef56Gh78.css", "text/css"},
      {"/a%20b.txt", "text/plain"},
      {"/logo", "image/png"},
  };
  // "/logo" has no extension, so its type has to come from the bytes.
  for (const auto& c : cases) EXPECT_EQ(serve_asset(fixture_assets(), c.request, kPolicy)->content_type, c.type) << c.request;

  // With an empty body the extension alone decides.
  EXPECT_EQ(content_type_for("/f/x.woff2", ""), "font/woff2");
  // Extensions match in any letter case, although lookup keys are case-sensitive.
  EXPECT_EQ(content_type_for("/i/IMG.PNG", ""), "image/png");
  EXPECT_EQ(content_type_for("/licenses/NerdFonts-LICENSE.md", "MIT"), "text/markdown");
  // Neither an extension nor recognisable content, which leaves the generic binary type. The
  // explicit length fixes the body at two bytes.
  EXPECT_EQ(content_type_for("/blob", std::string("\x01\x02", 2)), "application/octet-stream");
  EXPECT_EQ(content_type_for("/doc", "<!doctype html><p>"), "text/html");
}

TEST(SecurityPolicy, DirectivesInOrderEachEndingWithSemicolon) {
  EXPECT_EQ(csp_text(kPolicy), "default-src 'self'; script-src 'self'; font-src 'self' data:;");
  // Extra sources go to script-src only, behind its own; the other directives stay as they are.
  std::vector<std::string_view> extra{"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(csp_text(kPolicy, extra),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; font-src 'self' data:;");
}

TEST(SecurityPolicy, HtmlAnswersCarryTheHashesOfTheirOwnInlineScriptsOnly) {
  const auto& table = fixture_assets();
  // The handbook has one inline script (the one with src= is not inline); the page document none.
  const std::string handbook_hash = sha256_source("document.title = \"Handbuch\";\n");
  // The size is asserted first because the next line indexes the list. The hash covers every byte
  // between the script tags, so the final line break in the text above counts.
  ASSERT_EQ(table.script_hashes_of("/manual/handbook.html").size(), 1u);
  EXPECT_EQ(table.script_hashes_of("/manual/handbook.html")[0], handbook_hash);
  EXPECT_TRUE(table.script_hashes_of("/index.html").empty());

  EXPECT_EQ(serve_asset(table, "/manual/handbook.html", kPolicy)->csp,
            "default-src 'self'; script-src 'self' " + handbook_hash + "; font-src 'self' data:;");
  EXPECT_EQ(serve_asset(table, "/", kPolicy)->csp, csp_text(kPolicy));
  // The policy follows the document that answers, here "/deep/inner/index.html", and not the
  // requested path.
  EXPECT_EQ(serve_asset(table, "/deep/inner", kPolicy)->csp, csp_text(kPolicy));
  // Answers other than HTML carry no policy at all, which differs from carrying the plain one.
  EXPECT_FALSE(serve_asset(table, "/assets/app-Ab12Cd34.js", kPolicy)->csp);
  EXPECT_FALSE(serve_asset(table, "/logo", kPolicy)->csp);
}

TEST(PercentDecoding, DecodesValidEscapesAndKeepsBrokenOnes) {
  // %2F turns into an ordinary "/", so an escaped slash can no longer be told from a path
  // separator after decoding.
  EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
  // "%zz" has no hex digits and "%4" only one; both stay literally in the text instead of failing
  // the whole decode.
  EXPECT_EQ(percent_decode("/%zz%4"), "/%zz%4");
  // A percent sign as the last character has nothing behind it, so the remaining length must be
  // checked before looking ahead.
  EXPECT_EQ(percent_decode("%"), "%");
  // Escapes are decoded byte by byte; two of them together form one UTF-8 character.
  EXPECT_EQ(percent_decode("%C3%A4"), "\xC3\xA4");
}

}  // namespace
}  // namespace zarnwick::platform::webview
