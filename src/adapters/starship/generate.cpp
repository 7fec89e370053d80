#include "adapters/starship/generate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "adapters/starship/format_text.hpp"
#include "adapters/starship/import.hpp"
#include "lib/unicode.hpp"
#include "platform/toml/toml.hpp"

namespace zarnwick::adapters::starship {
namespace toml = platform::toml;
using design::model::ColorRgb;
using design::model::ColorValue;
using design::model::format_hex;
using design::model::LayoutItem;
using design::model::ModuleVisibility;
using design::model::PromptModuleSpec;
using design::model::PromptSeparator;
using design::model::SegmentShow;
using design::model::StarshipLayout;
using lib::AppError;

namespace {

enum class Joining { Plain, Connected, Pills };

struct SeparatorGlyphs {
  Joining joining;
  std::string_view end;    // transition or end glyph
  std::string_view start;  // pill start glyph
};

SeparatorGlyphs glyphs_of(PromptSeparator s) {
  switch (s) {
    case PromptSeparator::None:
      return {Joining::Plain, "", ""};
    case PromptSeparator::PowerlineArrow:
      return {Joining::Connected, "\ue0b0", ""};
    case PromptSeparator::PowerlineArrowSpaced:
      return {Joining::Pills, "\ue0b0", "\ue0b2"};
    case PromptSeparator::Rounded:
      return {Joining::Pills, "\ue0b4", "\ue0b6"};
    case PromptSeparator::Slant:
      return {Joining::Connected, "\ue0bc", ""};
    case PromptSeparator::SlantSpaced:
      return {Joining::Pills, "\ue0bc", "\ue0ba"};
  }
  return {Joining::Plain, "", ""};
}
constexpr std::string_view kSlantCap = "\ue0ba";

// Palette roles are resolved by the apply engine; one left over falls back to the row default.
std::optional<ColorRgb> rgb_of(const std::optional<ColorValue>& v) {
  if (!v) return std::nullopt;
  if (const auto* rgb = std::get_if<ColorRgb>(&*v)) return *rgb;
  return std::nullopt;
}
ColorRgb resolved_fg(const LayoutItem& item, const PromptModuleSpec& row) {
  return rgb_of(item.fg).value_or(row.default_fg);
}
ColorRgb resolved_bg(const LayoutItem& item, const PromptModuleSpec& row) {
  return rgb_of(item.bg).value_or(row.default_bg);
}

// The style inside "[symbol](style)", when it is a plain one.
std::optional<std::string> style_in_symbol(const std::optional<toml::Value>& v) {
  if (!v || !v->is_string()) return std::nullopt;
  const std::string& t = v->text;
  if (t.size() < 2 || t.front() != '[' || t.back() != ')') return std::nullopt;
  const auto open = t.find("](", 1);
  if (open == std::string::npos || open + 2 > t.size() - 1) return std::nullopt;
  std::string style = t.substr(open + 2, t.size() - 1 - (open + 2));
  if (style.empty() || style.find_first_of("()[]") != std::string::npos) return std::nullopt;
  return style;
}

bool is_private_use(char32_t cp) {
  return (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0x10FFFD);
}

// An icon-only home symbol ("<glyph> ") becomes "<glyph> ~"; anything else stays.
std::optional<std::string> rewritten_home_symbol(const std::string& text) {
  if (text.find('~') != std::string::npos) return std::nullopt;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = lib::decode_utf8_at(text, pos);
    if (!cp || !(lib::is_unicode_white_space(*cp) || is_private_use(*cp))) return std::nullopt;
  }
  const std::string trimmed(lib::trim_unicode(text));
  return trimmed.empty() ? std::string("~") : trimmed + " ~";
}

// A style spelt otherwise but saying the same ("bold fg:#ffffff" for "fg:#ffffff bold") stays
// as the user wrote it.
bool same_style_text(std::string_view present, std::string_view style) {
  const auto a = parse_starship_style(present), b = parse_starship_style(style);
  return a && b && *a == *b;
}
bool same_style(const std::optional<toml::Value>& present, std::string_view style) {
  return present && present->is_string() && same_style_text(present->text, style);
}

bool is_modifier(std::string_view word) {
  for (std::string_view m : {"italic", "underline", "dimmed", "inverted", "blink", "hidden", "strikethrough", "none"})
    if (word == m) return true;
  return false;
}

// What one save changes in a style: each member set is changed (an empty colour removes it).
struct StyleChange {
  std::optional<std::optional<ColorRgb>> fg, bg;
  std::optional<bool> bold;
};

// The user's style text with only the changed parts replaced: their other words (italic, a
// colour name they kept), their order and the side each colour stands on stay.
std::string restyle(std::string_view text, const StyleChange& change) {
  std::vector<std::string> words;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = text.find_first_not_of(" \t", pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.emplace_back(text.substr(start, end - start));
    pos = end;
  }
  enum class Kind { Bold, Fg, Bg, Other };
  const auto kind_of = [](std::string_view w) {
    if (w == "bold") return Kind::Bold;
    if (w.starts_with("bg:")) return Kind::Bg;
    if (w.starts_with("fg:")) return Kind::Fg;
    return is_modifier(w) ? Kind::Other : Kind::Fg;  // a bare colour: a name or "#rrggbb"
  };
  const auto replace = [&](Kind kind, const std::optional<ColorRgb>& colour, std::string_view prefix) {
    std::vector<std::string> out;
    bool placed = false;
    for (const std::string& w : words) {
      if (kind_of(w) != kind) {
        out.push_back(w);
        continue;
      }
      if (placed || !colour) continue;
      const bool bare = kind == Kind::Fg && w.starts_with("#");
      out.push_back((bare ? "" : std::string(prefix)) + format_hex(*colour));
      placed = true;
    }
    if (!placed && colour) out.push_back(std::string(prefix) + format_hex(*colour));
    words = std::move(out);
  };
  if (change.bg) replace(Kind::Bg, *change.bg, "bg:");
  if (change.fg) replace(Kind::Fg, *change.fg, "fg:");
  if (change.bold) {
    const bool has = std::ranges::any_of(words, [&](const std::string& w) { return kind_of(w) == Kind::Bold; });
    if (*change.bold && !has) words.emplace_back("bold");
    if (!*change.bold) std::erase_if(words, [&](const std::string& w) { return kind_of(w) == Kind::Bold; });
  }
  return fmt::format("{}", fmt::join(words, " "));
}

bool plain_joining(PromptSeparator s) { return s == PromptSeparator::None; }

// Writes a layout into the document. With `before` (the layout the current file reads as), an
// item changes only the settings in which it differs from the file's own: a colour edit writes
// that colour into the module's style and leaves its format, symbol and other words alone.
// Without it (or where the module is new to the file, or the joining changes) the whole look of
// each item is written.
class Merger {
 public:
  Merger(toml::Document& doc, const StarshipLayout& layout, const StarshipLayout* before)
      : doc_(doc), layout_(layout), before_(before) {}

