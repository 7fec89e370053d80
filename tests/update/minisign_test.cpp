// The Minisign reader and verifier against the real minisign on the same files.
#include "update/minisign.hpp"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>

#include "support/app_error_print.hpp"
#include "support/temp_home.hpp"
#include "update/signing_keys.hpp"

namespace zarnwick::update {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// reader sees the whole file. An existing file is replaced, not appended to.
void write_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Our verdict on a file and its signature file: empty when it verifies, else the description.
std::string verdict(const fs::path& file, const fs::path& signature, const fs::path& public_key) {
  // Each stage returns early under its own prefix, so a parsing failure can be told from a failed
  // check. The table matches substrings, which is why a prefix does no harm there.
  auto key = parse_minisign_public_key(test::read_file(public_key));
  if (!key) return "key: " + key.error();
  auto sig = parse_minisign_signature(test::read_file(signature));
  if (!sig) return "signature: " + sig.error();
  auto verified = verify_minisign_file(file, *sig, *key);
  if (!verified) return verified.error().io ? "io" : verified.error().description;
  return {};
}

// Gives each test a fresh home, two separate key pairs and an unsigned data file. Tests make the
// signatures they need beside that file through sig().
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running without usable keys.
    ASSERT_TRUE(key_.ready() && other_.ready()) << "minisign could not make keys";
    // The size is 3 * 1048576 + 17 + 3 = 3145748 bytes, so reading in 1 MiB pieces ends with a
    // short piece of 20 bytes.
    file_ = home_.write("data/release.bin", std::string(3 * 1024 * 1024 + 17, 'r') + "end");
  }
  fs::path sig(const std::string& name) const { return home_.home() / "data" / name; }

  test::TempHome home_;
  // Both keys are built from home_.root(), so home_ has to stay declared above them: members are
  // initialised in declaration order.
  SigningKey key_{home_.root() / "keys", "a"};
  SigningKey other_{home_.root() / "keys", "b"};
  fs::path file_;
};

