// The guard's background capture of a child's error stream.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "system/process/pipe_reader.hpp"
#include "system/process/process.hpp"

namespace zarnwick::system::process {
namespace {

// Starts `sh -c script` with its standard error on a pipe.
process::StartedChild start_shell(const std::string& script) {
  process::ChildCommand c;
  c.program = "/bin/sh";
  c.args = {"-c", script};
  c.stderr_mode = process::StdioMode::Pipe;
  auto started = process::spawn_child(c);
  EXPECT_TRUE(started) << started.error();
  return started.value_or(process::StartedChild{});
}

TEST(PipeReader, KeepsTheFirst4096BytesAndDrainsTheRest) {
  // 20000 bytes, more than the pipe holds: the child ends only because the reader drains it.
  auto child = start_shell("printf '  caf\\303\\251 \\377 ' >&2; head -c 20000 /dev/zero | tr '\\0' x >&2");
  auto capture = spawn_pipe_reader(child.stderr_fd);
  EXPECT_EQ(child.stderr_fd, -1);  // taken out of the handle
  ASSERT_TRUE(process::wait_child(child.pid));
  capture->wait();
  const auto snap = capture->snapshot();
  EXPECT_EQ(snap.data.size(), kPipeReaderCap);
  // Trimmed, decoded with U+FFFD for the invalid byte; the capture keeps its bytes.
  const std::string text = take_captured_output(capture);
  EXPECT_EQ(text.substr(0, 11), "caf\xc3\xa9 \xef\xbf\xbd x");
  EXPECT_EQ(take_captured_output(capture), text);
}

TEST(PipeReader, TrimsAndWaitsBrieflyForTheLastWords) {
  auto child = start_shell("echo '  curl: (22) not found  ' >&2");
  auto capture = spawn_pipe_reader(child.stderr_fd);
  ASSERT_TRUE(process::wait_child(child.pid));
  // No wait on the reader: the short pause before reading is enough for what the child wrote.
  EXPECT_EQ(take_captured_output(capture), "curl: (22) not found");
}

TEST(PipeReader, WithoutAPipeTheCaptureStaysEmpty) {
  int none = -1;
  auto capture = spawn_pipe_reader(none);
  ASSERT_TRUE(capture);
  EXPECT_EQ(take_captured_output(capture), "");
}

}  // namespace
}  // namespace zarnwick::system::process
