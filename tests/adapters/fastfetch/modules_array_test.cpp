#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fetch_items.hpp"
#include "adapters/fastfetch/box_wrap.hpp"
#include "adapters/fastfetch/frames_read.hpp"
#include "adapters/fastfetch/generate_modules.hpp"
#include "adapters/fastfetch/generate_rows.hpp"
#include "adapters/fastfetch/keytext.hpp"
#include "lib/unicode.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::adapters::fastfetch {
namespace {

using test_items::crlf;
using test_items::item;

using design::model::MergePolicy;
using design::model::NativeColor;
using design::model::PaletteRole;
using design::sysinfo::BarMode;
using design::sysinfo::FetchItem;
using design::sysinfo::FetchLayout;
using design::sysinfo::GroupBoxStyle;
using Kind = GenerationNote::Kind;

// Starts from the replace policy, so that an existing array is rewritten. The tweak runs last and
// can override whatever was set before it, the policy included.
FetchLayout layout_of(std::vector<FetchItem> items, std::function<void(FetchLayout&)> tweak = {}) {
  FetchLayout layout;
  layout.items = std::move(items);
  layout.modules_policy = MergePolicy::Replace;
  if (tweak) tweak(layout);
  return layout;
}

struct Pass {
  std::string text;
  std::vector<GenerationNote> notes;
};

// Applies the layout to the text once. It uses EXPECT and not ASSERT because ASSERT needs a
// function that returns void, so a text that can't be parsed is reported and gives back an empty
// Pass.
Pass run(std::string_view text, const FetchLayout& layout) {
  auto doc = parse_fetch_config_root(text);
  EXPECT_TRUE(doc.has_value()) << text;
  if (!doc) return {};
  Pass out;
  // The writer edits the parsed document in place and adds to the notes it is given. Printing that
  // same document is what keeps comments and spacing outside the edited entries.
  auto written = write_modules_array(*doc->root(), layout, out.notes);
  EXPECT_TRUE(written.has_value()) << written.error().text();
  out.text = doc->print();
  return out;
}

TEST(ModulesArray, ANewArrayHoldsTheEnabledItemsInOrder) {
  const auto layout = layout_of({item("os"), item("host", [](FetchItem& i) { i.enabled = false; }), item("cpu"),
                                 item("break"), item("memory", [](FetchItem& i) { i.bar = BarMode::Bar; })});
  // The new member needs a comma after null, and it has to land before the comment, or it would
  // become part of it. The disabled host leaves no trace in the array.
  const Pass r = run("{\n  \"logo\": null // mine\n}\n", layout);
  EXPECT_EQ(r.text,
            "{\n  \"logo\": null, // mine\n  \"modules\": [\n    \"os\",\n    \"cpu\",\n    \"break\",\n    {\n"
            "      \"type\": \"memory\",\n      \"percent\": {\n        \"type\": 6\n      }\n    }\n  ]\n}\n");
  EXPECT_TRUE(r.notes.empty());
  // The preserve policy writes a missing array too.
  auto preserve = layout;
  preserve.modules_policy = MergePolicy::Preserve;
  EXPECT_EQ(run("{\n  \"logo\": null // mine\n}\n", preserve).text, r.text);
}

TEST(ModulesArray, ArraysLeftAlone) {
  // The frame style is set so that any writing would show as extra rows. Both inputs have to come
  // back byte for byte, with a note that tells why nothing was done.
  const auto layout = layout_of({item("os")}, [](FetchLayout& l) { l.group_box = GroupBoxStyle::Square; });
  const std::string odd = "{\"modules\": \"x\" /* c */}";
  Pass r = run(odd, layout);
  EXPECT_EQ(r.text, odd);
  EXPECT_EQ(r.notes, (std::vector<GenerationNote>{{Kind::key_skipped, "modules"}}));

  // With an array present, the preserve policy keeps the whole text, even the comma after the last
  // entry, and reports modules_kept.
  auto preserve = layout;
  preserve.modules_policy = MergePolicy::Preserve;
  const std::string mine = "{\"modules\": [\"cpu\", // c\n \"weather\",]}";
  r = run(mine, preserve);
  EXPECT_EQ(r.text, mine);
  EXPECT_EQ(r.notes, (std::vector<GenerationNote>{{Kind::modules_kept, std::nullopt}}));
}

TEST(ModulesArray, AlignmentWidth) {
  const std::string native = "{\"modules\": [{\"type\": \"custom\", \"format\": \"hi\"}]}";
  // The fingerprint is computed from the very entry the kept item stands for, so the item finds it
  // again and the entry is written back unchanged.
  const std::string hi = fetch_fingerprint(*jsonc::parse(native)->root()->get("modules"), 0);
  const auto aligned = [&](std::uint8_t gap) {
    return layout_of({item("os", [](FetchItem& i) { i.label = "OS"; }),
                      item("kernel", [](FetchItem& i) { i.label = "Kernel"; }),
                      item("separator"),
                      item("custom", [&](FetchItem& i) {
                        // A kept entry is neither given this label nor measured by it. If it
                        // counted, its 22 characters would widen all the other keys.
                        i.keep_native = true;
                        i.fingerprint = hi;
                        i.label = "A very long native key";
                      })},
                     [&](FetchLayout& l) {
                       l.align_values = true;
                       l.align_gap = gap;
                     });
  };
  // The widest label that counts is "Kernel" with 6, plus a gap of 2 makes 8, so "OS" gets six
  // spaces. The separator takes no key and stays a plain string.
  Pass r = run(native, aligned(2));
  EXPECT_EQ(r.text,
            "{\"modules\": [{\"type\": \"os\", \"key\": \"OS      \"}, {\"type\": \"kernel\", \"key\": \"Kernel  \"}, "
            "\"separator\", {\"type\": \"custom\", \"format\": \"hi\"}]}");
  // A gap of 12 has the effect of 8: "Kernel" ends up 6 + 8 = 14 columns wide, and "OS" is padded
  // to the same 14.
  r = run(native, aligned(12));
  EXPECT_NE(r.text.find("\"Kernel        \""), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("\"OS            \""), std::string::npos) << r.text;
}

TEST(ModulesArray, ReuseWithCommentsCustomEntriesAndForeignMembers) {
  {
    SCOPED_TRACE("cpu, weather and a custom entry");
    const std::string before =
        "{\n  \"modules\": [\n    \"cpu\", // my cpu\n    \"weather\",\n    {\"type\": \"custom\", \"format\": "
        "\"hi\"}\n  ]\n}\n";
    // cpu is reused with its comment, memory takes the place of weather, which the design doesn't
    // have, and the custom entry stays although no item asks for it, since it belongs to the user.
    const Pass r = run(before, layout_of({item("cpu"), item("memory")}));
    EXPECT_EQ(r.text,
              "{\n  \"modules\": [\n    \"cpu\", // my cpu\n    \"memory\",\n    {\"type\": \"custom\", \"format\": "
              "\"hi\"}\n  ]\n}\n");
    EXPECT_TRUE(r.notes.empty());
    EXPECT_EQ(run(r.text, layout_of({item("cpu"), item("memory")})).text, r.text);
  }
  {
    SCOPED_TRACE("a foreign member keeps the entry from fitting");
    // "format" is not a member the design writes for cpu. Keeping it would show something other
    // than what was designed, so the entry is replaced by a new one.
    const Pass r = run("{\"modules\": [{\"type\": \"cpu\", \"format\": \"{1}\"}]}", layout_of({item("cpu")}));
    EXPECT_EQ(r.text, "{\"modules\": [\"cpu\"]}");
  }
  {
    SCOPED_TRACE("members the design owns are edited in place, others kept");
    const std::string before =
        "{\"modules\": [\n  {\"type\": \"CPU\", // mine\n   \"key\": \"old\", \"temp\": true, \"percent\": 5},\n"
        "  {\"type\": \"memory\", \"percent\": {\"type\": 6 /* bar */}},\n  \"localip\"\n]}";
    const auto layout = layout_of({item("cpu", [](FetchItem& i) { i.key_color = NativeColor{"red"}; }),
                                   item("memory", [](FetchItem& i) { i.bar = BarMode::Bar; }), item("localip")},
                                  [](FetchLayout& l) { l.show_all_ips = true; });
    // In the cpu entry, key, temp and percent go because the layout no longer asks for them, and
    // keyColor is added, while the spelling "CPU" and the comment stay. The percent of memory
    // already has the wanted value and is not touched, so the comment inside it survives. The
    // plain "localip" has to grow into an object to hold its flag.
    const Pass r = run(before, layout);
    EXPECT_EQ(r.text,
              "{\"modules\": [\n  {\"type\": \"CPU\", // mine\n   \"keyColor\": \"red\"},\n"
              "  {\"type\": \"memory\", \"percent\": {\"type\": 6 /* bar */}},\n"
              "  {\n    \"type\": \"localip\",\n    \"showAllIps\": true\n  }\n]}");
    EXPECT_EQ(run(r.text, layout).text, r.text);
  }
  {
    SCOPED_TRACE("special kinds are matched by their shape");
    const std::string before =
        "{\"modules\": [{\"type\": \"disk\", \"folders\": \"/data\"}, {\"type\": \"gpu\", \"format\": \"{driver}\", "
        "\"key\": \"Treiber\"}, {\"type\": \"disk\", \"folders\": \"/\", \"format\": \"{create-time} x\"}]}";
    // All three entries are found although their order differs: "/" with a creation time format is
    // osage, gpu with {driver} is gpudriver, and a folder alone is a disk folder. They are then
    // put in the order of the layout. The user's own time format stays, because any format of that
    // shape still fits osage.
    const Pass r = run(before, layout_of({item("osage"), item("gpudriver", [](FetchItem& i) { i.label = "Treiber"; }),
                                         item("disk:/data", [](FetchItem& i) { i.label = "Daten"; })}));
    EXPECT_EQ(r.text,
              "{\"modules\": [{\"type\": \"disk\", \"folders\": \"/\", \"format\": \"{create-time} x\", \"key\": "
              "\"OS Age\"}, {\"type\": \"gpu\", \"format\": \"{driver}\", \"key\": \"Treiber\"}, {\"type\": \"disk\", "
              "\"folders\": \"/data\", \"key\": \"Daten\"}]}");
  }
}

TEST(ModulesArray, KeptNativeEntries) {
  const std::string before =
      "{\"modules\": [\"os\", {\"type\": \"custom\", \"format\": \"a\"}, {\"type\": \"command\", \"text\": \"x\"}]}";
  auto doc = jsonc::parse(before);
  const std::string fp_a = fetch_fingerprint(*doc->root()->get("modules"), 1);
  const std::string fp_cmd = fetch_fingerprint(*doc->root()->get("modules"), 2);
  // Three ways to name an entry: by origin and fingerprint, by fingerprint alone, and by a
  // fingerprint that matches nothing. The last one writes no entry and leaves a note with its
  // module name, without disturbing the others.
  const auto layout = layout_of({item("command", [&](FetchItem& i) {
                                   i.keep_native = true;
                                   i.origin = 2;
                                   i.fingerprint = fp_cmd;
                                 }),
                                 item("os"),
                                 item("custom", [&](FetchItem& i) {
                                   i.keep_native = true;
                                   i.fingerprint = fp_a;
                                 }),
                                 item("custom", [](FetchItem& i) {
                                   i.keep_native = true;
                                   i.fingerprint = "0123456789abcdef";
                                 })});
  const Pass r = run(before, layout);
  EXPECT_EQ(r.text,
            "{\"modules\": [{\"type\": \"command\", \"text\": \"x\"}, \"os\", {\"type\": \"custom\", \"format\": "
            "\"a\"}]}");
  EXPECT_EQ(r.notes, (std::vector<GenerationNote>{{Kind::native_entry_missing, "custom"}}));
}

// A kept-native custom item whose entry the user removed never takes a frame row of an
// earlier run: the rows are regenerated and the item is reported missing.
TEST(ModulesArray, GeneratedRowsNeverStandForItems) {
  for (bool with_fingerprint : {false, true}) {
    SCOPED_TRACE(with_fingerprint);
    // Run with and without a fingerprint, because frame rows are themselves entries of type
    // custom. An item that looked only at the type could take one of them for its own.
    auto native = item("custom", [&](FetchItem& i) {
      i.keep_native = true;
      if (with_fingerprint) i.fingerprint = "0123456789abcdef";
    });
    const auto layout = layout_of({item("cpu"), native, item("break"), item("os")}, [](FetchLayout& l) {
      l.group_box = GroupBoxStyle::Connected;
      l.group_titles = {"A"};
    });
    // What an earlier run wrote while the user's row was there, with that row taken out.
    Pass first = run("{\"modules\": [\"cpu\", {\"type\": \"custom\", \"format\": \"mine\"}, \"break\", \"os\"]}",
                    layout_of({item("cpu"), item("break"), item("os")}, [](FetchLayout& l) {
                      l.group_box = GroupBoxStyle::Connected;
                      l.group_titles = {"A"};
                    }));
    // Cuts the user's row out of the first result together with the comma and space after it, so
    // the array stays valid. The assertion below stops the test if the pattern no longer matches
    // the printed form.
    const std::string gone = std::regex_replace(first.text, std::regex(R"(\{"type": "custom", "format": "mine"\},? ?)"),
                                                "");
    ASSERT_EQ(gone.find("mine"), std::string::npos);
    const Pass again = run(gone, layout);
    EXPECT_EQ(again.notes, (std::vector<GenerationNote>{{Kind::native_entry_missing, "custom"}}));
    auto parsed = jsonc::parse_value(again.text);
    const auto& modules = (**parsed)["modules"];
    // The box of cpu needs a top and a bottom, the break becomes a connector, and the box of os
    // needs a top and a bottom again. With the two items that makes seven, so the old rows were
    // neither doubled nor kept for the item.
    ASSERT_EQ(modules.size(), 7u) << again.text;  // top, cpu, bottom, connector, top, os, bottom
    EXPECT_EQ(run(again.text, layout).text, again.text);
  }
}

// A second apply pairs each entry with the item it was written for: the top row of a frame does
// not shift the positions, and an item reported missing does not move the user's rows.
TEST(ModulesArray, SecondRunsKeepTheirPairs) {
  const auto framed = layout_of({item("cpu"), item("cpu")}, [](FetchLayout& l) { l.group_box = GroupBoxStyle::Square; });
  // The two entries are equal, and only the comments tell them apart. Once the top row is drawn,
  // the first cpu stands at index 1, so pairing by bare position would hand it to the second item.
  const Pass first = run("{\"modules\": [\n  \"cpu\", // first\n  \"cpu\" // second\n]}", framed);
  EXPECT_LT(first.text.find("// first"), first.text.find("// second")) << first.text;
  EXPECT_EQ(run(first.text, framed).text, first.text);

  const auto missing = layout_of({item("battery", [](FetchItem& i) {
                                    i.keep_native = true;
                                    i.fingerprint = "0123456789abcdef";
                                  }),
                                  item("os"), item("cpu")});
  Pass r = run("{\"modules\": [\"os\", \"cpu\", {\"type\": \"custom\", \"format\": \"mine\"}]}", missing);
  const std::string expected = "{\"modules\": [\"os\", \"cpu\", {\"type\": \"custom\", \"format\": \"mine\"}]}";
  // The item stays in the layout, so the note has to come back at each run, while the text must
  // not drift even after several.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(r.notes, (std::vector<GenerationNote>{{Kind::native_entry_missing, "battery"}}));
    r = run(r.text, missing);
  }
  // A user's row after a break stays after it when a connector has taken the break's place.
  const auto connected = layout_of({item("os"), item("break"), item("cpu")},
                                   [](FetchLayout& l) { l.group_box = GroupBoxStyle::Connected; });
  const Pass joined = run("{\"modules\": [\"os\", \"break\", {\"type\": \"custom\", \"format\": \"mine\"}, \"cpu\"]}",
                          connected);
  // The connector is the first │ in the text, and it has to stand before the user's row, just as
  // the break did.
  EXPECT_LT(joined.text.find("│"), joined.text.find("mine")) << joined.text;
  EXPECT_EQ(run(joined.text, connected).text, joined.text);

