// The player script on a real pseudo-terminal, under Debian's dash and under posh: when it stays
// silent, when it plays, which keys skip, that the terminal comes back as it was, and which
// fetch program it hands over to.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "animation/animation.hpp"
#include "platform/json/json.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::animation {
namespace {
namespace fs = std::filesystem;

struct PlayerRun {
  int status = -1;
  std::string output;
  std::string before, after;
};

// Collects standard output only and drops the exit status, so a caller that needs the status must
// have the command print it. A pipe that cannot be opened gives an empty string.
std::string run_text(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Makes one shell word of any text: an inner quote closes the word, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Four loop pictures of 200 ms, five times: 4 s when nothing skips.
AnimationFrames long_animation() {
  AnimationFrames f;
  f.width = 2;
  f.height = 1;
  f.frame_ms = 200;
  f.repetitions = 5;
  // The first picture is the rest picture, shown after the loop. Each picture has its own text, so
  // counting f1 tells how many rounds began and counting RR how often the rest picture was drawn.
  f.frames.push_back({{{{"RR", ColorRgb{1, 2, 3}}}}});
  for (const char* t : {"f1", "f2", "f3", "f4"}) f.frames.push_back({{{{t, ColorRgb{9, 9, 9}}}}});
  return f;
}

class Player : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Runs before anything else is set up, because a skip in SetUp also keeps the test body from
    // running.
    if (std::system(("command -v " + std::string(GetParam()) + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << GetParam() << " is not installed";
    bin = test::install_stand_ins(home.root() / "bin", {"fastfetch"});
    home.set_env("PATH", bin.string() + ":/usr/bin:/bin");
    home.set_env("TERM", "xterm-256color");
    home.set_env("COLORTERM", "truecolor");
    home.set_env("NO_COLOR", std::nullopt);
    home.set_env("ZARNWICK_FETCH_BIN", std::nullopt);
    home.set_env("ZARNWICK_FASTFETCH_CONFIG", std::nullopt);
    write(long_animation(), true);
  }

  void write(const AnimationFrames& frames, bool show_sysinfo) {
    auto files = build_animation_files(frames, show_sysinfo);
    // A failed assertion leaves only this function; the calling test goes on with whatever files
    // the folder already held.
    ASSERT_TRUE(files) << files.error();
    fs::create_directories(folder);
    const auto names = animation_file_names(folder);
    std::ofstream(names[0]) << files->player;
    std::ofstream(names[1]) << files->manifest;
    std::ofstream(names[2]) << files->frames;
  }

  // The extra options go into the command unquoted so that they can be several words; a caller
  // that passes a path quotes it itself.
  PlayerRun play(int rows, int cols, const std::string& extra = {}) {
    const std::string cmd = "python3 " + quote(ZW_TEST_SOURCE_DIR "/tests/animation/pty_play.py") + " " + GetParam() +
                            " " + quote((folder / "play.sh").string()) + " " + std::to_string(rows) + " " +
                            std::to_string(cols) + " " + extra;
    auto parsed = platform::json::parse(run_text(cmd));
    PlayerRun r;
    if (!parsed) {
      ADD_FAILURE() << "no report from the pty runner";
      return r;
    }
    r.status = (*parsed)["status"].get<int>();
    r.before = (*parsed)["before"].get<std::string>();
    r.after = (*parsed)["after"].get<std::string>();
    // The terminal bytes arrive as two hex digits each, since escape sequences need not be valid
    // JSON text: 1b5b41 becomes the three bytes of an up arrow.
    const std::string hex = (*parsed)["output"].get<std::string>();
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      r.output.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(r.status, 0);
    // Two empty reports would compare equal, so the settings must first be there at all.
    EXPECT_FALSE(r.before.empty());
    EXPECT_EQ(r.before, r.after) << "the terminal settings were not restored";
    return r;
  }

  bool fetched() const { return home.read_fake_log().find("fastfetch") != std::string::npos; }

  test::TempHome home;
  // Initialised from home, which therefore has to stay declared above it.
  fs::path folder = home.config() / "mirevane/animation";
  fs::path bin;
};

TEST_P(Player, SilentWhenOutputIsAFileOrTheManifestIsBad) {
  const fs::path file = home.root() / "out.txt";
  PlayerRun r = play(30, 80, "--redirect " + quote(file.string()));
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(test::read_file(file), "");
  EXPECT_FALSE(fetched());

  const auto good = test::read_file(folder / "manifest");
  auto manifest = good;
  // The value 08 is all digits, but shell arithmetic takes a leading zero as octal, where 8 is no
  // digit. If the key were ever spelt differently, find would give npos and replace would throw
  // instead of quietly testing a good manifest.
  manifest.replace(manifest.find("frame_ms=200"), 12, "frame_ms=08");
  std::ofstream(folder / "manifest") << manifest;
  r = play(30, 80);
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(fetched());

  // A key missing from the manifest cannot come from the environment instead.
  manifest = good;
  manifest.erase(manifest.find("height=1\n"), 9);
  std::ofstream(folder / "manifest") << manifest;
  home.set_env("height", "1");
  r = play(30, 80);
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(fetched());
}

TEST_P(Player, NoPicturesButTheFetchWithoutColourOrRoom) {
  home.set_env("COLORTERM", std::nullopt);
  PlayerRun r = play(30, 80);
  EXPECT_EQ(count(r.output, "RR"), 0u);
  EXPECT_TRUE(fetched());

  home.set_env("COLORTERM", "24bit");
  fs::remove(home.fake_log());
  // The picture is one row high, so two rows are one too few; the next test plays the same height
  // in three.
  r = play(2, 80);  // exactly height + 1 rows
  EXPECT_EQ(count(r.output, "RR"), 0u);
  EXPECT_TRUE(fetched());

  fs::remove(home.fake_log());
  write(long_animation(), false);
  r = play(30, 1);  // too narrow, and no system information wanted
  EXPECT_EQ(r.output, "");
  EXPECT_FALSE(fetched());
}

TEST_P(Player, KeysThatSkipAndKeysThatDoNot) {
  AnimationFrames quick = long_animation();
  quick.repetitions = 2;  // 1.6 s
  write(quick, true);
  PlayerRun full = play(3, 2, "--at 0.5:key:1b5b41");  // up arrow
  // Two full rounds show f1 twice and f4 twice, which makes four. The arrow starts with the same
  // byte as Escape, so the player has to tell the two apart.
  EXPECT_EQ(count(full.output, "f1") + count(full.output, "f4"), 4u) << "the arrow key skipped";
  EXPECT_EQ(count(full.output, "RR"), 1u);
  EXPECT_NE(full.output.find("\x1b[?25l"), std::string::npos);
  EXPECT_TRUE(full.output.ends_with("\x1b[?25h") || full.output.find("\x1b[?25h") != std::string::npos);
  EXPECT_TRUE(fetched());

  write(long_animation(), true);
  for (const char* key : {"1b", "0d", "03", "71"}) {  // Escape, Enter, Ctrl+C, q
    fs::remove(home.fake_log());
    PlayerRun r = play(30, 80, std::string("--at 0.5:key:") + key);
    // A round lasts 0.8 s, so a key at 0.5 should leave one f1, against five without a skip; the
    // bound leaves slack for a slow machine.
    EXPECT_LT(count(r.output, "f1"), 3u) << "key " << key << " did not skip";
    EXPECT_EQ(count(r.output, "RR"), 1u) << key;
    // The rest picture is drawn over the last loop picture, the fetch over the rest picture.
    const auto rest = r.output.rfind("RR");
    EXPECT_NE(r.output.find("\x1b[1A\r", rest), std::string::npos) << key;
    EXPECT_TRUE(fetched()) << key;
  }
}

TEST_P(Player, SignalsRestoreTheTerminal) {
  for (const char* sig : {"SIGTERM", "SIGHUP", "SIGINT"}) {
    fs::remove(home.fake_log());
    PlayerRun r = play(30, 80, std::string("--at 0.5:signal:") + sig);
    const auto hidden = r.output.find("\x1b[?25l");
    // The position is where the next search starts, so that only a show sequence after the hide
    // counts.
    ASSERT_NE(hidden, std::string::npos) << sig;
    EXPECT_NE(r.output.find("\x1b[?25h", hidden), std::string::npos) << sig << ": cursor left hidden";
    EXPECT_LT(count(r.output, "f1"), 4u) << sig;
    // A signal ends the player without the fetch, unlike the skip keys, Ctrl+C as a typed byte
    // included.
    EXPECT_FALSE(fetched()) << sig;
  }
}

TEST_P(Player, HandsOverToTheFirstFetchProgramFound) {
  home.set_env("COLORTERM", std::nullopt);  // straight to the system information
  const fs::path own = home.root() / "own-fetch";
  std::ofstream(own) << "#!/bin/sh\necho own >>\"$FAKE_LOG\"\n";
  fs::permissions(own, fs::perms::owner_all);
  const fs::path config = home.root() / "ff.jsonc";
  std::ofstream(config) << "{}";
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", config.string());

  // Reads and removes the log, so each check sees just the play before it. Comparing the whole
  // text also shows that no second program ran.
  auto last_call = [&] {
    const std::string log = home.read_fake_log();
    fs::remove(home.fake_log());
    return log;
  };
  home.set_env("ZARNWICK_FETCH_BIN", own.string());
  play(30, 80);
  EXPECT_EQ(last_call(), "own\n");

  // A folder named like the starter is passed over.
  home.set_env("ZARNWICK_FETCH_BIN", (home.root() / "missing").string());
  // A folder normally carries execute permission too, so testing for that alone would choose it.
  fs::create_directories(home.home() / ".local/bin/zarnwick-fetch");
  play(30, 80);
  EXPECT_EQ(last_call(), "fastfetch --config " + config.string() + "\n");
  fs::remove_all(home.home() / ".local/bin");
  test::install_stand_ins(home.home() / ".local/bin", {"zarnwick-fetch"});
  play(30, 80);
  EXPECT_EQ(last_call().substr(0, 14), "zarnwick-fetch");

  fs::remove_all(home.home() / ".local/bin");
  test::install_stand_ins(bin, {"zarnwick-fetch"});
  play(30, 80);
  EXPECT_EQ(last_call().substr(0, 14), "zarnwick-fetch");

  fs::remove(bin / "zarnwick-fetch");
  play(30, 80);
  EXPECT_EQ(last_call(), "fastfetch --config " + config.string() + "\n");

  // With a configured file that does not exist, fastfetch is started without the option.
  home.set_env("ZARNWICK_FASTFETCH_CONFIG", (home.root() / "nope.jsonc").string());
  play(30, 80);
  EXPECT_EQ(last_call(), "fastfetch\n");
}

INSTANTIATE_TEST_SUITE_P(Shells, Player, ::testing::Values("dash", "posh"));

TEST(PlayerScript, PassesShellcheck) {
  if (std::system("command -v shellcheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "shellcheck is not installed";
  test::TempHome home;
  const fs::path script = home.root() / "play.sh";
  std::ofstream(script) << player_script();
  // The exit code is printed behind the findings, so one comparison covers both.
  const std::string out = run_text("shellcheck -s sh " + quote(script.string()) + " 2>&1; echo \"rc=$?\"");
  EXPECT_EQ(out, "rc=0\n");
}

}  // namespace
}  // namespace zarnwick::animation
