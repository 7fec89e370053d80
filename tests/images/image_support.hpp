#pragma once
// Images made at test time (ImageMagick, cwebp), the shell's own digests and Base64, and a
// command test in a throw-away home whose stand-ins answer the file dialog.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "design/store/draft.hpp"
#include "commands/call.hpp"
#include "support/temp_home.hpp"

namespace zarnwick::images::test {

namespace fs = std::filesystem;
using commands::Json;

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The standard output of a shell command line; empty on failure.
inline std::string shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
  }
  return out;
}

inline bool tools_present() { return shell("command -v convert && command -v cwebp") .find("cwebp") != std::string::npos; }

// An image of `format` (png, jpg, gif, bmp, tiff, webp) of w × h pixels at `path`.
inline fs::path make_image(const fs::path& path, const std::string& format, int w = 4, int h = 3,
                           const std::string& colour = "red") {
  fs::create_directories(path.parent_path());
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  if (format == "webp") {
    const fs::path png = path.string() + ".src.png";
    shell("convert -size " + size + " xc:" + colour + " png:" + shell_quote(png.string()) + " && cwebp -quiet " +
          shell_quote(png.string()) + " -o " + shell_quote(path.string()));
    fs::remove(png);
  } else {
    shell("convert -size " + size + " xc:" + colour + " " + format + ":" + shell_quote(path.string()));
  }
  EXPECT_TRUE(fs::exists(path)) << "could not make " << path;
  return path;
}

// A PNG whose header says w × h (ImageMagick refuses to make very wide images).
inline fs::path make_png_header(const fs::path& path, std::uint32_t w, std::uint32_t h) {
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
                            std::string("\x08\x02\0\0\0", 5) + be32(0) + be32(0) + "IEND" + be32(0xae426082);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The first 16 hex digits of sha256sum of the file.
inline std::string sha16(const fs::path& p) { return shell("sha256sum " + shell_quote(p.string())).substr(0, 16); }

// base64 -d of the Base64 part of a data URL.
inline std::string shell_base64_decode(const std::string& data_url, const fs::path& scratch) {
  const auto comma = data_url.find(',');
  { std::ofstream(scratch, std::ios::binary) << data_url.substr(comma + 1); }
  return shell("base64 -d " + shell_quote(scratch.string()));
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The file grown to exactly `size` bytes with trailing zeros (the header still says 4 × 3).
inline fs::path pad_to(const fs::path& p, std::size_t size) {
  fs::resize_file(p, size);
  return p;
}

class ImageCommandTest : public commands::test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (!tools_present()) GTEST_SKIP() << "ImageMagick and cwebp are needed (scripts/packages.txt)";
  }
  fs::path data() const { return home_.data() / "zarnwick"; }
  fs::path logos() const { return data() / "logos"; }
  fs::path wallpapers() const { return data() / "wallpapers"; }
  // The file the dialog stand-ins answer.
  void choose(const fs::path& p) { home_.set_env("FAKE_DIALOG_PATH", p.string()); }

  // Calls through the dispatcher; the reply value on success, else the rejection as "!<text>".
  Json run(const std::string& name, Json args = Json::object()) {
    auto answer = call(name, std::move(args));
    EXPECT_EQ(answer->count, 1);
    if (answer->ok) return answer->value;
    return Json("!" + (answer->value.is_string() ? answer->value.get<std::string>() : answer->value.dump()));
  }
  std::size_t files_in(const fs::path& dir) const {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }

  zarnwick::test::TempHome home_;
};

}  // namespace zarnwick::images::test
