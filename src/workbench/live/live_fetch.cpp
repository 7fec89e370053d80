/*
 * Turns fastfetch configuration text into either a full view with summary values, frames and error
 * text, or just the layout. read_live_fetch_view reads the text and hands it to
 * summarize_fetch_config, while the two layout readers differ in their text source and share
 * layout_of. Nothing is kept between calls.
 */
#include "workbench/live/live_fetch.hpp"

#include <charconv>

#include "adapters/fastfetch/import.hpp"
#include "adapters/fastfetch/runner.hpp"
#include "lib/app_error.hpp"

namespace zarnwick::workbench::live {

namespace fastfetch = adapters::fastfetch;

LiveFetchView summarize_fetch_config(const std::optional<std::string>& text) {
  LiveFetchView view;
  if (!text) return view;
  auto imported = fastfetch::import_fetch_config(*text);
  if (!imported) {
    view.error = lib::describe_app_error(imported.error());
    return view;
  }
  view.values = summarize_live_fetch_layout(imported->layout);
  // Frames come from the raw text, not the layout. This and the summary have to run before the
  // layout is moved into the view below.
  view.framed = fastfetch::read_framed_layout(*text, !imported->layout.items.empty());
  // The count is parsed from the start of detail: "40" gives 40, and text not starting with a
  // digit leaves the field unset.
  for (const auto& entry : imported->report.unmapped)
    if (entry.kind == "too_many_entries")
      if (std::uint32_t count = 0;
          std::from_chars(entry.detail.data(), entry.detail.data() + entry.detail.size(), count).ec == std::errc())
        view.entries_over_limit = count;
  view.layout = std::move(imported->layout);
  return view;
}

LiveFetchView read_live_fetch_view() {
  auto text = fastfetch::read_fetch_config(fastfetch::fastfetch_context());
  if (!text) {
    LiveFetchView view;
    view.error = lib::describe_app_error(text.error());
    return view;
  }
  return summarize_fetch_config(*text);
}

namespace {

std::optional<FetchLayout> layout_of(const lib::Result<std::optional<std::string>>& text) {
  // Read error and absent text both become nothing here, so callers cannot tell them apart.
  if (!text || !*text) return std::nullopt;
  auto imported = fastfetch::import_fetch_config(**text);
  if (!imported) return std::nullopt;
  return std::move(imported->layout);
}

}  // namespace

std::optional<FetchLayout> read_live_fetch_layout() {
  return layout_of(fastfetch::read_fetch_config(fastfetch::fastfetch_context()));
}

std::optional<FetchLayout> read_user_fetch_layout() {
  return layout_of(fastfetch::read_user_fetch_config(fastfetch::fastfetch_context()));
}

}  // namespace zarnwick::workbench::live
