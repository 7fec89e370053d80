// Which paths the original state takes: a table per rule (references, scope, secret names,
// folder walks, helper classification) and the candidates of the detected tools.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "adapters/registry/registry.hpp"
#include "backup/capture_scope.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::backup {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the paths, so the comparisons below check order as well as content.
std::vector<std::string> texts(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.string());
  return out;
}

// Works on text alone: no folder /home/ann is created. The expected paths are relative to the home
// folder, whichever spelling of it the text used.
TEST(CaptureScope, ReferencesInTheirSpellings) {
  const std::vector<fs::path> homes = {"/home/ann"};
  // A single dot step is dropped, so ~/./a gives a. A '..' step, a wildcard, a backslash or a
  // further '$' discards the whole reference instead of shortening it. The home folder on its own,
  // with or without a trailing slash, gives nothing.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"source ${HOME}/x.sh", {"x.sh"}},
      {". $HOME/x.sh", {"x.sh"}},
      {"[ -f ~/x.sh ] && . ~/x.sh", {"x.sh"}},
      {"source \"$HOME/x.sh\"; source '~/x.sh'", {"x.sh"}},
      {"include /home/ann/x.sh", {"x.sh"}},
      {"include /home//ann/./x.sh", {"x.sh"}},
      {"path=/home/annette/x.sh", {}},  // a longer name is not the home folder
      {"source $XDG_CONFIG_HOME/x", {}},
      {"source ~/themes/*.conf", {}},
      {"source ~/a?b ~/a\\b ~/$x", {}},
      {"source ~/../etc/passwd ~/a/../b", {}},
      {"cd ~/./a", {"a"}},
      {"~/ $HOME/ ~ $HOME /home/ann", {}},
      {"$HOME//x.sh", {}},
      {"HISTFILE=~/.zsh_history", {".zsh_history"}},  // found here, excluded by the scope
      {"a=(~/one,~/two)|{~/three}<~/four>[~/five]`~/six`:~/seven", {"one", "two", "three", "four", "five", "six", "seven"}},
      {"x\u00a0~/nbsp\u2003~/em", {"nbsp", "em"}},
      // Only a '$', '~' or '/' that begins a token begins a reference; white space beyond ASCII ends one.
      {"\u00e9~/x \u3042/home/ann/y a/~/b ~/c/~/d", {"c/~/d"}},
      {"\u3000/home/ann/ideo ~/a\u00a0b ~/end\u00e9", {"ideo", "a", "end\u00e9"}},
      {"\xff ~/v \xc3~/w \xe2\x80 ~/x", {"v", "x"}},  // not UTF-8: a stray byte belongs to its token
      {"~/dup ~/dup ~/./dup ~//dup", {"dup"}},
  };
  // The expected lists follow the order of appearance in the text, and a path named twice is
  // listed once. Brackets, quotes, backticks, commas, '=', '|' and ':' separate tokens, so
  // a=(~/one,~/two) gives both one and two, while a/~/b gives nothing because its '~' stands
  // inside a token.
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(texts(find_helper_references(text, homes)), expected);
  }
}

TEST(CaptureScope, SecretLookingNames) {
  // Case is ignored. Some rules look at the start of a name (id_, .env.), some at the whole name
  // (.env, credentials), some at a word anywhere in it (token, secret, password) and some at the
  // extension. That is why .envrc, credentials.txt and keyboard.conf are not secret although they
  // resemble names that are.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"id_ed25519", true},  {"ID_RSA.pub", true}, {"id_", true},         {"id", false},
      {".env", true},        {".env.local", true}, {".env.", true},      {".envrc", false},
      {"credentials", true}, {"Credentials", true}, {"credentials.txt", false},
      {"API_TOKEN.txt", true}, {"my-Secret", true}, {"password-list", true},
      {"cert.PEM", true},    {"a.key", true},      {"b.p12", true},       {"c.pfx", true},
      {"vault.kdbx", true},  {"d.gpg", true},      {"e.asc", true},       {"f.keystore", true},
      {"keyboard.conf", false}, {"dark.conf", false}, {".bashrc", false},
  };
  for (const auto& [name, secret] : cases) EXPECT_EQ(is_secret_name(name), secret) << name;
}

