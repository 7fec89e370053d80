// The Konsole adapter: profile and colour scheme written whole, Qt's font string, whole-pixel
// line spacing, the DefaultProfile key of konsolerc, the readers and turning off.
#include <gtest/gtest.h>

#include "adapters/factories.hpp"
#include "adapters/ghostty/support.hpp"
#include "adapters/konsole/konsole.hpp"
#include "adapters/terminal_rules.hpp"

namespace zarnwick::adapters::konsole {
namespace {

using namespace kgf_testing;

// This head ends inside [Appearance], so Font= and LineSpacing= follow it directly in an expected
// tail, while cursor and terminal keys need a blank line and a group header of their own.
constexpr const char* kHead = "[General]\nName=Zarnwick\nParent=FALLBACK/\n\n[Appearance]\nColorScheme=Zarnwick\n";

TerminalApplyRequest base() {
  TerminalApplyRequest r;
  r.terminal_id = "konsole";
  return r;
}

// Everything Konsole can show, with values its files carry exactly.
TerminalApplyRequest full_request() {
  auto r = dracula("konsole");
  r.colors->cursor_text.reset();
  r.colors->selection_background.reset();
  r.colors->selection_foreground.reset();
  r.font_family = "JetBrains Mono";
  r.font_size = 12.0f;
  // At 12 points 110 percent is a whole 2 pixels, which reads back as 110. A value such as 103
  // would come back as 105 and break the equality check.
  r.line_height_percent = 110;
  r.cursor_shape = "beam";
  r.cursor_blink = true;
  r.background_opacity = 0.85f;
  r.background_blur = true;
  design::model::BackgroundImageModel image;
  image.path = "/home/user/Pictures/wall.png";
  image.visibility = 0.3f;
  image.flip = design::model::ImageMirror::Horizontal;
  r.background_image = image;
  return r;
}

KonsoleAdapterData folders(const test::TempHome& home) { return {home.data() / "konsole", home.config()}; }

TEST(KonsoleAdapter, GoldenFilesAndReadBack) {
  auto example = base();
  example.font_family = "JetBrains Mono";
  example.font_size = 12.0f;
  example.line_height_percent = 110;
  example.cursor_shape = "beam";
  EXPECT_EQ(konsole_profile_text(example), golden("konsole", "example.profile"));

  test::TempHome home;
  auto adapter = make_konsole_adapter(folders(home));
  const auto request = full_request();
  auto plan = adapter->adapter_generate(request);
  ASSERT_TRUE(plan) << lib::describe_app_error(plan.error());
  EXPECT_TRUE(std::holds_alternative<managed::NoReload>(plan->reload));
  ASSERT_EQ(plan->files.size(), 2u);  // konsolerc only when asked
  EXPECT_EQ(plan->files[0].target, home.data() / "konsole/Zarnwick.profile");
  EXPECT_EQ(content_of(plan->files[0]), golden("konsole", "full.profile"));
  EXPECT_EQ(plan->files[1].target, home.data() / "konsole/Zarnwick.colorscheme");
  EXPECT_EQ(content_of(plan->files[1]), golden("konsole", "full.colorscheme"));

  auto before = adapter->adapter_read_current();
  ASSERT_TRUE(before);
  // With no files written yet the call succeeds and yields an empty optional, which is not the
  // same as an error. So success and content are checked apart.
  EXPECT_FALSE(*before);
  apply_plan(*plan);
  auto read = adapter->adapter_read_current();
  ASSERT_TRUE(read && *read);
  // Konsole's files carry no cursor-text or selection colours: the reader's defaults stand there.
  auto expected = request;
  const auto defaults = adapters::default_dark_terminal_colors();
  expected.colors->cursor_text = defaults.cursor_text;
  expected.colors->selection_background = defaults.selection_background;
  expected.colors->selection_foreground = defaults.selection_foreground;
  EXPECT_EQ(**read, expected);
  // Operation 15 writes the profile itself.
  ASSERT_TRUE(adapter->adapter_write_managed_file("[General]\n"));
  EXPECT_EQ(test::read_file(home.data() / "konsole/Zarnwick.profile"), "[General]\n");
}

TEST(KonsoleProfile, FontSpacingCursorLines) {
  struct Case {
    const char* name;
    TerminalApplyRequest request;
    std::string tail;
  };
  std::vector<Case> cases;
  auto r = base();
  // Qt's font string needs both a family and a size, so the missing one is filled in: Monospace
  // here, 11 points in the family-only case.
  r.font_size = 10.5f;
  cases.push_back({"size only", r, "Font=Monospace,10.5,-1,5,50,0,0,0,0,0\n"});
  r = base();
  r.font_family = "Fira Code";
  cases.push_back({"family only", r, "Font=Fira Code,11,-1,5,50,0,0,0,0,0\n"});
  // Spacing is the extra over 100 percent in whole pixels: 150 at 12 points gives 10. Both 100 and
  // 90 give 0, and the key is still written.
  for (auto [percent, px] : {std::pair{100, 0}, {90, 0}, {150, 10}}) {
    r = base();
    r.font_size = 12.0f;
    r.line_height_percent = static_cast<std::uint16_t>(percent);
    cases.push_back({"spacing", r, fmt::format("Font=Monospace,12,-1,5,50,0,0,0,0,0\nLineSpacing={}\n", px)});
  }
  // IBeam and UNDERLINE show that letter case does not matter; bar is not taken for the beam and
  // gives 0.
  for (auto [shape, n] : {std::pair{"IBeam", 1}, {"UNDERLINE", 2}, {"bar", 0}}) {
    r = base();
    r.cursor_shape = shape;
    cases.push_back({shape, r, fmt::format("\n[Cursor Options]\nCursorShape={}\n", n)});
  }
  // The colours bring a cursor colour, which is written together with its switch even when no
  // shape is set. Blinking goes into another group.
  r = dracula("konsole");
  r.cursor_blink = false;
  cases.push_back({"cursor colour without shape", r,
                   "\n[Cursor Options]\nUseCustomCursorColor=true\nCustomCursorColor=248,248,240\n"
                   "\n[Terminal Features]\nBlinkingCursorEnabled=false\n"});
  for (const auto& c : cases) EXPECT_EQ(konsole_profile_text(c.request), kHead + c.tail) << c.name;

  // What a requested percentage becomes after rounding to pixels. At 12 points 150 percent is 10
  // pixels, so one pixel is worth about 5 percent: 103 asks for 0.6 pixels, gets 1 and ends at
  // 105. Values under 100 rise to 100, as the writer gives them no negative spacing.
  const std::vector<std::tuple<std::uint16_t, std::optional<float>, std::uint16_t>> effective = {
      {103, 12.0f, 105}, {120, 10.0f, 118}, {105, std::nullopt, 105}, {95, 12.0f, 100}, {100, 12.0f, 100}};
  auto adapter = make_konsole_adapter({"/nowhere/konsole", "/nowhere"});
  for (const auto& [percent, size, expected] : effective)
    EXPECT_EQ(adapter->adapter_effective_line_height(percent, size), expected) << percent;
}

TEST(KonsoleColorScheme, GeneralAndWallpaper) {
  const auto general = [](const char* opacity, const char* blur) {
    return fmt::format("[General]\nDescription=Zarnwick\nOpacity={}\nBlur={}\n", opacity, blur);
  };
  auto r = base();
  EXPECT_EQ(konsole_colorscheme_text(r), general("1.00", "false"));
  // Blur depends on opacity: it is written as true at 0.50, but at 1.00 the same request gives
  // false, since nothing shows through an opaque window.
  r.background_blur = true;
  r.background_opacity = 0.5f;
  EXPECT_EQ(konsole_colorscheme_text(r), general("0.50", "true"));
  r.background_opacity = 1.0f;
  EXPECT_EQ(konsole_colorscheme_text(r), general("1.00", "false"));

  r = base();
  design::model::BackgroundImageModel image;
  image.path = "/w.png";
  // Stretch is written as Scaled, and Scaled reads back as Contain, so this fit does not survive a
  // round trip.
  image.fit = design::model::ImageFit::Stretch;
  r.background_image = image;
  const auto text = konsole_colorscheme_text(r);
  EXPECT_EQ(text, general("1.00", "false") +
                      "\n[Background]\nWallpaper=/w.png\nWallpaperOpacity=0.25\nWallpaperPosition=Scaled\n"
                      "WallpaperFlipType=NoFlip\n");
  auto settings = base();
  konsole_parse_colorscheme(settings, text);
  ASSERT_TRUE(settings.background_image);
  EXPECT_EQ(settings.background_image->fit, design::model::ImageFit::Contain);
  EXPECT_FALSE(settings.colors);
  // Without a path there is no wallpaper to name, so the whole [Background] group is left out and
  // not just its Wallpaper key.
  r.background_image->path.reset();
  EXPECT_EQ(konsole_colorscheme_text(r), general("1.00", "false"));
}

TEST(KonsoleReader, ProfileAndSchemeValues) {
  // Pixels turn into a percentage relative to the font size, hence the Font line in the text. At
  // 12 points 2 pixels are 10 percent, giving 110, and -2 gives 90, though the writer turns 90
  // into 0. 200 pixels would be about ten extra line heights and is dropped, as is the text x.
  const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> spacing = {
      {"LineSpacing=200", std::nullopt}, {"LineSpacing=2", 110}, {"LineSpacing=-2", 90}, {"LineSpacing=x", std::nullopt}};
  for (const auto& [line, expected] : spacing)
    EXPECT_EQ(konsole_parse_profile("[Appearance]\nFont=Hack,12\n" + line + "\n").line_height_percent, expected) << line;

  // A custom cursor colour counts only when UseCustomCursorColor is true. The second text adds the
  // switch after the colour, so the order of the two keys does not matter.
  auto s = konsole_parse_profile("[Cursor Options]\nCustomCursorColor=10, x, 20, 30\n");
  EXPECT_FALSE(s.colors);
  s = konsole_parse_profile("[Cursor Options]\r\nCustomCursorColor=10, x, 20, 30\r\nUseCustomCursorColor=true\r\n"
                            "CursorShape=1\r\nBlinkingCursorEnabled=maybe\r\n[Appearance]\r\nFont=,\r\n");
  ASSERT_TRUE(s.colors);
  EXPECT_EQ(s.colors->cursor, rgb(0x0a141e));
  EXPECT_EQ(s.cursor_shape, "beam");
  EXPECT_FALSE(s.cursor_blink);
  EXPECT_EQ(s.font_family, "");
  EXPECT_FALSE(s.font_size);
  // Keys outside their group count for nothing.
  EXPECT_FALSE(konsole_parse_profile("[General]\nCursorShape=2\n").cursor_shape);

  auto settings = base();
  konsole_parse_colorscheme(settings,
                            "# comment\n[Color3Intense]\nColor=1,2,3\n[Color8]\nColor=9,9,9\n[Color-1]\nColor=9,9,9\n"
                            "[Color+2]\nColor=4,5,6\n[Color1Faint]\nColor=9,9,9\n[BackgroundIntense]\nColor=9,9,9\n"
                            "[Foreground]\nColor=1,2\n[General]\nOpacity=1.5\nBlur=yes\n");
  ASSERT_TRUE(settings.colors);
  // Color3Intense is slot 3 + 8 = 11, and Color+2 is accepted as slot 2. Color8, Color-1,
  // Color1Faint and BackgroundIntense fill no slot, and a Foreground of two numbers is no colour,
  // so the defaults stay in place.
  auto expected = adapters::default_dark_terminal_colors();
  expected.ansi[11] = rgb(0x010203);
  expected.ansi[2] = rgb(0x040506);
  EXPECT_EQ(*settings.colors, expected);
  EXPECT_EQ(settings.background_opacity, 1.5f);
  EXPECT_FALSE(settings.background_blur);

  // parse_rgb_triple wants exactly three numbers up to 255 and otherwise yields nothing; blanks
  // and a plus sign are allowed. parse_u8_list is lenient and drops bad entries one by one, which
  // is why the cursor colour 10, x, 20, 30 above still gave 10, 20, 30.
  EXPECT_EQ(parse_rgb_triple(" +1 , 2 ,255"), rgb(0x0102ff));
  EXPECT_FALSE(parse_rgb_triple("1,2,256"));
  EXPECT_FALSE(parse_rgb_triple("1,2,3,4"));
  EXPECT_EQ(parse_u8_list("1,-1, 7 ,x,300"), (std::vector<std::uint8_t>{1, 7}));
}

TEST(KonsoleReader, MalformedLinesAreSkipped) {
  auto s = konsole_parse_profile(malformed_config_text());
  EXPECT_FALSE(s.line_height_percent);  // 2147483647 px is no percentage the system can express
  EXPECT_EQ(s.font_family, "a");
  konsole_parse_colorscheme(s, malformed_config_text());
  EXPECT_FALSE(s.colors);
  const auto text = malformed_config_text();
  EXPECT_EQ(konsolerc_default_profile(set_konsolerc_default_profile(text, "Zarnwick.profile")), "Zarnwick.profile");
}

TEST(Konsolerc, SettingTheDefaultProfile) {
  // The key goes directly below its group header, so it cannot slip into the next group. A missing
  // group is appended after a blank line, once an unfinished last line has got its line end.
  // Replacing a line drops the spaces around the equals sign but keeps CRLF. The same key in
  // another group stays as it is.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"no group, no final line end", "[General]\nX=1",
       "[General]\nX=1\n\n[Desktop Entry]\nDefaultProfile=Zarnwick.profile\n"},
      {"empty", "", "[Desktop Entry]\nDefaultProfile=Zarnwick.profile\n"},
      {"crlf replace", "[Desktop Entry]\r\nDefaultProfile = Old.profile\r\n[X]\r\nDefaultProfile=keep\r\n",
       "[Desktop Entry]\r\nDefaultProfile=Zarnwick.profile\r\n[X]\r\nDefaultProfile=keep\r\n"},
      {"group without key", "[A]\nk=v\n[Desktop Entry]\nOther=1\n[B]\n",
       "[A]\nk=v\n[Desktop Entry]\nDefaultProfile=Zarnwick.profile\nOther=1\n[B]\n"},
      {"key only in another group", "[MainWindow]\nDefaultProfile=x\n\n[Desktop Entry]\n",
       "[MainWindow]\nDefaultProfile=x\n\n[Desktop Entry]\nDefaultProfile=Zarnwick.profile\n"},
  };
  for (const auto& [name, text, expected] : cases) {
    EXPECT_EQ(set_konsolerc_default_profile(text, "Zarnwick.profile"), expected) << name;
    EXPECT_EQ(konsolerc_default_profile(expected), "Zarnwick.profile") << name;
  }
  EXPECT_EQ(konsolerc_default_profile("[MainWindow]\nDefaultProfile=x\n"), std::nullopt);
}