  // A hidden kept row is taken out once; without a fingerprint it takes none of the others.
  const std::string rows = "{\"modules\": [{\"type\": \"custom\", \"format\": \"a\"}, {\"type\": \"custom\", "
                           "\"format\": \"b\"}]}";
  auto doc = jsonc::parse(rows);
  const auto hidden = [&](std::optional<std::string> fingerprint) {
    return layout_of({item("custom", [&](FetchItem& i) {
      i.keep_native = true;
      i.enabled = false;
      i.fingerprint = fingerprint;
    })});
  };
  const auto with_fp = hidden(fetch_fingerprint(*doc->root()->get("modules"), 0));
  // The fingerprint names the row with format "a", and since the item is disabled the row is
  // removed. At the next run no row matches the fingerprint any more, so "b" must not be taken in
  // its place.
  r = run(rows, with_fp);
  EXPECT_EQ(r.text, "{\"modules\": [{\"type\": \"custom\", \"format\": \"b\"}]}");
  EXPECT_EQ(run(r.text, with_fp).text, r.text);
  EXPECT_EQ(run(rows, hidden(std::nullopt)).text, rows);

  // Tree marks count only the lines that are written.
  auto tree = missing;
  // The battery item writes nothing, so os counts as the first of two lines and cpu as the last.
  // Had the missing line been counted, os would stand second and get a mark of its own.
  tree.tree_prefixes = true;
  EXPECT_EQ(run("{\"modules\": [\"os\", \"cpu\"]}", tree).text,
            "{\"modules\": [\"os\", {\"type\": \"cpu\", \"key\": \"└CPU\"}]}");
}