  lib::Result<void> run_module_pass() {
    for (const auto& line : layout_.lines)
      for (const auto& item : line)
        if (auto r = merge_item(item); !r) return r;
    return {};
  }

  lib::Result<void> merge_item(const LayoutItem& item) {
    if (!item.enabled) return {};
    const PromptModuleSpec* row = design::model::prompt_catalog_find_module(item.module);
    if (!row || item.keep_native) return {};
    if (item.module == "character") return merge_character(item, *row);
    const LayoutItem* was = before_item(item.module);
    const bool fresh = was == nullptr || plain_joining(before_->separator) != plain_joining(layout_.separator);
    const bool colours = fresh || was->fg != item.fg || was->bg != item.bg || was->bold != item.bold;
    const bool format = fresh || was->symbol != item.symbol || before_->padding != layout_.padding;
    const bool enable = fresh || !was->enabled;
    const bool show = item.show && (fresh || was->show != item.show);
    const bool min_time = item.min_seconds && (fresh || was->min_seconds != item.min_seconds);
    if (!colours && !format && !enable && !show && !min_time) return {};
    auto has_table = table_for(item.module);
    if (!has_table) return std::unexpected(has_table.error());
    if (!*has_table) return {};
    return merge_module(item, *row, fresh ? nullptr : was, format, enable, show, min_time);
  }