// A konsolerc as Konsole leaves it: other groups and keys must come through byte for byte.
constexpr const char* kKonsolerc =
    "[Desktop Entry]\nDefaultProfile=Breeze.profile\n\n[General]\nConfigVersion=1\n\n"
    "[MainWindow]\nMenuBar=Disabled\nState=AAAA/wAAAAD9AAAAAQ==\nToolBarsMovable=Disabled\n\n"
    "[UiSettings]\nColorScheme=\n";

TEST(Konsolerc, ApplyAndTurnOff) {
  test::TempHome home;
  write_text(home.config() / "konsolerc", kKonsolerc);
  auto adapter = make_konsole_adapter(folders(home));
  auto r = base();
  // Only the JSON boolean true brings in the third file; a string, a number or false leaves
  // konsolerc out of the plan without an error.
  for (auto value : {Json("yes"), Json(1), Json(false)}) {
    r.extra["konsole_set_default_profile"] = value;
    auto plan = adapter->adapter_generate(r);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->files.size(), 2u) << value.dump();
  }
  r.extra["konsole_set_default_profile"] = true;
  auto plan = adapter->adapter_generate(r);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->files.size(), 3u);
  EXPECT_EQ(plan->files[2].target, home.config() / "konsolerc");
  std::string expected = kKonsolerc;
  expected.replace(expected.find("Breeze"), 6, "Zarnwick");
  EXPECT_EQ(content_of(plan->files[2]), expected);
  apply_plan(*plan);

  // Turning off: the recorded original's default comes back; without one, the key goes.
  RemovalContext ctx;
  // Answers with the recorded original of konsolerc and with nothing for other paths. It holds
  // home by reference, which works because home outlives ctx.
  ctx.original_entry = [&](const Path& p) -> std::optional<lib::SavedPath> {
    if (p != home.config() / "konsolerc") return std::nullopt;
    return saved_regular_file(p, kKonsolerc, 0644);
  };
  auto changes = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ(state_text((*changes)[0]), kKonsolerc);

  // The earlier changes were only returned, not applied, so konsolerc still names Zarnwick.profile
  // for this call and the next.
  ctx.original_entry = [](const Path&) -> std::optional<lib::SavedPath> { return std::nullopt; };
  changes = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 1u);
  std::string without = kKonsolerc;
  // 30 is the length of the line with its line end: 15 for DefaultProfile=, 14 for Breeze.profile,
  // 1 for the newline.
  without.erase(without.find("DefaultProfile=Breeze.profile\n"), 30);
  EXPECT_EQ(state_text((*changes)[0]), without);

  // An unusable recorded content counts as none.
  ctx.original_entry = [](const Path& p) -> std::optional<lib::SavedPath> {
    // Recorded content is kept as hex text, two digits to a byte, so the three digits abc cannot
    // be decoded.
    return lib::SavedPath{p, lib::SavedRegular{"", 0644, "abc"}};
  };
  changes = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ(state_text((*changes)[0]), without);

  // The user's own default is left alone.
  write_text(home.config() / "konsolerc", kKonsolerc);
  // konsolerc now names Breeze.profile, which is not the adapter's, so the list is empty and does
  // not hold a rewrite with the same bytes.
  changes = adapter->adapter_removal_changes(RemovalContext{});
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->empty());
}

