/*
 * Runs a Python HTTPS server as a child process and exchanges everything with it through one
 * temporary folder. The constructor creates the folder and two certificates, forks the server and
 * waits for its port file. Tests then put bodies and files into the folder and read the request
 * log back from it. Any failed step leaves the port empty, so ready() has to be checked before
 * url() is used. The destructor stops and reaps the child before it removes the folder.
 */
#pragma once
// The local release server of the update tests (release_server.py) on 127.0.0.1 with a
// certificate made at start; nothing ever reaches an outside address.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "support/temp_home.hpp"

namespace zarnwick::update {

namespace fs = std::filesystem;

class ReleaseServer {
 public:
  ReleaseServer() {
    std::string tmpl = (fs::temp_directory_path() / "zw-releases-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    if (!make_certificate("cert.pem", "key.pem") || !make_certificate("other.pem", "other-key.pem")) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("python3", "python3", ZW_RELEASE_SERVER, dir_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits at most 1200 * 50 ms = 60 s for the server to report its port.
    for (int i = 0; i < 1200 && !fs::exists(dir_ / "port"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (fs::exists(dir_ / "port")) port_ = test::read_file(dir_ / "port");
  }
  ~ReleaseServer() {
    // After a failed start pid_ is still -1, and kill(-1) would signal every process the user may
    // signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool ready() const { return !port_.empty(); }
  const std::string& port() const { return port_; }
  std::string url(std::string_view path = "/api/v1/repos/o/r/releases") const {
    return "https://127.0.0.1:" + port_ + std::string(path);
  }
  fs::path trusted() const { return dir_ / "cert.pem"; }
  fs::path untrusted() const { return dir_ / "other.pem"; }
  void serve(const std::string& body) const {
    std::ofstream(dir_ / "body.tmp", std::ios::binary) << body;
    // The rename swaps the body in whole, so the server cannot read half of it. Removing the log
    // afterwards makes requests() start anew for each body.
    fs::rename(dir_ / "body.tmp", dir_ / "body");
    std::error_code ec;
    fs::remove(dir_ / "requests.log", ec);
  }
  std::string requests() const { return test::read_file(dir_ / "requests.log"); }
  // Serves `bytes` at the address path (and, with `behaviour` such as "delay" or "grow", the
  // behaviour file beside it).
  void publish(std::string_view path, const std::string& bytes, std::string_view behaviour = {}) const {
    // Drops the leading slash, since joining an absolute path would discard dir_. For example
    // "/a/b.bin" with "delay" becomes files/a/b.bin.delay.
    fs::path file = dir_ / "files" / std::string(path.substr(1));
    if (!behaviour.empty()) file += "." + std::string(behaviour);
    fs::create_directories(file.parent_path());
    std::ofstream(file.string() + ".tmp", std::ios::binary) << bytes;
    fs::rename(file.string() + ".tmp", file);
  }
  void clear_files() const {
    std::error_code ec;
    fs::remove_all(dir_ / "files", ec);
  }
  const fs::path& folder() const { return dir_; }

 private:
  bool make_certificate(const std::string& cert, const std::string& key) const {
    const std::string cmd = fmt::format(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
        "-keyout '{}' -out '{}' >/dev/null 2>&1",
        (dir_ / key).string(), (dir_ / cert).string());
    return std::system(cmd.c_str()) == 0;
  }
  fs::path dir_;
  pid_t pid_ = -1;
  std::string port_;
};

}  // namespace zarnwick::update
