// Runs one update plan or installation with the settings given on the command line and
// prints its outcome: "ok <json>" or "<error code>: <text>".
//   update_installer plan|install <version> <public-key file> <download prefix>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "update/install.hpp"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  namespace update = zarnwick::update;
  const std::string mode = argv[1];
  std::ifstream key_file(argv[3]);
  std::stringstream key;
  key << key_file.rdbuf();
  const update::UpdateInstallSettings settings{key.str(), argv[4], nullptr};
  std::string reply;
  bool ok = false;
  if (mode == "plan") {
    auto plan = update::plan_update_install(update::appimage_from_environment(), argv[2], settings);
    ok = plan.has_value();
    reply = ok ? update::update_install_plan_to_json(*plan).dump() : std::string(plan.error().code()) + ": " + plan.error().text();
  } else {
    auto result = update::install_update(argv[2], settings);
    ok = result.has_value();
    reply = ok ? update::update_install_result_to_json(*result).dump()
               : std::string(result.error().code()) + ": " + result.error().text();
  }
  std::printf("%s%s\n", ok ? "ok " : "", reply.c_str());
  return ok ? 0 : 1;
}