TEST(Konsolerc, LegacyDefaultAndBomStripped) {
  // The BOM must not hide the group header, and it stays in place. The same key in [B] is kept,
  // and the unfinished last line gains a CRLF to match the others.
  EXPECT_EQ(remove_konsolerc_default_profile("\xEF\xBB\xBF[Desktop Entry]\r\nDefaultProfile=Mirevane.profile\r\n[B]\r\n"
                                             "DefaultProfile=x"),
            "\xEF\xBB\xBF[Desktop Entry]\r\n[B]\r\nDefaultProfile=x\r\n");
  test::TempHome home;
  write_text(home.config() / "konsolerc", "[Desktop Entry]\nDefaultProfile=Mirevane.profile\n");
  // Mirevane.profile counts as the adapter's own default, so it goes even without a recorded
  // original. The group header stays, though nothing is left below it.
  auto changes = make_konsole_adapter(folders(home))->adapter_removal_changes(RemovalContext{});
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 1u);
  EXPECT_EQ(state_text((*changes)[0]), "[Desktop Entry]\n");
}

TEST(KonsoleAdapter, CleanupFilesAndFolders) {
  test::TempHome home;
  home.set_env("XDG_DATA_HOME", "");
  const auto folder = home.home() / ".local/share/konsole";
  write_text(folder / "Zarnwick.profile", "a");
  write_text(folder / "Zarnwick.colorscheme", "b");
  auto adapter = make_konsole_adapter({folder, home.config()});
  EXPECT_EQ(adapter->adapter_files(),
            (std::vector<Path>{folder / "Zarnwick.profile", folder / "Zarnwick.colorscheme", home.config() / "konsolerc"}));
  // The Mirevane profile joins the list once it exists, while konsolerc was listed above without
  // having been written in this test.
  write_text(folder / "Mirevane.profile", "c");
  EXPECT_EQ(adapter->adapter_files().size(), 4u);
  RemovalContext ctx;
  ctx.remove_managed_files = true;
  auto changes = adapter->adapter_removal_changes(ctx);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 3u);
  EXPECT_EQ((*changes)[0].path, folder / "Zarnwick.profile");
  EXPECT_EQ((*changes)[1].path, folder / "Mirevane.profile");
  EXPECT_EQ((*changes)[2].path, folder / "Zarnwick.colorscheme");
  EXPECT_EQ(adapter->adapter_config_paths(), IntegrationTarget(DedicatedFile{folder / "Zarnwick.profile"}));
  EXPECT_FALSE(adapter->adapter_preview_launch("/tmp"));
}

