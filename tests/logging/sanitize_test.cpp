/*
 * Tables of input and expected text for the redaction of log messages, paths, desktop names and
 * parser errors. redact_personal_data works on free text and replaces home and XDG folders, the
 * login name and the values of secret-looking keys; tilde_path gives similar results for a single
 * path. The results depend on environment variables, so a test sets those it needs through
 * TempHome before calling. desktop_name_text and describe_syntax_error go the other way and keep
 * only the parts they recognise.
 */
#include "logging/sanitize.hpp"

#include <gtest/gtest.h>

#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::logging {
namespace {

struct Case {
  std::string in, out;
};

// One loop covers the whole table, so a failure prints the input to show which row it was.
void expect_table(std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(redact_personal_data(c.in), c.out) << c.in;
}

TEST(Sanitiser, HomeUserFoldersAndRoot) {
  test::TempHome home;
  home.set_env("HOME", "/home/al");
  expect_table({
      {"", ""},
      {"nothing personal here: 42 files", "nothing personal here: 42 files"},
      {"wrote /home/al/.config/kitty/kitty.conf", "wrote ~/.config/kitty/kitty.conf"},
      {"/home/alice", "~ice"},  // plain replacement of the home text, no boundary check
      {"/var/home/someone/.config/x", "~/.config/x"},
      {"/Users/someone", "~"},
      {"see /home/first.last@corp/.bashrc and /home/", "see ~/.bashrc and ~"},
      {"/home/b\xC3\xA9/x", "~\xC3\xA9/x"},  // non-ASCII ends the user-name run
      {"cd /root/x", "cd <root>/x"},
      {"home is /root", "home is <root>"},
      {"/root more", "/root more"},
      {"/rootfs/x", "/rootfs/x"},
      {"/root", "<root>"},
  });
  // A home of / is not replaced: each absolute path begins with it, and /etc/fstab would turn into
  // ~etc/fstab.
  home.set_env("HOME", "/");
  expect_table({{"/etc/fstab", "/etc/fstab"}});
  home.set_env("HOME", std::nullopt);  // falls back to the password database; other steps still run
  EXPECT_EQ(redact_personal_data("token=abc /home/zed/x"), "token=[REDACTED] ~/x");
}

// An ordinary key counts only when a separator and a value follow, so "token abc" and "password="
// stay as they are. A bare value ends at white space, a semicolon, a comma or an ampersand; a
// quoted one runs to its closing quote, and an escaped quote does not end it. After Authorization
// the scheme goes together with the credential, so "Bearer abc def" leaves only "def".
TEST(Sanitiser, SecretValues) {
  test::TempHome home;
  expect_table({
      {"password=hunter2 next", "password=[REDACTED] next"},
      {"Token: abc123", "Token: [REDACTED]"},
      {"secret = s3cr3t;rest", "secret = [REDACTED];rest"},
      {"tokens: 5", "tokens: [REDACTED]"},
      {"my_api_key=abc&x=1", "my_api_key=[REDACTED]&x=1"},
      {"token abc", "token abc"},
      {"tokenizer ready", "tokenizer ready"},
      {"Bearer eyJhbGci.x", "Bearer [REDACTED]"},
      {"bearers are fine", "bearers are fine"},
      {"Authorization: Basic   dXNlcjpwYXNz, next", "Authorization: [REDACTED], next"},
      {"authorization: Bearer abc def", "authorization: [REDACTED] def"},
      {"ends with password", "ends with password"},
      {"password=", "password="},
      {"password : \t", "password : \t"},
      {"a password=x and token=y", "a password=[REDACTED] and token=[REDACTED]"},
      {"passwd=\xC3\xA4\xC3\xB6\xE2\x80\x83" "after", "passwd=[REDACTED]\xE2\x80\x83" "after"},
      // Quoted keys and quoted values are redacted up to the closing quote.
      {R"({"token": "abc", "user": "x"})", R"({"token": "[REDACTED]", "user": "x"})"},
      {R"({"password":"a b\"c","n":1})", R"({"password":"[REDACTED]","n":1})"},
      {R"(password="x y" rest)", R"(password="[REDACTED]" rest)"},
      {"secret='s p a c e'", "secret='[REDACTED]'"},
      {R"("Authorization": "Bearer abc.def")", R"("Authorization": "[REDACTED]")"},
      {R"(password="unterminated)", R"(password="[REDACTED])"},
      {R"(password="")", R"(password="")"},
      {R"("token" is a word)", R"("token" is a word)"},
      // A list or object of secrets goes whole, brackets in quoted items included.
      {R"({"tokens": ["a b", "c]"], "n": 1})", R"({"tokens": [REDACTED], "n": 1})"},
      {R"(secrets={"k": "v"} after)", R"(secrets=[REDACTED] after)"},
      {R"(password=[unclosed)", R"(password=[REDACTED])"},
  });
}