// Kept items that name an entry another of them, or a custom row of the user's, also stands
// for: whichever of them takes it, the second run finds the same pairs, draws the tree marks and
// joins for the rows that were written, and changes nothing.
TEST(ModulesArray, EntriesNamedTwiceSettleAtTheFirstRun) {
  struct Case {
    const char* name;
    std::string text;
    // A function and not a list, because the fingerprints can be computed only once the text of
    // the case has been parsed.
    std::function<std::vector<FetchItem>(const jsonc::Node&)> items;
    GroupBoxStyle style;
    std::string shows;  // a part of the first run's text
  };
  // Makes a kept item that points at entry j whatever type that entry has. The module name and the
  // entry are meant to disagree in several of the cases.
  const auto kept = [](const char* module, const jsonc::Node& array, std::size_t j) {
    return item(module, [&](FetchItem& i) {
      i.keep_native = true;
      i.fingerprint = fetch_fingerprint(array, j);
    });
  };
  // The mark in "└CPU" shows that cpu closes a group that began on an earlier line, as a group of
  // one would have no mark. In the second case this means that the entry of type break does not
  // part the items. In the third the shared entry has to survive with its "{1}".
  const std::vector<Case> cases = {
      {"a kept item of another module names the user's custom row",
       "{\"modules\": [\"kernel\", \"uptime\", \"shell\", {\"type\": \"custom\", \"format\": \"mine\"}]}",
       [&](const jsonc::Node& a) { return std::vector<FetchItem>{item("os"), kept("weather", a, 3), item("cpu")}; },
       GroupBoxStyle::None, "└CPU"},
      {"a kept item names a break of the user's",
       "{\"modules\": [\"os\", {\"type\": \"break\", \"key\": \"k\"}, \"cpu\"]}",
       [&](const jsonc::Node& a) { return std::vector<FetchItem>{item("os"), kept("disk", a, 1), item("cpu")}; },
       GroupBoxStyle::Connected, "└CPU"},
      {"three kept items name one entry",
       "{\"modules\": [\"break\", {\"type\": \"battery\", \"key\": \"k\"}, {\"type\": \"cpu\", \"format\": \"{1}\"}]}",
       [&](const jsonc::Node& a) {
         return std::vector<FetchItem>{kept("cpu", a, 2), item("disk:/home"), kept("battery", a, 2), kept("disk", a, 2)};
       },
       GroupBoxStyle::Heavy, "{1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = jsonc::parse(c.text);
    ASSERT_TRUE(doc);
    const auto layout = layout_of(c.items(*doc->root()->get("modules")), [&](FetchLayout& l) {
      l.group_box = c.style;
      l.tree_prefixes = true;
    });
    // The first run settles which item owns the contested entry. The second starts from an array
    // in another order, so equal text means that the choice doesn't depend on the positions in the
    // original file.
    const Pass first = run(c.text, layout);
    EXPECT_NE(first.text.find(c.shows), std::string::npos) << first.text;
    EXPECT_EQ(run(first.text, layout).text, first.text);
  }
}

// fastfetch takes a break in any case: the group rows drawn after the user's "Break" are found
// again, so later runs neither add them again nor keep the old ones as the user's.
TEST(ModulesArray, ABreakInCapitalsPartsGroupsAtEveryRun) {
  const auto titled = [](GroupBoxStyle style) {
    return layout_of({item("os"), item("break"), item("cpu")}, [&](FetchLayout& l) {
      l.group_box = style;
      l.group_titles = {"Software", "Hardware"};
    });
  };
  // Both forms a user may write: a plain string and an object with a type.
  for (const std::string& spelled : {std::string("\"Break\""), std::string("{\"type\": \"BREAK\"}")})
    for (GroupBoxStyle style : {GroupBoxStyle::None, GroupBoxStyle::Rounded, GroupBoxStyle::Connected}) {
      SCOPED_TRACE(spelled + " in style " + std::to_string(static_cast<int>(style)));
      const auto layout = titled(style);
      const Pass first = run("{\"modules\": [\n  \"os\",\n  " + spelled + ",\n  \"cpu\"\n]}", layout);
      // The title of the second group is drawn only if the break was recognised, and this holds
      // for the style without a frame too.
      EXPECT_NE(first.text.find("Hardware"), std::string::npos) << first.text;
      Pass next = first;
      // Several runs, each fed with the last result and compared with the first one. A row that
      // was not recognised would be added again each time and show up as a difference.
      for (int i = 0; i < 3; ++i) {
        next = run(next.text, layout);
        EXPECT_EQ(next.text, first.text);
      }
    }
}

// A kept item and a design item of one type never trade entries between runs: the entry a kept
// item was read from is its own wherever it stands, and one without a fingerprint takes only
// what the design's items leave.
TEST(ModulesArray, KeptAndDesignItemsOfOneType) {
  const auto layout = layout_of({item("cpu", [](FetchItem& i) {
                                   i.keep_native = true;
                                   i.origin = 0;
                                 }),
                                 item("cpu", [](FetchItem& i) { i.label = "Prozessor"; })});
  // Origin 0 points at "os" at first, which is no cpu. After the run it points at the entry
  // written for the design's item, and the kept item still must not claim that one, so the note is
  // the same both times.
  Pass r = run("{\"modules\": [\"os\"]}", layout);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.text, "{\"modules\": [{\"type\": \"cpu\", \"key\": \"Prozessor\"}]}");
    EXPECT_EQ(r.notes, (std::vector<GenerationNote>{{Kind::native_entry_missing, "cpu"}}));
    r = run(r.text, layout);
  }
  // Here the design's item can't use the existing cpu entry because of its foreign format, so the
  // kept item gets it. The comment stays at the end of the array and is not carried along with the
  // entry.
  r = run("{\"modules\": [\"os\", {\"type\": \"cpu\", \"format\": \"{1}\"} /* mine */]}", layout);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.text, "{\"modules\": [{\"type\": \"cpu\", \"format\": \"{1}\"}, {\"type\": \"cpu\", "
                      "\"key\": \"Prozessor\"} /* mine */]}");
    EXPECT_TRUE(r.notes.empty());
    r = run(r.text, layout);
  }
  const std::string plain = "{\"modules\": [\"os\", \"cpu\"]}";
  const auto own = layout_of({item("cpu", [&](FetchItem& i) {
                                i.keep_native = true;
                                i.fingerprint = fetch_fingerprint(*jsonc::parse(plain)->root()->get("modules"), 1);
                              }),
                              item("cpu")});
  r = run(plain, own);
  for (int i = 0; i < 2; ++i) {
    // After the first run both entries are the plain string "cpu" and match the same fingerprint.
    // Each item must still find one, or the second run would report the kept item as missing.
    EXPECT_EQ(r.text, "{\"modules\": [\"cpu\", \"cpu\"]}");
    EXPECT_TRUE(r.notes.empty());
    r = run(r.text, own);
  }
  // Two kept items naming one entry: the first in the layout has it, whatever the other's origin
  // (which points at the design's entry after one run).
  const std::string one = "{\"modules\": [\"cpu\"]}";
  const std::string fp_one = fetch_fingerprint(*jsonc::parse(one)->root()->get("modules"), 0);
  // The two kept items spell the module differently, "CPU" and "cpu", so the note tells them
  // apart: it names "cpu", the later one, although its origin is the only one set.
  const auto twice = layout_of({item("cpu", [](FetchItem& i) { i.label = "X"; }),
                                item("CPU", [&](FetchItem& i) {
                                  i.keep_native = true;
                                  i.fingerprint = fp_one;
                                }),
                                item("os"),
                                item("cpu", [&](FetchItem& i) {
                                  i.keep_native = true;
                                  i.fingerprint = fp_one;
                                  i.origin = 0;
                                })});
  r = run(one, twice);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.text, "{\"modules\": [{\"type\": \"cpu\", \"key\": \"X\"}, \"cpu\", \"os\"]}");
    EXPECT_EQ(r.notes, (std::vector<GenerationNote>{{Kind::native_entry_missing, "cpu"}}));
    r = run(r.text, twice);
  }
  // The design's item comes to write an entry alike the kept one: each keeps its own, in place.
  const std::string alike = "{\"modules\": [\n  {\"type\": \"memory\", \"percent\": {\"type\": 1}}, // a\n"
                            "  {\"type\": \"memory\", \"percent\": {\"type\": 0}} // b\n]}";
  const auto both = layout_of({item("memory", [](FetchItem& i) { i.bar = BarMode::Off; }),
                               item("memory", [&](FetchItem& i) {
                                 i.keep_native = true;
                                 i.fingerprint = fetch_fingerprint(*jsonc::parse(alike)->root()->get("modules"), 1);
                               })});
  // The design changes the first entry from percent type 1 to 0, which makes it equal to the kept
  // second one. Only the comments a and b show whether the two have changed places.
  r = run(alike, both);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.text, "{\"modules\": [\n  {\"type\": \"memory\", \"percent\": {\"type\": 0}}, // a\n"
                      "  {\"type\": \"memory\", \"percent\": {\"type\": 0}} // b\n]}");
    EXPECT_TRUE(r.notes.empty());
    r = run(r.text, both);
  }
  // A kept row without a fingerprint stands for none of the user's rows: they all stay in their
  // places, the design's items go around them, and the item is missing.
  const auto rows = layout_of({item("os"), item("cpu"), item("custom", [](FetchItem& i) { i.keep_native = true; })});
  // Only the cpu entry is the design's to move. os takes the place between the two custom rows and
  // cpu follows after the second, while the rows keep their order.
  r = run("{\"modules\": [{\"type\": \"custom\", \"format\": \"a\"}, \"cpu\", {\"type\": \"custom\", "
          "\"format\": \"b\"}]}",
          rows);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.text, "{\"modules\": [{\"type\": \"custom\", \"format\": \"a\"}, \"os\", {\"type\": \"custom\", "
                      "\"format\": \"b\"}, \"cpu\"]}");
    EXPECT_EQ(r.notes, (std::vector<GenerationNote>{{Kind::native_entry_missing, "custom"}}));
    r = run(r.text, rows);
  }
}