TEST(KonsoleAdapter, RefusalsAndRelativeFolders) {
  LanguageGuard english(true);
  auto r = base();
  r.cursor_trail = true;
  r.hide_decorations = true;
  // Zero letter spacing and zero padding are refused as well: for these fields being set is
  // enough. hide_decorations is different, since false passes further down.
  r.letter_spacing_px = 0;
  r.padding = design::model::WindowPadding{0, 0};
  r.custom_shaders = "/x.glsl";
  auto adapter = make_konsole_adapter({"/nowhere/konsole", "/nowhere"});
  const auto issues = adapter->adapter_validate_request(r);
  std::vector<std::string> fields;
  for (const auto& i : issues) fields.push_back(i.field.value_or(""));
  EXPECT_EQ(fields, (std::vector<std::string>{"cursor_trail", "hide_decorations", "letter_spacing_px", "padding",
                                              "custom_shaders"}));
  // Generation refuses the same request as a whole and returns no partial plan; the issues go into
  // the error text.
  auto plan = adapter->adapter_generate(r);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().kind(), lib::AppErrorKind::ValidationFailed);
  EXPECT_NE(lib::describe_app_error(plan.error()).find("Konsole validation failed: [ValidationIssue {"),
            std::string::npos);
  r = base();
  r.hide_decorations = false;
  EXPECT_TRUE(adapter->adapter_validate_request(r).empty());

  // Each pair has one relative folder, first the data folder, then the one for konsolerc. Either
  // makes both calls fail, whereas a merely missing profile reads as success with nothing in it.
  for (auto data : {KonsoleAdapterData{".local/share/konsole", "/abs"}, KonsoleAdapterData{"/abs/konsole", ".config"}}) {
    auto relative = make_konsole_adapter(data);
    EXPECT_FALSE(relative->adapter_generate(base()));
    EXPECT_FALSE(relative->adapter_read_current());
  }
}

}  // namespace
}  // namespace zarnwick::adapters::konsole