 private:
  const LayoutItem* before_item(std::string_view module) const {
    if (!before_) return nullptr;
    for (const auto& line : before_->lines)
      for (const auto& item : line)
        if (item.module == module) return &item;
    return nullptr;
  }

  // The module's table: existing (header or inline), or appended; nothing when the key holds
  // something else.
  lib::Result<bool> table_for(const std::string& id) {
    auto kind = doc_.kind_at({id});
    if (!kind) return doc_.ensure_table({id});
    return *kind == toml::ValueKind::Table;
  }

  lib::Result<void> enable_if_needed(const std::string& id, const PromptModuleSpec& row) {
    if (row.off_by_default || doc_.value_at({id}, "disabled")) return doc_.set_bool({id}, "disabled", false);
    return {};
  }

  // `was`: the item as the file has it, when only what differs from it is written.
  lib::Result<void> merge_module(const LayoutItem& item, const PromptModuleSpec& row, const LayoutItem* was,
                                 bool format, bool enable, bool show, bool min_time) {
    const std::string& id = item.module;
    const toml::KeyPath table{id};
    const bool plain = layout_.separator == PromptSeparator::None;
    StyleChange change;
    const ColorRgb text_colour = (plain && !item.fg && !item.bg) ? row.default_bg : resolved_fg(item, row);
    const std::optional<ColorRgb> background =
        (!plain || item.bg) ? std::optional<ColorRgb>(resolved_bg(item, row)) : std::nullopt;
    if (!was || was->bg != item.bg) change.bg = background;
    if (!was || was->fg != item.fg) change.fg = text_colour;
    if (!was || was->bold != item.bold) change.bold = item.bold;
    // A new look is written whole; an edit goes into the user's own style text.
    std::string whole;
    if (!was) {
      std::vector<std::string> words;
      if (background) words.push_back("bg:" + format_hex(*background));
      words.push_back("fg:" + format_hex(text_colour));
      if (item.bold) words.emplace_back("bold");
      whole = fmt::format("{}", fmt::join(words, " "));
    }
    if (change.fg || change.bg || change.bold)
      for (std::string_view key : row.style_keys()) {
        auto present = doc_.value_at(table, key);
        const std::string next =
            was ? restyle(present && present->is_string() ? present->text : "", change) : whole;
        if (!same_style(present, next))
          if (auto r = doc_.set_string(table, key, next); !r) return r;
      }

    if (format)
      if (auto r = merge_format(item, row, was); !r) return r;
    if (enable)
      if (auto r = enable_if_needed(id, row); !r) return r;

    const ModuleVisibility vis = design::model::prompt_module_visibility_defaults(id);
    if (show && vis.kind == ModuleVisibility::Kind::Toggle) {
      const bool always = *item.show == SegmentShow::Always;
      if (auto r = doc_.set_bool(table, vis.key, always ? vis.value_for_always : !vis.value_for_always); !r) return r;
    }
    if (min_time && vis.kind == ModuleVisibility::Kind::DurationThreshold)
      return doc_.set_integer(table, "min_time", static_cast<std::int64_t>(*item.min_seconds) * 1000);
    return {};
  }

