#include "system/process/pipe_reader.hpp"

#include <thread>
#include <utility>

#include "lib/unicode.hpp"
#include "lib/utf8.hpp"

namespace zarnwick::system::process {

std::shared_ptr<PipeCapture> spawn_pipe_reader(int& pipe_fd) {
  const int fd = std::exchange(pipe_fd, -1);
  if (fd < 0) return std::make_shared<PipeCapture>(kPipeReaderCap);
  auto started = start_pipe_capture(fd, kPipeReaderCap, kPipeReaderCap);
  // A thread that cannot start has closed the pipe: the child then sees it closed, and the
  // caller an empty capture.
  if (!started) return std::make_shared<PipeCapture>(kPipeReaderCap);
  return std::move(*started);
}

std::string take_captured_output(const std::shared_ptr<PipeCapture>& capture) {
  std::this_thread::sleep_for(kCaptureDelay);
  if (!capture) return {};
  const std::string text = lib::lossy_utf8(capture->snapshot().data);
  return std::string(lib::trim_unicode(text));
}

}  // namespace zarnwick::system::process
