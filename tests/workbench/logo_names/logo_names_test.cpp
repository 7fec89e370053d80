// The logo name check, the small-variant search and the choice of the previewed logo, the last
// against the fastfetch stand-in in a temporary HOME.
#include "workbench/logo_names/logo_names.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "adapters/fastfetch/logos.hpp"
#include "lib/lang_guard.hpp"
#include "support/temp_home.hpp"
#include "system/distribution.hpp"

namespace zarnwick::workbench::logo_names {
namespace {

using zarnwick::test::LanguageScope;

TEST(ValidateDistroLogoName, TrimsAndRefusesInBothLanguages) {
  struct Case {
    std::string text;
    std::expected<std::string, std::string> english, german;
  };
  const std::string too_long_en = "The distro logo name is too long (at most 64 characters).";
  const std::string too_long_de = "Distro-Logo-Name ist zu lang (max. 64 Zeichen).";
  const std::string unsafe_en = "Invalid distro logo name (unsafe characters).";
  const std::string unsafe_de = "Ungültiger Distro-Logo-Name (unsichere Zeichen).";
  const std::vector<Case> cases = {
      {"  Arch  ", "Arch", "Arch"},
      {"", "", ""},
      {" \t ", "", ""},
      {"Linux Mint", "Linux Mint", "Linux Mint"},
      {"arch_old_small", "arch_old_small", "arch_old_small"},
      {"a(b)!+-.x", "a(b)!+-.x", "a(b)!+-.x"},
      {std::string(64, 'a'), std::string(64, 'a'), std::string(64, 'a')},
      // Trimmed first: the spaces around do not count.
      {"  " + std::string(64, 'a') + "  ", std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::unexpected(too_long_en), std::unexpected(too_long_de)},
      // The length wins over the characters, as the checks come in that order.
      {std::string(65, '/'), std::unexpected(too_long_en), std::unexpected(too_long_de)},
      {"..", std::unexpected(unsafe_en), std::unexpected(unsafe_de)},
      {"a..b", std::unexpected(unsafe_en), std::unexpected(unsafe_de)},
      {"../x", std::unexpected(unsafe_en), std::unexpected(unsafe_de)},
      {"-arch", std::unexpected(unsafe_en), std::unexpected(unsafe_de)},
      {"arch;rm", std::unexpected(unsafe_en), std::unexpected(unsafe_de)},
      {"a\nb", std::unexpected(unsafe_en), std::unexpected(unsafe_de)},
  };
  for (bool english : {true, false}) {
    LanguageScope lang(english);
    for (const auto& c : cases) EXPECT_EQ(validate_distro_logo_name(c.text), english ? c.english : c.german) << c.text;
  }
}

TEST(FindSmallLogoVariant, Cases) {
  struct Case {
    std::string name;
    std::vector<std::string> list;
    std::optional<std::string> variant;
  };
  const std::vector<Case> cases = {
      {"arch", {"Arch", "arch_small"}, "arch_small"},
      {"  Arch ", {"Arch", "ARCH_Small"}, "ARCH_Small"},
      {"debian", {"Debian"}, std::nullopt},
      {"", {"_small"}, std::nullopt},
      {"   ", {"_small"}, std::nullopt},
      // Only the old small drawing: found when no plain small one is listed.
      {"ubuntu", {"Ubuntu", "ubuntu_old_small"}, "ubuntu_old_small"},
      {"ubuntu", {"ubuntu_old_small", "Ubuntu_Small"}, "Ubuntu_Small"},
      // A small name is its own variant, in the list's spelling when listed.
      {"Arch_SMALL", {"arch_small"}, "arch_small"},
      {" arch_Small ", {}, "arch_Small"},
      {"x_small", {"x_small_small"}, "x_small"},
      // Only whole names: a prefix or a longer entry does not count.
      {"arc", {"arch_small"}, std::nullopt},
      {"arch", {"arch_smaller", "xarch_small"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_small_logo_variant(c.name, c.list), c.variant) << "'" << c.name << "'";
}

class PickDistroPreviewLogo : public ::testing::Test {
 protected:
  void SetUp() override { adapters::fastfetch::clear_logo_caches(); }
  void list(const std::string& names) {
    home_.set_env("FAKE_FASTFETCH_LOGO_LIST", home_.write("logos.txt", "Builtin logos:\n" + names).string());
  }
  zarnwick::test::TempHome home_;
};

TEST_F(PickDistroPreviewLogo, RequestedNameAndItsVariant) {
  list("1)  \"Arch\" \"ARCH_small\" \n2)  \"Debian\" \n3)  \"Ubuntu\" \"ubuntu_old_small\" \n");
  struct Case {
    bool small;
    std::optional<std::string> requested;
    PickedLogo picked;
  };
  const std::vector<Case> cases = {
      {false, "  arch ", {"arch", true}},
      {true, "  arch ", {"ARCH_small", true}},
      {true, "Debian", {"Debian", false}},
      {true, "ubuntu", {"ubuntu_old_small", true}},
      {true, "Arch_Small", {"ARCH_small", true}},
      {false, "Arch_Small", {"Arch_Small", true}},
      {true, "raspbian_small", {"raspbian_small", true}},
      // Not checked against the list.
      {false, "nosuchos", {"nosuchos", false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pick_distro_preview_logo(c.small, c.requested), c.picked) << c.requested.value_or("<none>");
}

TEST_F(PickDistroPreviewLogo, BlankOrAbsentMeansTheRunningDistribution) {
  const auto os = system::read_os_release();
  if (!os || os->id != "debian") GTEST_SKIP() << "the detection is checked on Debian";
  list("1)  \"Arch\" \n2)  \"Debian\" \"debian_small\" \n");
  for (const std::optional<std::string>& requested : {std::optional<std::string>(), std::optional<std::string>(""),
                                                      std::optional<std::string>(" \t")}) {
    std::ofstream(home_.fake_log(), std::ios::trunc).close();
    EXPECT_EQ(pick_distro_preview_logo(false, requested), (PickedLogo{"Debian", true}));
    // One list answers both which logo the distribution has and whether it has a small one.
    EXPECT_EQ(home_.read_fake_log(), "fastfetch --list-logos\n");
    EXPECT_EQ(pick_distro_preview_logo(true, requested), (PickedLogo{"debian_small", true}));
  }
  // A distribution the list does not know: no name at all.
  list("1)  \"Arch\" \n");
  EXPECT_EQ(pick_distro_preview_logo(true, std::nullopt), PickedLogo{});
}

TEST_F(PickDistroPreviewLogo, WithoutALogoList) {
  struct Case {
    bool small;
    std::optional<std::string> requested;
    PickedLogo picked;
  };
  const std::vector<Case> cases = {
      {true, "arch", {"arch", false}},
      {true, " Arch_Small ", {"Arch_Small", true}},
      {false, std::nullopt, {}},
  };
  // fastfetch failing to list, and fastfetch missing.
  home_.set_env("FAKE_FASTFETCH_LOGO_LIST_EXIT", "3");
  for (const auto& c : cases) EXPECT_EQ(pick_distro_preview_logo(c.small, c.requested), c.picked);
  home_.set_env("PATH", (home_.root() / "empty").string());
  for (const auto& c : cases) EXPECT_EQ(pick_distro_preview_logo(c.small, c.requested), c.picked);
}

}  // namespace
}  // namespace zarnwick::workbench::logo_names