TEST_F(Minisign, AgreesWithMinisignOnATableOfFilesAndSignatures) {
  struct Case {
    std::string name;
    std::function<fs::path()> make;  // the signature file to check file_ against (may alter file_)
    std::string expected;            // our description; empty when it verifies
  };
  // Signs file_ as it is at the moment of the call, so a row that damages the file has to sign
  // first. EXPECT is used because ASSERT cannot be used in a lambda that returns a value.
  const auto signed_by = [&](const SigningKey& k, const std::string& options, const std::string& name) {
    const fs::path s = sig(name);
    EXPECT_TRUE(k.sign(file_, s, options));
    return s;
  };
  const std::string content = test::read_file(file_);
  const std::vector<Case> cases = {
      {"valid", [&] { return signed_by(key_, "", "valid.minisig"); }, ""},
      {"one byte flipped",
       [&] {
         const fs::path s = signed_by(key_, "", "flipped.minisig");
         std::string bytes = content;
         // Flipping the lowest bit turns 'r' (0x72) into 's' (0x73). The length stays the same, so
         // only the content can give the change away.
         bytes[2 * 1024 * 1024] ^= 0x01;  // in the third 1 MiB piece
         write_bytes(file_, bytes);
         return s;
       },
       "signature verification failed"},
      {"trusted comment edited",
       [&] {
         // Setting the comment explicitly gives the edit a known text of 16 characters to find.
         // The replacement is equally long and leaves the file's signature valid, so only the
         // second signature, which covers the comment, can fail.
         const fs::path s = signed_by(key_, "-t 'file:release.bin'", "edited.minisig");
         std::string text = test::read_file(s);
         text.replace(text.find("file:release.bin"), 16, "file:release.bim");
         write_bytes(s, text);
         return s;
       },
       "the signature of the trusted comment did not verify"},
      {"other key", [&] { return signed_by(other_, "", "other.minisig"); }, "the signature was made with key"},
      {"legacy", [&] { return signed_by(key_, "-l", "legacy.minisig"); }, "legacy signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what an earlier row did to file_; without it the flipped byte would carry over into
    // the rows that follow.
    write_bytes(file_, content);
    const fs::path s = c.make();
    const std::string ours = verdict(file_, s, key_.public_file());
    if (c.expected.empty())
      EXPECT_EQ(ours, "");
    else
      EXPECT_THAT(ours, HasSubstr(c.expected));
    // Holds for refusals too: the four rows we refuse must also be refused by minisign, not just
    // the valid one accepted by both.
    EXPECT_EQ(ours.empty(), key_.minisign_accepts(file_, s));
  }
}

TEST_F(Minisign, KeyIsReadAsAFileTextOrAsTheBareLine) {
  const std::string text = key_.public_text();
  // A public key is 42 bytes (2 of algorithm, 8 of key id, 32 of key), which makes 42 / 3 * 4 = 56
  // base64 characters without padding.
  const std::string line = text.substr(text.find('\n') + 1, 56);
  auto from_file = parse_minisign_public_key(text);
  auto from_line = parse_minisign_public_key(line);
  ASSERT_TRUE(from_file && from_line);
  EXPECT_EQ(from_file->key, from_line->key);
  EXPECT_EQ(from_file->key_id, from_line->key_id);
  EXPECT_TRUE(parse_minisign_public_key(line + "\n"));
  // In order: nothing, 55 characters, 60 characters, a second line that is not base64, and a line
  // of the right length whose first three characters, which carry the algorithm id, are replaced.
  for (const std::string& bad : {std::string(), line.substr(1), line + "AAAA", std::string("untrusted comment: x\nnot base64"),
                                "RUT" + line.substr(3)})
    EXPECT_FALSE(parse_minisign_public_key(bad)) << bad;
}

TEST_F(Minisign, SignatureFileRefusesEachBrokenLine) {
  const fs::path s = sig("good.minisig");
  ASSERT_TRUE(key_.sign(file_, s));
  const std::string good = test::read_file(s);
  auto parsed = parse_minisign_signature(good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->algorithm, MinisignAlgorithm::Prehashed);
  EXPECT_THAT(parsed->trusted_comment, HasSubstr("\tfile:release.bin\thashed"));

  std::vector<std::string> lines;
  // Relies on the last line ending in a line feed: nl + 1 then equals good.size() and ends the
  // loop.
  for (std::size_t pos = 0; pos < good.size();) {
    const auto nl = good.find('\n', pos);
    lines.push_back(good.substr(pos, nl - pos));
    pos = nl + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  const auto join = [](std::vector<std::string> l) {
    std::string out;
    for (auto& x : l) out += x + "\n";
    return out;
  };
  // Works on a copy of the good lines, so each case has exactly one broken line and its error can
  // only come from there.
  auto with = [&](std::size_t i, std::string line) {
    auto l = lines;
    l[i] = std::move(line);
    return join(l);
  };
  // Only one character changes, so the line still decodes to 74 bytes and gets past the length
  // check to the algorithm check.
  std::string unknown_algorithm = lines[1];
  unknown_algorithm[1] = 'V';  // "RV..." decodes to another algorithm id
  // Cutting 4 base64 characters takes away 3 bytes, leaving 71 of the 74. The last line already
  // ends in padding, as 64 bytes are 21 groups of three and one over, so adding to it puts padding
  // in the middle.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {join({lines[0], lines[1], lines[2]}), "four lines"},
      {with(0, "comment: x"), "untrusted comment"},
      {with(1, lines[1].substr(4)), "74 bytes"},
      {with(1, unknown_algorithm), "unsupported signature algorithm"},
      {with(2, "trusted: x"), "trusted comment"},
      {with(3, lines[3] + "AA=="), "64 bytes"},
  };
  for (const auto& [text, expected] : cases) {
    auto r = parse_minisign_signature(text);
    ASSERT_FALSE(r) << text;
    EXPECT_THAT(r.error(), HasSubstr(expected));
  }
  // Windows line ends are read as well.
  std::string crlf;
  for (auto& l : lines) crlf += l + "\r\n";
  EXPECT_TRUE(parse_minisign_signature(crlf));
}

TEST_F(Minisign, AnUnreadableFileIsAnInputOutputError) {
  const fs::path s = sig("good.minisig");
  ASSERT_TRUE(key_.sign(file_, s));
  auto key = parse_minisign_public_key(key_.public_text());
  auto parsed = parse_minisign_signature(test::read_file(s));
  ASSERT_TRUE(key && parsed);
  // Key and signature are both good here, so the missing file is the only thing that can fail.
  auto r = verify_minisign_file(home_.home() / "missing", *parsed, *key);
  ASSERT_FALSE(r);
  ASSERT_TRUE(r.error().io);
  EXPECT_EQ(r.error().io->code(), "io");
}

}  // namespace
}  // namespace zarnwick::update