TEST(CaptureScope, ScopeOfAReference) {
  using K = HelperKind;
  // An empty expected value means the reference is out of scope and yields no helper; otherwise
  // both the path and the kind have to match.
  struct Case {
    std::string path;
    std::optional<HelperReference> expected;
  };
  // These two wrap the result in the optional type of the table, so that a row states just the
  // path and whether it stands for a single file or a whole folder.
  auto file = [](std::string p) { return std::optional<HelperReference>(HelperReference{p, K::file}); };
  auto folder = [](std::string p) { return std::optional<HelperReference>(HelperReference{p, K::folder}); };
  // A reference can widen: .config/nvim/init.vim yields the folder .config/nvim, not the file.
  // Under .config/kitty and .local/share/fish the file itself is taken, and .config/kitty alone
  // yields nothing. In .local/bin a file directly inside counts, one in a subfolder does not.
  // Startup files such as .profile are excluded at the top of the home folder, while
  // dotfiles/.profile is an ordinary file. History names are refused without regard to case, but
  // by the file name: history.d/notes stays in scope.
  const std::vector<Case> cases = {
      {".config/nvim/init.vim", folder(".config/nvim")},
      {".config/nvim", folder(".config/nvim")},
      {".local/share/nvim/site/x.lua", folder(".local/share/nvim")},
      {".config/kitty/themes/dark.conf", file(".config/kitty/themes/dark.conf")},
      {".local/share/fish/functions/f.fish", file(".local/share/fish/functions/f.fish")},
      {".config/kitty", std::nullopt},
      {".config/kitty/secret.conf", std::nullopt},
      {".config", std::nullopt},
      {".local", std::nullopt},
      {".local/share", std::nullopt},
      {".local/state/x", std::nullopt},
      {".local/bin/tool", file(".local/bin/tool")},
      {".local/bin/sub/tool", std::nullopt},
      {".local/bin/deploy-token", std::nullopt},
      {".ssh/config", std::nullopt},
      {".gnupg", std::nullopt},
      {".password-store/x/y", std::nullopt},
      {".profile", std::nullopt},
      {".zshenv", std::nullopt},
      {".profile.d/x", file(".profile.d/x")},
      {"dotfiles/.profile", file("dotfiles/.profile")},
      {".config/git/config", std::nullopt},
      {".config/zarnwick/bash", std::nullopt},
      {".local/share/keyrings/login", std::nullopt},
      {".config/BraveSoftware/x", std::nullopt},
      {".config/bravesoftware/x", folder(".config/bravesoftware")},  // the lists compare case-sensitively
      {"API_TOKEN.txt", std::nullopt},
      {"keys/id_ed25519", std::nullopt},
      {"vault.kdbx", std::nullopt},
      {"project/.env.local", std::nullopt},
      {"scripts/x.sh", file("scripts/x.sh")},
      // Shell histories: restoring one would throw away everything typed since the capture.
      {".zsh_history", std::nullopt},
      {".bash_history", std::nullopt},
      {".local/share/fish/fish_history", std::nullopt},
      {".histfile", std::nullopt},
      {"logs/Shell_HISTORY", std::nullopt},
      {"history.d/notes", file("history.d/notes")},
      {std::string("bad\xff/name"), std::nullopt},
      {"", std::nullopt},
  };
  // The rows are plain strings and none of the paths is created, so the result comes from the
  // spelling of the path and not from what is on disk.
  for (const auto& c : cases) EXPECT_EQ(classify_helper_reference(c.path), c.expected) << c.path;
}