  lib::Result<void> merge_format(const LayoutItem& item, const PromptModuleSpec& row, const LayoutItem* was) {
    const std::string& id = item.module;
    const toml::KeyPath table{id};
    const bool plain = layout_.separator == PromptSeparator::None;
    // Only the symbol changed in a format of the user's that shows the module's own symbol:
    // the symbol goes into the module's `symbol` key, the format stays.
    if (was && before_->padding == layout_.padding) {
      auto own = doc_.value_at(table, "format");
      if (own && own->is_string() && !is_generated_module_format(own->text, row) &&
          own->text.find("$symbol") != std::string::npos) {
        if (!item.symbol || item.symbol->empty()) {
          if (auto r = doc_.remove(table, "symbol"); !r) return std::unexpected(r.error());
          return {};
        }
        auto old = doc_.value_at(table, "symbol");
        std::string tail = " ";
        if (old && old->is_string()) tail = old->text.substr(lib::trim_unicode_end(old->text).size());
        return doc_.set_string(table, "symbol", *item.symbol + tail);
      }
    }
    std::string value(row.value_template);
    if (item.symbol && !item.symbol->empty())
      value = row.value_template == "$symbol"
                  ? escape_format_text(*item.symbol)
                  : fmt::format("{} {}", escape_format_text(*item.symbol), row.value_template);
    const std::string pad(plain ? layout_.padding : std::max<std::uint8_t>(layout_.padding, 1), ' ');
    std::string segment = "[" + pad + value + pad + "]($style)" + (plain ? " " : "");
    if (id == "git_status") segment = "(" + segment + ")";
    if (auto r = doc_.set_string(table, "format", segment); !r) return r;

    if (id == "directory") {
      auto home = doc_.value_at(table, "home_symbol");
      if (home && home->is_string())
        if (auto next = rewritten_home_symbol(home->text))
          if (auto r = doc_.set_string(table, "home_symbol", *next); !r) return r;
    }
    return {};
  }

  // The input character. Written whole without a current file; else against the file's own:
  // only a changed glyph or colour is written, into the user's own text, keeping its other
  // style words, its error symbol and the white space around it.
  lib::Result<void> merge_character(const LayoutItem& item, const PromptModuleSpec& row) {
    const toml::KeyPath table{"character"};
    const std::string wanted = layout_.success_symbol.value_or(std::string(kDefaultPromptSymbol));
    if (before_ == nullptr) return write_character(item, row, wanted);
    if (auto kind = doc_.kind_at(table); kind && *kind != toml::ValueKind::Table) return {};
    const auto text_of = [&](std::string_view key) -> std::optional<std::string> {
      auto v = doc_.value_at(table, key);
      if (!v || !v->is_string()) return std::nullopt;
      return v->text;
    };
    const auto success_text = text_of(kSuccessKey), error_text = text_of(kErrorKey);
    const auto success = success_text ? read_symbol_text(*success_text) : std::nullopt;
    const auto error = error_text ? read_symbol_text(*error_text) : std::nullopt;
    // A key this editor cannot read changes only when the layout names a glyph for it.
    const bool success_unread = success_text && !success;
    const bool glyph = success_unread ? layout_.success_symbol.has_value()
                                      : wanted != (success ? success->symbol : std::string(kDefaultPromptSymbol));
    bool error_glyph = false;
    if (layout_.error_symbol)
      error_glyph = !error || *layout_.error_symbol != error->symbol;
    else if (!(error_text && !error))
      error_glyph = glyph;  // the error symbol follows a new glyph where the layout has none of its own

    const std::string generated = "fg:" + format_hex(resolved_fg(item, row)) + (item.bold ? " bold" : "");
    const std::string style_now = success && success->style ? *success->style : std::string(kStarshipSuccessStyle);
    const auto parsed = parse_starship_style(style_now);
    StyleChange change;
    if (item.fg && (!parsed || parsed->fg != rgb_of(item.fg))) change.fg = resolved_fg(item, row);
    // No control edits the character's weight: the user's "bold" stays as it is.
    const bool colour = !success_unread && change.fg;
    if (!glyph && !error_glyph && !colour) return {};
    auto has_table = doc_.ensure_table(table);
    if (!has_table) return std::unexpected(has_table.error());

    if (glyph || colour) {
      SymbolText next = success ? *success : SymbolText{};
      if (glyph || !success) next.symbol = wanted;
      if (!success || !success->style)
        next.style = colour || !success ? generated : std::optional<std::string>();
      else if (colour)
        next.style = restyle(style_now, change);
      if (auto r = doc_.set_string(table, kSuccessKey, write_symbol_text(next)); !r) return r;
    }
    if (error_glyph) {
      SymbolText next = error ? *error : SymbolText{{}, {}, std::string(item.bold ? "bold red" : "red"), {}};
      next.symbol = layout_.error_symbol.value_or(wanted);
      if (auto r = doc_.set_string(table, kErrorKey, write_symbol_text(next)); !r) return r;
    }
    return {};
  }