// A connector takes the place of the break it replaces with the comments around it, and the
// next run reads it as that break again: nothing wanders, whether the item says "break" or
// "Break" (a module to the writer, a break to fastfetch and the group rows).
TEST(ModulesArray, ConnectorsStandWhereTheirBreaksWere) {
  // One comment stands on the line before the break and one behind it, so it shows whether the
  // connector really took over the place or was merely added nearby.
  const std::string before = "{\"modules\": [\n  \"os\",\n  // between\n  \"break\", // gap\n  \"cpu\"\n]}";
  for (std::string brk : {"break", "Break"})
    for (bool tree : {false, true}) {
      SCOPED_TRACE(brk + (tree ? " tree" : ""));
      const auto layout = layout_of({item("os"), item(brk), item("cpu")}, [&](FetchLayout& l) {
        l.group_box = GroupBoxStyle::Connected;
        l.tree_prefixes = tree;
      });
      const Pass first = run(before, layout);
      // The spaces belong to the search text: a connector is a lone │ far from the left edge, so
      // this finds its row and not some other line character.
      const auto between = first.text.find("// between"), connector = first.text.find("                           │");
      // The ┴ lies in the top row of the second box, where the connector meets it. It marks the
      // first row after the gap.
      const auto gap = first.text.find("// gap"), joined_top = first.text.find("┴");
      ASSERT_NE(gap, std::string::npos) << first.text;
      EXPECT_LT(first.text.find("\"os\""), between) << first.text;
      EXPECT_LT(between, connector) << first.text;
      EXPECT_LT(connector, gap) << first.text;
      // The comma comes between the object and the comment, so the comment still trails the
      // connector and has not slipped to the next entry.
      EXPECT_NE(first.text.find("│\"\n  }, // gap"), std::string::npos) << first.text;
      EXPECT_LT(gap, joined_top) << first.text;
      EXPECT_EQ(first.text.find("\"break\""), std::string::npos) << first.text;
      EXPECT_EQ(run(first.text, layout).text, first.text);
      // Taken apart again by a style without connectors, the break is back with its comments.
      auto square = layout;
      square.group_box = GroupBoxStyle::Square;
      const Pass apart = run(first.text, square);
      // Without tree marks the entry comes back as "break" in lower case even when the item says
      // "Break", and the exact text can be compared for both spellings.
      if (brk == "break" || !tree)  // with a tree mark a "Break" module has a key of its own
        EXPECT_NE(apart.text.find("// between\n  \"break\", // gap"), std::string::npos) << apart.text;
      EXPECT_EQ(run(apart.text, square).text, apart.text);
    }
}

