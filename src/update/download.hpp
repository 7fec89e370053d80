#pragma once
// The one download of the self-update: a release file below the release-download prefix,
// fetched by curl with fixed safety options into a file the caller created, watched for size
// and time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/app_error.hpp"

namespace zarnwick::update {

inline constexpr std::chrono::milliseconds kDownloadPoll{100};
inline constexpr std::chrono::seconds kDownloadWatchLimit{960};

// The address check done before anything starts: below `prefix` + "/", no "..", no white space.
lib::Result<void> check_release_address(std::string_view url, std::string_view prefix);

// Blocks until curl has ended. On every failure while curl runs, curl is killed and reaped and
// the destination removed.
lib::Result<void> download_release_file(std::string_view url, const std::filesystem::path& destination,
                                        std::uint64_t size_limit, std::string_view prefix);

}  // namespace zarnwick::update