// A trailing slash is lost, and a byte that is not valid UTF-8 becomes U+FFFD, so the result can
// be printed as text.
TEST(Sanitiser, TildePath) {
  test::TempHome home;
  home.set_env("HOME", "/home/al");
  struct PathCase { std::filesystem::path in; std::string out; };
  const PathCase cases[] = {
      {"/home/al", "~"},
      {"/home/al/", "~"},
      {"/home/al/.config/fish/config.fish", "~/.config/fish/config.fish"},
      {"/home/alice/x", "~ice/x"},  // not under /home/al component-wise: plain redaction
      {"/etc/fstab", "/etc/fstab"},
      {"/home/bob/.bashrc", "~/.bashrc"},
      {"/home/al/bad\xFFname", "~/bad\xEF\xBF\xBDname"},
  };
  for (const auto& c : cases) EXPECT_EQ(tilde_path(c.in), c.out) << c.in;
}

// XDG folders are replaced by the variable's name, with a trailing slash in its value ignored. The
// login name is replaced only as a whole word: a hyphen or underscore ends it, so zwalice_files
// changes, but a digit does not, so zwalice2 stays.
TEST(Sanitiser, XdgFoldersOutsideHomeAndTheLoginName) {
  test::TempHome home;
  home.set_env("HOME", "/home/zwalice");
  home.set_env("USER", "zwalice");
  home.set_env("LOGNAME", "zwalice");
  home.set_env("XDG_CONFIG_HOME", "/srv/conf-zwalice/");
  home.set_env("XDG_DATA_HOME", "/srv/data");
  home.set_env("XDG_STATE_HOME", "/home/zwalice/.local/state");  // below home: "~" wins
  home.set_env("XDG_CACHE_HOME", "/");                           // would swallow every path
  expect_table({
      {"read /srv/conf-zwalice/kitty/kitty.conf", "read $XDG_CONFIG_HOME/kitty/kitty.conf"},
      {"/srv/data", "$XDG_DATA_HOME"},
      {"/srv/database/x", "/srv/database/x"},  // only a whole folder name matches
      {"/home/zwalice/.local/state/x", "~/.local/state/x"},
      {"/opt-zwalice/bin/starship", "/opt-<user>/bin/starship"},
      {"/data/zwalice_files/x and zwalice2", "/data/<user>_files/x and zwalice2"},
      {"/etc/fstab", "/etc/fstab"},
  });
  struct PathCase { std::filesystem::path in; std::string out; };
  const PathCase cases[] = {
      {"/srv/conf-zwalice/kitty/kitty.conf", "$XDG_CONFIG_HOME/kitty/kitty.conf"},
      {"/srv/data/fonts", "$XDG_DATA_HOME/fonts"},
      {"/srv/database", "/srv/database"},
      {"/opt/zwalice/bin/fish", "/opt/<user>/bin/fish"},
  };
  for (const auto& c : cases) EXPECT_EQ(tilde_path(c.in), c.out) << c.in;
}

// The text is cut at the first character that a desktop name may not have: "token=ghp_FAKE123:KDE"
// stops at the equals sign. If nothing is left the answer is Unknown, and more than 64 characters
// are cut off.
TEST(Sanitiser, DesktopNamesKeepOnlyWhatADesktopNameHas) {
  const Case cases[] = {
      {"KDE;token=ghp_FAKE123", "KDE"},
      {"X-Cinnamon", "X-Cinnamon"},
      {"Budgie 10.9", "Budgie 10.9"},
      {"token=ghp_FAKE123:KDE", "token"},
      {"hypr\x1b]0;x\x07", "hypr"},
      {";rm -rf", "Unknown"},
      {"", "Unknown"},
      {std::string(100, 'a'), std::string(64, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_name_text(c.in), c.out) << c.in;
}

// Only numbers are taken from the message, so the quoted "secret = x" cannot reach the output. A
// column without a line is left out, and a line number too large to hold counts as none.
TEST(Sanitiser, SyntaxErrorKeepsOnlyKindLineAndColumn) {
  struct SyntaxCase { const char* kind; const char* message; bool english; std::string out; };
  const SyntaxCase cases[] = {
      {"Invalid TOML", "expected `=` at line 3 column 7: \"secret = x\"", true, "Invalid TOML syntax error at line 3, column 7"},
      {"Ungültiges TOML", "Line 3, Column 7", false, "Ungültiges TOML-Syntaxfehler in Zeile 3, Spalte 7"},
      {"Fish", "line 12: bad", true, "Fish syntax error at line 12"},
      {"Shell", "line four: 5", true, "Shell syntax error"},
      {"Shell", "newline expected near token 5 at line 2", true, "Shell syntax error"},
      {"Invalid JSONC", "column 4 only", true, "Invalid JSONC syntax error"},
      {"Invalid JSONC", "line 99999999999999999999999", true, "Invalid JSONC syntax error"},
  };
  for (const auto& c : cases) {
    test::LanguageScope lang(c.english);
    EXPECT_EQ(describe_syntax_error(c.kind, c.message), c.out) << c.message;
  }
  EXPECT_EQ(find_number_after("line:\xC3\xA4 7", "line"), 7u);  // three code points, four bytes
  // A colon, two umlauts and a space make four code points, one too many, so the 7 is not found.
  EXPECT_EQ(find_number_after("line:\xC3\xA4\xC3\xA4 7", "line"), std::nullopt);
}

}  // namespace
}  // namespace zarnwick::logging
