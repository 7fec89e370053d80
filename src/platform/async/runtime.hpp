#pragma once
// The async runtime: a fixed worker pool for tasks, a blocking-thread pool for their blocking
// work, and the hand-back of results to a GLib main context.
//
// A task never waits on a thread: run_blocking queues the work and the continuation runs on a
// worker thread once the work is done, or with a JoinError when the runtime cancelled it
// (shutdown, or the test seam). An exception escaping a task or work ends the process
// (std::terminate), as an unrecoverable fault must; errors travel as values.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;

namespace zarnwick::platform::async {

using Job = std::move_only_function<void()>;

// Blocking work that did not complete: the runtime cancelled it before it started.
struct JoinError {
  std::uint64_t task_id = 0;
  // "task {id} was cancelled"
  std::string display() const;
  bool operator==(const JoinError&) const = default;
};

template <class T>
using Joined = std::expected<T, JoinError>;

// Runs fn on the thread that iterates `context` (nullptr: the default main context): now when
// the calling thread owns that context, else from an idle source of the context. A context
// freed before running it frees fn unrun.
void invoke_on_context(GMainContext* context, Job fn);

struct RuntimeOptions {
  std::size_t worker_threads = 4;
  std::size_t blocking_threads = 8;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();  // shutdown()
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs the task on a worker thread. After shutdown the task is dropped unrun (false).
  bool spawn(Job task);

  // Queues blocking work. Exactly one of done(...) runs, on a worker thread: with no error
  // after the work ran, or with the JoinError when the work was cancelled before it started.
  void spawn_blocking(Job work, std::move_only_function<void(std::optional<JoinError>)> done);

  // Cancels queued blocking work (its continuations get their JoinError), lets running work and
  // queued tasks finish, and joins every thread. Idempotent.
  void shutdown();

  // Test seam: the next `count` blocking works are cancelled instead of run.
  void cancel_next_blocking_for_test(unsigned count);

 private:
  struct Blocking {
    std::uint64_t id = 0;
    Job work;
    std::move_only_function<void(std::optional<JoinError>)> done;
  };
  void worker_loop() noexcept;
  void blocking_loop() noexcept;
  void cancel(Blocking b);

  std::mutex mu_;
  std::condition_variable worker_cv_;
  std::condition_variable blocking_cv_;
  std::deque<Job> tasks_;
  std::deque<Blocking> blocking_;
  bool stopping_blocking_ = false;
  bool stopping_workers_ = false;
  bool stopped_ = false;
  unsigned cancel_next_ = 0;
  std::uint64_t next_id_ = 1;
  std::vector<std::jthread> workers_;
  std::vector<std::jthread> blocking_threads_;
  std::mutex shutdown_mu_;
};

// Runs work on the blocking pool and hands its value (or the JoinError) to then, on a worker.
template <class T>
void run_blocking(Runtime& rt, std::move_only_function<T()> work, std::move_only_function<void(Joined<T>)> then) {
  auto slot = std::make_shared<std::optional<T>>();
  rt.spawn_blocking(
      [slot, work = std::move(work)]() mutable { slot->emplace(work()); },
      [slot, then = std::move(then)](std::optional<JoinError> err) mutable {
        if (err) then(std::unexpected(*err));
        else then(std::move(**slot));
      });
}

}  // namespace zarnwick::platform::async