  // The whole input character, as written onto no file.
  lib::Result<void> write_character(const LayoutItem& item, const PromptModuleSpec& row, const std::string& wanted) {
    const toml::KeyPath table{"character"};
    auto has_table = table_for("character");
    if (!has_table) return std::unexpected(has_table.error());
    if (!*has_table) return {};
    const std::string success = escape_format_text(wanted);
    const std::string error = layout_.error_symbol ? escape_format_text(*layout_.error_symbol) : success;
    const std::string generated = "fg:" + format_hex(resolved_fg(item, row)) + (item.bold ? " bold" : "");
    std::string success_style = generated;
    if (auto present = style_in_symbol(doc_.value_at(table, kSuccessKey)))
      if (!item.fg || same_style_text(*present, generated)) success_style = *present;
    std::string error_style = item.bold ? "bold red" : "red";
    if (auto present = style_in_symbol(doc_.value_at(table, kErrorKey))) error_style = *present;
    if (auto r = doc_.set_string(table, kSuccessKey, "[" + success + "](" + success_style + ")"); !r) return r;
    if (auto r = doc_.set_string(table, kErrorKey, "[" + error + "](" + error_style + ")"); !r) return r;
    return enable_if_needed("character", row);
  }

  static constexpr std::string_view kSuccessKey = "success_symbol";
  static constexpr std::string_view kErrorKey = "error_symbol";
  // starship's own style of the input character where the file sets none
  static constexpr std::string_view kStarshipSuccessStyle = "bold green";

  toml::Document& doc_;
  const StarshipLayout& layout_;
  const StarshipLayout* before_;
};

}  // namespace

std::string build_starship_format(const StarshipLayout& layout) {
  const SeparatorGlyphs g = glyphs_of(layout.separator);
  std::vector<std::string> texts;
  for (const auto& line : layout.lines) {
    std::string text;
    std::optional<ColorRgb> previous;
    bool has_character = false;
    for (const auto& item : line) {
      if (!item.enabled) continue;
      if (item.module == "character") {
        has_character = true;
        continue;
      }
      const PromptModuleSpec* row = design::model::prompt_catalog_find_module(item.module);
      if (!row) continue;
      const std::string bg = format_hex(resolved_bg(item, *row));
      const std::string var = "$" + item.module;
      switch (g.joining) {
        case Joining::Plain:
          text += var;
          break;
        case Joining::Connected:
          if (item.keep_native) {
            if (previous) text += fmt::format("[{}](fg:{})", g.end, format_hex(*previous));
            previous.reset();
            text += var;
          } else {
            if (previous)
              text += fmt::format("[{}](fg:{} bg:{})", g.end, format_hex(*previous), bg);
            else if (layout.separator == PromptSeparator::Slant)
              text += fmt::format("[{}](fg:{})", kSlantCap, bg);
            text += var;
            previous = resolved_bg(item, *row);
          }
          break;
        case Joining::Pills:
          if (item.keep_native) {
            text += var;
          } else {
            text +=
                fmt::format("([{}{}](fg:{}){}[{}](fg:{}))", previous ? " " : "", g.start, bg, var, g.end, bg);
            previous = resolved_bg(item, *row);
          }
          break;
      }
    }
    if (g.joining == Joining::Connected && previous)
      text += fmt::format("[{}](fg:{})", g.end, format_hex(*previous));
    if (has_character) {
      if (g.joining != Joining::Plain && !text.empty()) text += ' ';
      text += "$character";
    }
    texts.push_back(std::move(text));
  }
  return fmt::format("{}", fmt::join(texts, "\n"));
}

lib::Result<bool> merge_changes_module(const toml::Document& doc, std::string_view printed, const StarshipLayout& layout,
                                       const LayoutItem& item) {
  toml::Document copy = doc;
  Merger merger(copy, layout, nullptr);
  if (auto r = merger.merge_item(item); !r) return std::unexpected(r.error());
  return copy.print() != printed;
}

