#pragma once
// The fixed description of the application: identity, the one window, the page's security
// policy, the embedded assets and the window icon.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "platform/webview/webview.hpp"

namespace zarnwick::app {

inline constexpr std::string_view kProductName = "Zarnwick";
inline constexpr std::string_view kVersion = "1.5.1";
inline constexpr std::string_view kIdentifier = "io.github.zarnwick.Zarnwick";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::size_t kContextThreadStack = 8u * 1024 * 1024;

// Generated from the page build when the program is built.
const platform::webview::AssetTable& embedded_assets();
std::span<const std::uint8_t> window_icon_rgba();

// The policy's directives in their order (before any script hashes are added).
platform::webview::CspPolicy content_security_policy();

platform::webview::AppContext build_app_context();

// Builds the context on a thread with an 8 MiB stack and waits for it. The error is the text
// to show when that thread cannot be created.
std::expected<platform::webview::AppContext, std::string> build_app_context_on_thread();

}  // namespace zarnwick::app