TEST(ModulesArray, EntryChecks) {
  auto doc = jsonc::parse(R"j({"modules": [
      {"type": "GPU", "format": "{driver}"}, {"type": "disk", "folders": "/data"},
      {"type": "disk", "folders": "/data", "format": "x"}, {"type": "disk", "folders": "/", "format": "{create-time:10}"},
      {"type": "disk", "folders": "data"}, "cpu", {"type": "localip", "showAllIps": true},
      {"type": "localip", "showAllIps": 1}, {"type": "cpu", "temp": true, "x": 1}]})j");
  ASSERT_TRUE(doc.has_value());
  const jsonc::Node& a = *doc->root()->get("modules");
  // One value for each element of the array above, in order. Element 2 is no disk folder because
  // of its extra format, element 4 because "data" is not an absolute path, and plain modules have
  // no special kind.
  const std::vector<std::optional<ModuleKind>> kinds = {
      ModuleKind::gpudriver, ModuleKind::disk_folder, std::nullopt, ModuleKind::osage, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt};
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(entry_module_kind(*a.element(i)), kinds[i]) << i;
  EXPECT_EQ(entry_disk_folder(*a.element(1)), "/data");
  EXPECT_TRUE(entry_fits_item(*a.element(1), "disk:/data"));
  EXPECT_FALSE(entry_fits_item(*a.element(1), "disk:/srv"));
  // The match is exact in both directions: an entry with a folder doesn't serve a plain disk item,
  // and an entry showing the driver doesn't serve a plain gpu item, though the types agree.
  EXPECT_FALSE(entry_fits_item(*a.element(1), "disk"));
  EXPECT_TRUE(entry_fits_item(*a.element(0), "gpudriver"));
  EXPECT_FALSE(entry_fits_item(*a.element(0), "gpu"));
  // "temp" is one of the members the design manages, but "x" is not, and a single foreign member
  // is enough to keep the entry from fitting.
  EXPECT_FALSE(entry_fits_item(*a.element(8), "cpu"));
  EXPECT_TRUE(has_foreign_keys(*a.element(8), {}));
  EXPECT_TRUE(show_all_ips_fits(*a.element(5), "cpu"));
  EXPECT_TRUE(show_all_ips_fits(*a.element(6), "localip"));
  // The entry and the item must spell the module alike here, and the flag must be a real true: the
  // number 1 in element 7 is not accepted for it.
  EXPECT_FALSE(show_all_ips_fits(*a.element(6), "LocalIP"));
  EXPECT_FALSE(show_all_ips_fits(*a.element(7), "localip"));
  // The fingerprint ignores white space but not comments.
  auto spaced = jsonc::parse("[ {\"type\" :\n\t\"cpu\"}, {\"type\": \"cpu\" /* c */}, {\"type\":\"cpu\"} ]");
  EXPECT_EQ(fetch_fingerprint(*spaced->root(), 0), fetch_fingerprint(*spaced->root(), 2));
  EXPECT_NE(fetch_fingerprint(*spaced->root(), 1), fetch_fingerprint(*spaced->root(), 2));
  EXPECT_EQ(fetch_fingerprint(*spaced->root(), 2).size(), 16u);

  // The first imported entry that carries the flag decides.
  auto flags = jsonc::parse(R"j({"modules": ["os", {"type": "cpu", "temp": false}, {"type": "gpu", "temp": true}]})j");
  const jsonc::Node& root = *flags->root();
  // Makes an item that was read from the entry at index origin. In the array above, index 1 holds
  // a false flag and index 2 a true one.
  auto from = [](std::string module, std::uint32_t origin, bool native = false) {
    return item(std::move(module), [&](FetchItem& i) {
      i.origin = origin;
      i.keep_native = native;
    });
  };
  // The false flag of cpu does not settle the answer, and the true one of gpu is still found. Kept
  // native items are passed over, because their entries stay as they are and say nothing about the
  // layout's switch. A modules value that is no array gives false.
  EXPECT_TRUE(first_entry_with_flag(root, {from("cpu", 1), from("gpu", 2)}, "temp"));
  EXPECT_FALSE(first_entry_with_flag(root, {from("cpu", 1)}, "temp"));
  EXPECT_FALSE(first_entry_with_flag(root, {from("gpu", 2, true)}, "temp"));
  EXPECT_TRUE(first_entry_with_flag(root, {from("gpu", 2, true), from("gpu", 2)}, "temp"));
  EXPECT_FALSE(first_entry_with_flag(*jsonc::parse("{\"modules\": 1}")->root(), {from("gpu", 2)}, "temp"));
}

