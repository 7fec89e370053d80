// Reading a draft file never loses its bytes: a draft that reads stays where it was, a draft of
// a newer version or one that cannot be read stays untouched, and a damaged one is moved to
// exactly one ".corrupt-" copy holding the same bytes.
#include <cstdint>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "design/store/draft.hpp"

namespace fs = std::filesystem;

namespace {

// A data folder of its own (in memory where possible), removed at exit.
struct DataFolder {
  DataFolder() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root = base / ("zw-fuzz-draft-" + std::to_string(::getpid()));
    fs::create_directories(root / "zarnwick");
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  }
  ~DataFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

fs::path data_folder() {
  static const DataFolder folder;
  return folder.root / "zarnwick";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fs::path folder = data_folder();
  const fs::path draft = folder / "autosave_draft.json";
  for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  {
    std::ofstream out(draft, std::ios::binary);
    out << bytes;
  }
  auto loaded = zarnwick::design::store::current_draft();
  std::size_t copies = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path() == draft) continue;
    if (e.path().filename().string().rfind("autosave_draft.json.corrupt-", 0) != 0) std::abort();
    if (slurp(e.path()) != bytes) std::abort();
    ++copies;
  }
  const bool kept = fs::exists(draft);
  if (kept && slurp(draft) != bytes) std::abort();
  if (loaded && *loaded) {
    if (!kept || copies != 0) std::abort();
  } else if (loaded) {
    if (kept || copies != 1) std::abort();
  } else {
    if (!kept || copies != 0) std::abort();
  }
  return 0;
}