// Gives each test its own temporary home, and turns results into paths relative to it so that
// expectations do not depend on where that home lies.
class HelperFiles : public testing::Test {
 protected:
  // The path is relative to the home folder; the content is filler, as these tests depend on the
  // size and the name.
  fs::path put(const fs::path& rel, std::size_t size) { return home.write(rel, std::string(size, 'x')); }
  std::vector<std::string> relative(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.lexically_relative(home.home()).string());
    return out;
  }
  // Pairs the relative path with the name of the reason and keeps the order of the list, so the
  // expectations fix the order of the skips too.
  std::vector<std::pair<std::string, std::string>> skips(const std::vector<SkippedHelper>& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& s : list)
      out.emplace_back(s.path.lexically_relative(home.home()).string(), std::string(capture_skip_reason_name(s.reason)));
    return out;
  }
  // Overwrites .bashrc and passes it as the sole candidate, so a second call in the same test
  // forgets the references of the first. The referenced files have to be in place before the call.
  HelperClassification classify(const std::string& bashrc) {
    const fs::path candidate = home.write(".bashrc", bashrc);
    return classify_helpers({candidate}, home.home());
  }
  test::TempHome home;
};

// A referenced folder is taken whole or not at all: breaking the limit on the number of files, the
// total size or the depth refuses all of it. The cases sit on a limit or one step past it.
TEST_F(HelperFiles, FolderLimitsFailTheWholeFolder) {
  struct Case {
    std::string what;
    // Receives the folder relative to the home folder. put() adds the home itself; a case that
    // calls the file system directly has to add it.
    std::function<void(const fs::path&)> fill;
    // Empty when the folder is expected to be accepted.
    std::optional<std::string> reason;
  };
  const std::uint64_t four = 4194304;
  const std::vector<Case> cases = {
      {"200 files of exactly 4 MiB",
       [&](const fs::path& d) {
         // 199 files of 20971 bytes make 4173229, and the last one adds the remaining 21075 to
         // reach 4194304. Both the count of 200 and the total size are thus at their limit at
         // once, and still accepted.
         for (int i = 0; i < 199; ++i) put(d / ("f" + std::to_string(1000 + i)), 20971);
         put(d / "last", four - 199 * 20971);
       },
       std::nullopt},
      {"a 201st file",
       [&](const fs::path& d) {
         // 201 files of 10 bytes are 2010 bytes in all, far from the size limit, so the count
         // alone decides.
         for (int i = 0; i < 201; ++i) put(d / ("f" + std::to_string(1000 + i)), 10);
       },
       "folder_too_many_files"},
      {"one byte over 4 MiB",
       [&](const fs::path& d) {
         // Four files of 1048576 bytes fill the 4 MiB exactly, and the single byte of g goes over.
         // No file exceeds the limit for one file, so the refusal can only come from the total.
         for (int i = 0; i < 4; ++i) put(d / ("f" + std::to_string(i)), 1048576);
         put(d / "g", 1);
       },
       "folder_too_large"},
      {"a/b/c is level 4", [&](const fs::path& d) { put(d / "a/b/c/file", 5); }, std::nullopt},
      {"an empty a/b/c/d is level 5", [&](const fs::path& d) { fs::create_directories(home.home() / d / "a/b/c/d"); },
       "folder_too_deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left from the previous case would add to the count and size of this one.
    fs::remove_all(home.home() / ".config/nvim");
    c.fill(".config/nvim");
    // No case creates init.vim. The reference is enough, since it stands for the whole folder
    // .config/nvim.
    const auto r = classify("source ~/.config/nvim/init.vim\n");
    if (c.reason) {
      EXPECT_TRUE(r.accepted.empty());
      // One skip names the folder itself; the files inside are not listed one by one.
      EXPECT_EQ(skips(r.skipped), (std::vector<std::pair<std::string, std::string>>{{".config/nvim", *c.reason}}));
    } else {
      EXPECT_FALSE(r.accepted.empty());
      EXPECT_TRUE(r.skipped.empty());
    }
  }
}

// Unlike the folder limits, an unsuitable entry inside a folder drops that entry and leaves its
// neighbours accepted.
TEST_F(HelperFiles, EntriesInsideAFolderAndReferencedFiles) {
  put(".config/nvim/init.vim", 10);
  put(".config/nvim/lua/b.lua", 10);
  put(".config/nvim/lua/a.lua", 10);
  put(".config/nvim/.env.local", 10);
  // One byte over the limit for a single file; exact.bin on the next line is at the limit and is
  // accepted.
  put(".config/nvim/huge.bin", 1048577);
  put(".config/nvim/exact.bin", 1048576);
  fs::create_symlink("init.vim", home.home() / ".config/nvim/alias.vim");
  ::mkfifo((home.home() / ".config/nvim/pipe").c_str(), 0600);
  put(".config/kitty/themes/dark.conf", 10);
  // Nothing refers to this file. It must not come along with dark.conf, because references below
  // .config/kitty are taken file by file.
  put(".config/kitty/themes/light.conf", 10);
  put("big.sh", 1048577);
  put("exact.sh", 1048576);
  fs::create_symlink("exact.sh", home.home() / "linked.sh");
  put("scripts/x.sh", 10);
  // absent.sh, the folder scripts and the out-of-scope paths (.ssh/config, .profile,
  // .config/git/config) appear in neither result list: a skip is reported for a helper in scope
  // that exists but cannot be taken.
  const auto r = classify(
      "source $HOME/.config/nvim/init.vim\ninclude ~/.config/kitty/themes/dark.conf\n. ~/big.sh\n. ~/exact.sh\n"
      ". ~/linked.sh\n. ~/absent.sh\n. ~/scripts\n. ~/.ssh/config\n. ~/.profile\n. ~/.config/git/config\n");
  // The result is sorted by path and not by reference: .bashrc names the nvim folder first, yet
  // the kitty theme leads the list.
  EXPECT_EQ(relative(r.accepted),
            (std::vector<std::string>{".config/kitty/themes/dark.conf", ".config/nvim/exact.bin", ".config/nvim/init.vim",
                                      ".config/nvim/lua/a.lua", ".config/nvim/lua/b.lua", "exact.sh"}));
  // The skips are in path order as well, with entries found inside a folder and directly
  // referenced files in one list.
  EXPECT_EQ(skips(r.skipped), (std::vector<std::pair<std::string, std::string>>{
                                  {".config/nvim/.env.local", "secret"},
                                  {".config/nvim/alias.vim", "link"},
                                  {".config/nvim/huge.bin", "file_too_large"},
                                  {".config/nvim/pipe", "special_file"},
                                  {"big.sh", "file_too_large"},
                                  {"linked.sh", "link"},
                              }));
}

TEST_F(HelperFiles, CandidatesAreNotHelpersAndTheTotalIsCapped) {
  // Both candidates are named as references here, and neither may turn up among the helpers: a
  // file captured as a candidate must not be taken a second time.
  std::string bashrc = ". ~/.bashrc\n. ~/.zshrc\n";
  for (int i = 0; i < 1001; ++i) {
    // Starting at 10000 keeps the names equally long, so their order as text is also their
    // numerical order and the last one is certain to be f11000.
    const std::string name = "h/f" + std::to_string(10000 + i);
    put(name, 3);
    bashrc += ". ~/" + name + "\n";
  }
  const fs::path zshrc = home.write(".zshrc", "# zsh\n");
  const fs::path bash = home.write(".bashrc", bashrc);
  const auto r = classify_helpers({bash, zshrc}, home.home());
  ASSERT_EQ(r.accepted.size(), 1000u);
  EXPECT_EQ(relative(r.accepted).back(), "h/f10999");
  // With 1001 helpers and room for 1000, h/f10000 to h/f10999 are accepted and the one file left
  // over is reported.
  EXPECT_EQ(skips(r.skipped), (std::vector<std::pair<std::string, std::string>>{{"h/f11000", "too_many_total"}}));

  // A file read_path_state refuses (another owner).
  if (::geteuid() == 0) {
    // Giving a file to another user needs root, so this part runs for root alone. classify()
    // rewrites .bashrc with a single reference, which takes the 1001 files above out of play.
    const fs::path foreign = put("foreign.sh", 3);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    const auto f = classify(". ~/foreign.sh\n");
    EXPECT_EQ(skips(f.skipped), (std::vector<std::pair<std::string, std::string>>{{"foreign.sh", "not_capturable"}}));
  }
}

// A candidate is searched for references up to 524288 bytes. Above that it is still captured, but
// the helpers it names are not found.
TEST_F(HelperFiles, LargeCandidatesAreCapturedButNotScanned) {
  put("x.sh", 3);
  const std::string line = ". ~/x.sh\n";
  // The reference line has 9 bytes, so 524279 padding characters bring the file to exactly 524288.
  // The line stands at the front, so being found or not depends on the file size and not on its
  // position.
  const fs::path at_limit = home.write(".bashrc", line + std::string(524288 - line.size(), '#'));
  EXPECT_EQ(classify_helpers({at_limit}, home.home()).accepted.size(), 1u);
  // The same path as at_limit, now one byte larger; the check above therefore has to run before
  // this write.
  const fs::path over = home.write(".bashrc", line + std::string(524289 - line.size(), '#'));
  EXPECT_TRUE(classify_helpers({over}, home.home()).accepted.empty());
  // The complete list of paths holds the candidate and no x.sh.
  EXPECT_EQ(collect_capture_paths({over}, home.home()), std::vector<fs::path>{over});
}

// Candidates come from the tools the snapshot marks as available. The test starts with one
// terminal and adds a shell later to see what that contributes.
TEST(CaptureCandidates, DetectedToolsAnimationFilesAndLinkTargets) {
  test::TempHome home;
  const fs::path h = home.home();
  home.write("dotfiles/kitty.conf", "font_size 11\n");
  fs::create_directories(h / ".config/kitty");
  // The real file lies outside .config, as in a managed dotfiles folder, so it can enter the list
  // only by following the link.
  fs::create_symlink(h / "dotfiles/kitty.conf", h / ".config/kitty/kitty.conf");
  const auto registry = adapters::build_adapter_registry();
  system::SystemInfo snapshot;
  snapshot.terminals.push_back({"kitty", "kitty", "/usr/bin/kitty", "0.26.5", true});
  // Listed in the snapshot but marked as not available, so its configuration files must not become
  // candidates.
  snapshot.terminals.push_back({"foot", "foot", std::nullopt, std::nullopt, false});

  const auto none = collect_capture_candidates(registry, snapshot);
  const auto link = std::find(none.begin(), none.end(), h / ".config/kitty/kitty.conf");
  ASSERT_NE(link, none.end());
  // Guards the dereference on the next line in case the link is the last candidate.
  ASSERT_NE(link + 1, none.end());
  EXPECT_EQ(*(link + 1), h / "dotfiles/kitty.conf") << "the link, then its target";
  for (const auto& p : none) {
    EXPECT_FALSE(p.string().find("foot") != std::string::npos) << "foot is not available: " << p;
    EXPECT_FALSE(p.string().find("animation") != std::string::npos) << "no shell is available: " << p;
  }

  // One available shell is enough to bring in the animation files.
  snapshot.shells.push_back({"ZSH", "zsh", "/usr/bin/zsh", "5.9", true});
  const auto with_shell = collect_capture_candidates(registry, snapshot);
  // None of these files is created in the test home: a candidate is listed whether or not it
  // exists.
  const fs::path animation = h / ".config/mirevane/animation";
  for (const char* name : {"play.sh", "manifest", "frames.ansi"})
    EXPECT_NE(std::find(with_shell.begin(), with_shell.end(), animation / name), with_shell.end()) << name;

  // Without detected tools there are no candidates, which the capture itself reports as
  // NothingToCapture.
  EXPECT_TRUE(collect_capture_candidates(registry, system::SystemInfo{}).empty());
}

}  // namespace
}  // namespace zarnwick::backup