TEST(ModulesArray, AnUnresolvedRoleFails) {
  auto doc = parse_fetch_config_root("{}");
  std::vector<GenerationNote> notes;
  // The error of a single item ends the whole write and reaches the caller with the same text as
  // from build_module_row, although the item before it was fine.
  auto r = write_modules_array(*doc->root(),
                               layout_of({item("os"), item("cpu", [](FetchItem& i) { i.key_color = PaletteRole::Accent; })}),
                               notes);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "palette roles must be resolved to colors before generating");
}

// ---- a corpus of hand-written files --------------------------------------------------------

struct CorpusFile {
  std::string name;
  std::string text;
  std::vector<std::string> kept;  // texts that must survive every run
};

std::vector<CorpusFile> corpus() {
  // Comments stand in each awkward place: above an entry, behind it, before it on the same line
  // and inside an object. Commas follow the last entry and the last member, and the kernel entry
  // has a key that the layouts replace.
  const std::string plain =
      "// fastfetch, the way I like it\n"
      "{\n"
      "  \"$schema\": \"https://example.invalid/schema.json\",\n"
      "  \"modules\": [\n"
      "    // the machine\n"
      "    \"cpu\", // processor\n"
      "    /* graphics */ \"gpu\",\n"
      "    {\n"
      "      \"type\": \"custom\", // my own line\n"
      "      \"format\": \"hello {#red}world{#}\"\n"
      "    },\n"
      "    \"memory\",\n"
      "    \"break\",\n"
      "    \"os\",\n"
      "    {\"type\": \"kernel\", \"key\": \"Old\"}, // kernel\n"
      "  ],\n"
      "}\n";
  // Rows with the outline of frames, titles and a connector, mixed with real modules. They test
  // that a row is not taken for the writer's own by its line characters alone.
  const std::string framed =
      "{\n"
      "  \"modules\": [\n"
      "    {\"type\": \"custom\", \"format\": \"{#blue}┌─ Old ──────────────────────────────────────────────┐{#}\"},\n"
      "    \"cpu\",\n"
      "    {\"type\": \"custom\", \"format\": \"{#blue}└──────────────────────────┬─────────────────────────┘{#}\"},\n"
      "    {\"type\": \"custom\", \"format\": \"{#blue}                           │{#}\"},\n"
      "    {\"type\": \"custom\", \"format\": \"┌──────────────────────────┴─────────────────────────┐\"},\n"
      "    {\"type\": \"custom\", \"format\": \"── Net ──{#}{#}\"},\n"
      "    \"os\", // the system\n"
      "    {\"type\": \"custom\", \"format\": \"not a frame\"},\n"
      "    {\"type\": \"custom\", \"format\": \"└────────────────────────────────────────┘\"},\n"
      "  ]\n"
      "}\n";
  const std::string native_gone =
      "{\n\t\"modules\": [\n\t\t\"cpu\",\n\t\t\"break\",\n\t\t\"os\"\n\t]\n}\n";
  const std::string one_line = "{\"display\": {\"separator\": \" \"}, \"modules\": [\"os\", /* x */ \"cpu\"]}";
  // The kept texts include line ends and tabs where these matter: the CRLF file must keep its \r\n
  // after the comments, and the tabbed file its indent.
  return {
      {"comments and trailing commas", plain, {"// fastfetch, the way I like it", "// the machine", "// processor",
                                               "/* graphics */", "\"type\": \"custom\", // my own line", "// kernel"}},
      {"the same with CRLF", crlf(plain), {"// processor\r\n", "\"type\": \"custom\", // my own line\r\n"}},
      // No drawing gives these rows back: they are the user's, whatever their shape.
      {"rows in frame shapes that no run drew", framed,
       {"// the system", "{\"type\": \"custom\", \"format\": \"not a frame\"}",
        "{\"type\": \"custom\", \"format\": \"└────────────────────────────────────────┘\"}",
        "{\"type\": \"custom\", \"format\": \"── Net ──{#}{#}\"}"}},
      {"a removed native entry, tabs", native_gone, {"{\n\t\"modules\": [\n\t\t"}},
      {"one line", one_line, {"/* x */"}},
      {"empty", "{}", {}},
  };
}

