#pragma once
// Minisign key pairs made at test time with the real minisign (no secret key is kept in the
// repository), and signing with them.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "support/temp_home.hpp"

namespace zarnwick::update {

class SigningKey {
 public:
  // Creates the pair in `folder` under `name`.pub / `name`.key; ready() tells whether it worked.
  SigningKey(const std::filesystem::path& folder, const std::string& name)
      : public_(folder / (name + ".pub")), secret_(folder / (name + ".key")) {
    std::filesystem::create_directories(folder);
    ready_ = run(fmt::format("minisign -G -W -f -p '{}' -s '{}'", public_.string(), secret_.string()));
  }
  bool ready() const { return ready_; }
  const std::filesystem::path& public_file() const { return public_; }
  std::string public_text() const { return test::read_file(public_); }
  // Signs `file` into `signature` with the extra minisign options (for example "-l" or
  // "-t 'comment'").
  bool sign(const std::filesystem::path& file, const std::filesystem::path& signature,
            const std::string& options = "") const {
    return run(fmt::format("minisign -S {} -s '{}' -m '{}' -x '{}'", options, secret_.string(), file.string(),
                           signature.string()));
  }
  // What minisign itself says: true when `minisign -V -H` accepts the signature.
  bool minisign_accepts(const std::filesystem::path& file, const std::filesystem::path& signature) const {
    return run(fmt::format("minisign -V -H -q -p '{}' -m '{}' -x '{}'", public_.string(), file.string(),
                           signature.string()));
  }

 private:
  static bool run(const std::string& command) {
    return std::system((command + " </dev/null >/dev/null 2>&1").c_str()) == 0;
  }
  std::filesystem::path public_, secret_;
  bool ready_ = false;
};

}  // namespace zarnwick::update
