#pragma once
// The background capture of a child's error stream: the archive guard watches its unpacking
// with it, the release download watches curl.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "system/process/process.hpp"

namespace zarnwick::system::process {

// Only the start of an error stream is worth showing.
inline constexpr std::size_t kPipeReaderCap = 4096;
// Gives a child that just ended the moment to have its last words read.
inline constexpr std::chrono::milliseconds kCaptureDelay{30};

// Takes the descriptor out of the child's handle (it becomes -1) and reads it on a detached
// thread: the first 4096 bytes are kept, the rest is read and dropped. Without a pipe (-1)
// the capture stays empty and nothing starts.
std::shared_ptr<PipeCapture> spawn_pipe_reader(int& pipe_fd);

// After a short pause: what was captured so far as lossy UTF-8, white space trimmed at both
// ends. The capture keeps its bytes.
std::string take_captured_output(const std::shared_ptr<PipeCapture>& capture);

}  // namespace zarnwick::system::process