std::vector<FetchLayout> corpus_layouts() {
  const std::vector<FetchItem> items = {
      item("cpu"),
      item("gpu", [](FetchItem& i) { i.key_color = NativeColor{"blue"}; }),
      item("memory", [](FetchItem& i) { i.bar = BarMode::BarAndNumber; }),
      item("break"),
      item("os"),
      item("kernel", [](FetchItem& i) { i.label = "Kern"; }),
      item("custom", [](FetchItem& i) {
        i.keep_native = true;
        i.fingerprint = "00000000deadbeef";  // its entry is gone from every file
      }),
  };
  std::vector<FetchLayout> out;
  // Six styles, each with and without tree marks, give twelve layouts. With the six files that is
  // 72 pairs of runs.
  for (auto style : {GroupBoxStyle::None, GroupBoxStyle::Square, GroupBoxStyle::Connected, GroupBoxStyle::TopBottom,
                     GroupBoxStyle::CornersDouble, GroupBoxStyle::LeftRounded})
    for (bool tree : {false, true})
      out.push_back(layout_of(items, [&](FetchLayout& l) {
        l.group_box = style;
        l.tree_prefixes = tree;
        // Tied to the tree marks, so both switches are covered in both states without doubling the
        // number of layouts.
        l.align_values = tree;
        l.group_titles = {"Hardware", "Net"};
        l.group_colors = {"", "#ff0000"};
      }));
  return out;
}

// The group rows of our own; rows of the user's in the same shapes are not counted.
std::size_t generated_rows(std::string_view text) {
  auto doc = jsonc::parse(text);
  // The array must exist. That holds for the texts passed in, because a run writes the array when
  // the file has none, as it does for "{}".
  const auto ours = our_group_rows(*doc->root()->get("modules"));
  return static_cast<std::size_t>(std::count(ours.begin(), ours.end(), true));
}

TEST(ModulesArray, CorpusRunsAreStable) {
  for (const auto& file : corpus()) {
    for (const auto& layout : corpus_layouts()) {
      SCOPED_TRACE(file.name + " / " + std::string(frame_style_name(layout.group_box)) +
                   (layout.tree_prefixes ? " tree" : ""));
      const Pass first = run(file.text, layout);
      const Pass second = run(first.text, layout);
      EXPECT_EQ(second.text, first.text);
      EXPECT_EQ(second.notes, first.notes);
      EXPECT_EQ(first.notes, (std::vector<GenerationNote>{{Kind::native_entry_missing, "custom"}}));
      // An empty file shows how many rows the layout draws by itself. More in the first result
      // would mean doubled rows or a user's row taken for a drawn one, and fewer would mean drawn
      // rows that are no longer recognised.
      EXPECT_EQ(generated_rows(first.text), generated_rows(run("{}", layout).text)) << first.text;
      for (const auto& kept : file.kept) EXPECT_NE(first.text.find(kept), std::string::npos) << kept << "\n" << first.text;
      // Whatever lies outside the modules array keeps its bytes.
      if (const auto at = file.text.find("\"modules\""); at != std::string::npos)
        EXPECT_TRUE(first.text.starts_with(file.text.substr(0, at)));
      EXPECT_TRUE(jsonc::parse_value(first.text).has_value());
    }
  }
}