lib::Result<std::optional<std::string>> merge_starship_toml(const PromptApplyRequest& request,
                                                            const std::optional<std::string>& current_text) {
  if (!request.layout) return std::optional<std::string>{};
  const StarshipLayout& layout = *request.layout;
  auto parsed = toml::Document::parse(current_text ? std::string_view(*current_text) : std::string_view());
  if (!parsed)
    return std::unexpected(AppError::parse_error(
        fmt::format(fmt::runtime(lib::lang_text("die vorhandene starship.toml ist kein gültiges TOML: {}",
                                                "the existing starship.toml is not valid TOML: {}")),
                    parsed.error().text())));
  toml::Document& doc = *parsed;

  // What the current file reads as: a save writes only where the layout differs from it.
  std::optional<StarshipLayout> before;
  if (current_text)
    if (auto imported = import_starship_toml(*current_text)) before = std::move(imported->layout);

  if (request.add_newline)
    if (auto r = doc.set_bool({}, "add_newline", *request.add_newline); !r) return std::unexpected(r.error());

  Merger merger(doc, layout, before ? &*before : nullptr);
  if (auto r = merger.run_module_pass(); !r) return std::unexpected(r.error());

  if (layout.short_dir) {
    auto table = doc.ensure_table({"directory"});
    if (!table) return std::unexpected(table.error());
    if (*table)
      if (auto r = doc.set_integer({"directory"}, "fish_style_pwd_dir_length", 1); !r)
        return std::unexpected(r.error());
  } else if (doc.has_table({"directory"})) {
    auto v = doc.value_at({"directory"}, "fish_style_pwd_dir_length");
    if (v && v->kind == toml::ValueKind::Integer && v->integer == 1)
      if (auto r = doc.remove({"directory"}, "fish_style_pwd_dir_length"); !r)
        return std::unexpected(r.error());
  }

  if (layout.right_prompt) {
    if (auto r = doc.set_string({}, "right_format", "$" + *layout.right_prompt); !r)
      return std::unexpected(r.error());
    const PromptModuleSpec* row = design::model::prompt_catalog_find_module(*layout.right_prompt);
    if (row && row->off_by_default) {
      auto table = doc.ensure_table({*layout.right_prompt});
      if (!table) return std::unexpected(table.error());
      if (*table)
        if (auto r = doc.set_bool({*layout.right_prompt}, "disabled", false); !r)
          return std::unexpected(r.error());
    }
  } else if (generated_right_prompt(doc.root())) {
    if (auto r = doc.remove({}, "right_format"); !r) return std::unexpected(r.error());
  }

  // A file without `format` shows starship's default prompt; a layout showing no module would
  // replace it with an empty one, so such a file gets no `format`.
  const bool names_module = std::ranges::any_of(layout.lines, [](const auto& line) {
    return std::ranges::any_of(line, [](const LayoutItem& item) { return item.enabled; });
  });
  const bool has_format = doc.value_at({}, "format").has_value();
  // A format the layout would draw just as it draws the file's own (the user changed nothing
  // it shows) keeps the user's text, with its literals and the places of modules turned off.
  // A file without `format` has starship's whole default prompt, which it keeps in the same way.
  // Whether starship keeps an item's own look does not change what the line shows, and the
  // module shown on the right is no part of it (starship's `$all` leaves it out there).
  const auto drawn = [&](StarshipLayout l) {
    for (auto& line : l.lines) {
      for (auto& item : line) item.keep_native = false;
      std::erase_if(line, [&](const LayoutItem& item) {
        return item.module == layout.right_prompt || (before && item.module == before->right_prompt);
      });
    }
    return build_starship_format(l);
  };
  const bool drawn_as_before = before && drawn(*before) == drawn(layout);
  if (!drawn_as_before &&
      ((!has_format && names_module) || (has_format && layout.format_policy == design::model::MergePolicy::Replace)))
    if (auto r =
            doc.set_string({}, "format", build_starship_format(layout), toml::SetOptions{.replace = true});
        !r)
      return std::unexpected(r.error());

  return std::optional<std::string>(doc.print());
}

}  // namespace zarnwick::adapters::starship
