/*
 * Checks how the runtime moves work between threads: blocking functions run on their own pool,
 * their results go to a continuation, and closures can be handed to a GLib main context. Results
 * come back to the test through promises, whose get() also does the waiting. Semaphores fix the
 * order in the shutdown test, which depends on a pool of one thread.
 */
#include "platform/async/runtime.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <semaphore>
#include <thread>

namespace zarnwick::platform::async {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, BlockingValueReachesTheContinuationOnAWorker) {
  Runtime rt({.worker_threads = 2, .blocking_threads = 2});
  std::promise<std::pair<int, std::thread::id>> got;
  const auto caller = std::this_thread::get_id();
  rt.spawn([&] {
    // The continuation gets a Joined value, which holds either the result or the reason there is
    // none; -1 would show here as a cancelled task.
    run_blocking<int>(rt, [] { return 42; }, [&](Joined<int> j) {
      got.set_value({j.value_or(-1), std::this_thread::get_id()});
    });
  });
  auto [value, thread] = got.get_future().get();
  EXPECT_EQ(value, 42);
  EXPECT_NE(thread, caller);
}

TEST(Runtime, TestSeamCancelsTheNextBlockingWorks) {
  Runtime rt({.worker_threads = 1, .blocking_threads = 1});
  rt.cancel_next_blocking_for_test(1);
  std::atomic<bool> ran{false};
  std::promise<Joined<int>> first, second;
  // The flag shows that a cancelled function is not run at all, rather than run with its result
  // dropped. The continuation is still called.
  run_blocking<int>(rt, [&] { ran = true; return 1; }, [&](Joined<int> j) { first.set_value(j); });
  auto j1 = first.get_future().get();
  ASSERT_FALSE(j1.has_value());
  EXPECT_FALSE(ran);
  EXPECT_EQ(j1.error().display(), "task " + std::to_string(j1.error().task_id) + " was cancelled");
  // One cancellation was asked for and is now used up, so this work runs normally.
  run_blocking<int>(rt, [] { return 2; }, [&](Joined<int> j) { second.set_value(j); });
  EXPECT_EQ(second.get_future().get(), Joined<int>(2));
}

TEST(Runtime, ShutdownCancelsQueuedWorkAndFinishesRunningWork) {
  Runtime rt({.worker_threads = 1, .blocking_threads = 1});
  // The first work holds the single blocking thread until gate is released, which forces the
  // second into the queue.
  std::binary_semaphore started{0}, gate{0};
  std::promise<Joined<int>> running, queued;
  run_blocking<int>(rt, [&] { started.release(); gate.acquire(); return 1; },
                    [&](Joined<int> j) { running.set_value(j); });
  // Without this wait the first work might still be queued at shutdown and be cancelled as well.
  started.acquire();
  run_blocking<int>(rt, [] { return 2; }, [&](Joined<int> j) { queued.set_value(j); });
  // Shutdown waits for the running work, and that work waits for gate. Calling it on the test's
  // own thread would block before the release below.
  std::thread stopper([&] { rt.shutdown(); });
  // The queued work is cancelled while the running one still holds its thread.
  auto q = queued.get_future().get();
  EXPECT_FALSE(q.has_value());
  gate.release();
  stopper.join();
  EXPECT_EQ(running.get_future().get(), Joined<int>(1));
  // After shutdown new blocking work is cancelled and spawn refuses.
  EXPECT_FALSE(rt.spawn([] {}));
}

TEST(Runtime, InvokeOnContextRunsOnTheIteratingThread) {
  GMainContext* ctx = g_main_context_new();
  std::thread::id ran_on;
  std::atomic<bool> done{false};
  std::thread poster([&] { invoke_on_context(ctx, [&] { ran_on = std::this_thread::get_id(); done = true; }); });
  poster.join();
  EXPECT_FALSE(done);  // queued, not run by the posting thread
  // The iteration does not block, so the loop polls and the deadline ends the test if the closure
  // does not arrive.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(ctx, FALSE);
  EXPECT_TRUE(done);
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  // The owner of the context runs it at once.
  ASSERT_TRUE(g_main_context_acquire(ctx));
  // A plain bool is enough: the closure has to run on this thread before invoke_on_context
  // returns.
  bool now = false;
  invoke_on_context(ctx, [&] { now = true; });
  EXPECT_TRUE(now);
  g_main_context_release(ctx);
  g_main_context_unref(ctx);
}

}  // namespace
}  // namespace zarnwick::platform::async