// What a run draws is found again as its own at the next run, whatever the titles: one longer
// than a design holds, one wider than the fill, emoji, spaces and line characters inside.
// Otherwise every run adds a box.
TEST(ModulesArray, OwnGroupRowsAreFoundAgainWhateverTheTitle) {
  // wide has 32 characters but fills 64 columns, since 漢 is two columns wide, while thin with "Wi"
  // has 32 characters in 32 columns. Together they separate a limit on characters from one on
  // columns.
  std::string wide, thin;
  for (int i = 0; i < 32; ++i) wide += "漢";
  for (int i = 0; i < 30; ++i) thin += "W";
  const std::vector<std::vector<std::string>> titles = {
      {"HardwareUebersichtNetzwerkSystem1", ""}, {wide, "Ü"}, {"🖥️ Rechner", " Net "}, {thin + "Wi", wide},
      {"A  B", "Net ─ Wi-Fi ═"}};
  std::string user_rows;
  // Eight identical rows shaped like a connector but owned by the user. Recognition by shape alone
  // would count or remove them, which the comparison with the empty file brings to light.
  for (int i = 0; i < 8; ++i) user_rows += R"({"type": "custom", "format": "{#blue}                           │{#}"}, )";
  const std::vector<std::string> files = {
      "{}",
      R"({"modules": ["os", {"type": "custom", "format": "mine"}, )" + user_rows +
          R"("break", "cpu", {"type": "custom", "format": "┌────────────────────────────────────────┐"}]})"};
  for (std::size_t s = 0; s < design::sysinfo::kGroupBoxStyleCount; ++s)
    for (const auto& t : titles)
      for (std::size_t f = 0; f < files.size(); ++f) {
        // Two breaks make three groups, but only two titles and two colours are given, so the last
        // group also tests what happens past the end of both lists.
        const auto layout = layout_of({item("os"), item("break"), item("cpu", [](FetchItem& i) {
                                         i.key_color = NativeColor{"red"};
                                       }), item("break"), item("memory")},
                                      [&](FetchLayout& l) {
                                        l.group_box = static_cast<GroupBoxStyle>(s);
                                        l.group_titles = t;
                                        l.group_colors = {"", "#ff0000"};
                                      });
        SCOPED_TRACE(fmt::format("{} / {} / file {}", frame_style_name(layout.group_box), t[0], f));
        const Pass first = run(files[f], layout);
        EXPECT_EQ(run(first.text, layout).text, first.text);
        // As many rows of the run's own as it draws into an empty file: none of the user's
        // rows counts, and none of its own is missed.
        const auto drawn = [&](std::string_view text) {
          auto doc = jsonc::parse(text);
          // The layout is passed in here, so the rows are judged against what this very design
          // would draw.
          const auto ours = layout_group_rows(*doc->root()->get("modules"), layout);
          return std::count(ours.begin(), ours.end(), true);
        };
        EXPECT_EQ(drawn(first.text), drawn(run("{}", layout).text)) << first.text;
      }
}

// ---- end to end: written, printed by the stand-in, redrawn by the wrapper ----------------------

std::string run_stand_in(const std::filesystem::path& config) {
  int status = 0;
  const std::string out = test_items::command_output(
      (test::fakes_bin() / "fastfetch").string() + " --config '" + config.string() + "' --pipe false", status);
  EXPECT_EQ(status, 0);
  return out;
}

TEST(ModulesArray, WrittenFramesCloseAtOneWidth) {
  test::TempHome home;
  // Only the presence of the variable counts, not its value. When it is set, the stored files are
  // rewritten from this run, and the final comparison then reads the new ones.
  const bool update = std::getenv("ZW_UPDATE_GOLDEN") != nullptr;
  const auto goldens = test::source_dir() / "tests/adapters/fastfetch/rows/redrawn";
  for (std::size_t s = 1; s < design::sysinfo::kGroupBoxStyleCount; ++s) {
    const auto style = static_cast<GroupBoxStyle>(s);
    const std::string name(frame_style_name(style));
    SCOPED_TRACE(name);
    // Three groups with one short title, one long title and one empty title, and three ways to
    // give a colour: by name, by code and not at all.
    const auto layout = layout_of(
        {item("cpu", [](FetchItem& i) { i.key_color = NativeColor{"blue"}; }), item("gpu"), item("memory"),
         item("break"), item("os"), item("kernel"), item("packages"), item("break"), item("uptime"),
         item("locale", [](FetchItem& i) { i.label = "Sprache"; })},
        [&](FetchLayout& l) {
          l.group_box = style;
          l.tree_prefixes = true;
          l.group_titles = {"Hardware", "Software and a title that is long", ""};
          l.group_colors = {"red", "38;5;75", ""};
        });
    const Pass written = run("{}", layout);
    // The written text starts with its opening brace. substr(1) drops it, so the logo member can
    // be put in front and the modules follow after the comma.
    const auto config = home.write("fastfetch/" + name + ".jsonc",
                                   "{\"logo\": {\"source\": \"fakeos\"}," + written.text.substr(1));
    const std::string printed = run_stand_in(config);
    // The stored file holds each stage, from the config through the printed lines to both redraws,
    // so a difference shows at which step the output changed.
    std::string all = "=== config\n" + written.text + "=== printed\n" + printed + "\n";
    for (std::size_t width : {120, 60}) {
      const std::string out = redraw_boxes(printed, false, true, width);
      all += fmt::format("=== {} columns\n{}\n", width, out);
      // Every line that closes a box on the right ends at the same column.
      std::set<std::size_t> right_edges;
      // Walks the output from one line end to the next. start moves past each line end, and
      // whatever follows the last one is not looked at.
      std::size_t start = 0;
      for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        const std::string raw = out.substr(start, nl - start);
        // Right of the logo: the info column, whose boxes start in column 31.
        const std::string info = strip_ansi_escapes(raw.substr(walk_to_column(raw, 31).offset));
        const std::string_view trimmed = lib::trim_unicode(info);
        if (trimmed.empty()) continue;
        std::size_t first_end = 0;
        // first_end is set to the end of the first character. If that is also the end of the
        // trimmed line, the line holds a single character, the │ of a connector, which stands in
        // the middle and would otherwise count as a second right edge.
        lib::decode_utf8_at(trimmed, first_end);
        if (first_end == trimmed.size()) continue;  // a connector
        // The list covers the sides and the right-hand corners of the styles, including plain
        // ASCII. A line that ends with none of these, such as an ordinary value, is not measured.
        for (std::string_view edge : {"│", "║", "┃", "┆", "|", "┐", "┘", "╮", "╯", "╗", "╝", "┓", "┛", "+"})
          if (trimmed.ends_with(edge)) {
            // Measured on the whole line, with the logo included and the escapes and trailing
            // spaces removed, so equal numbers mean the same column on the screen.
            right_edges.insert(visible_width(lib::trim_unicode_end(strip_ansi_escapes(raw))));
            break;
          }
      }
      const bool open = style == GroupBoxStyle::LeftRounded || style == GroupBoxStyle::LeftHeavy ||
                        style == GroupBoxStyle::TopBottom;
      // Exactly one column is required, so the check also fails when no closing line was found at
      // all. The three open styles are left out here and are covered by the stored text alone.
      if (!open) EXPECT_EQ(right_edges.size(), 1u) << out;
    }
    const auto golden = goldens / (name + ".txt");
    if (update) {
      std::filesystem::create_directories(goldens);
      // The stream is a temporary and closes at the end of this statement, so the file is complete
      // before it is read back below. Binary mode keeps the line ends as they are.
      std::ofstream(golden, std::ios::binary) << all;
    }
    EXPECT_EQ(all, test::read_file(golden));
  }
}

}  // namespace
}  // namespace zarnwick::adapters::fastfetch
