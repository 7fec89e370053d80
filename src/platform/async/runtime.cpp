/*
 * Runs two thread pools over two queues that share one mutex. Blocking work has its own threads,
 * and its continuation comes back through the task queue to a worker. Shutdown depends on that
 * path: the blocking side is stopped and joined first, so that workers are still there for the
 * last continuations. Separately, a job can be handed to the thread that owns a GLib context.
 */
#include "platform/async/runtime.hpp"

#include <glib.h>

#include <fmt/format.h>

namespace zarnwick::platform::async {

std::string JoinError::display() const { return fmt::format("task {} was cancelled", task_id); }

namespace {
gboolean run_job(gpointer data) {
  (*static_cast<Job*>(data))();
  return G_SOURCE_REMOVE;
}
void free_job(gpointer data) { delete static_cast<Job*>(data); }
}  // namespace

void invoke_on_context(GMainContext* context, Job fn) {
  GMainContext* target = context ? context : g_main_context_default();
  if (g_main_context_is_owner(target)) {
    fn();
    return;
  }
  // Always queued, never run by acquiring a free context here: a worker must not answer.
  GSource* source = g_idle_source_new();
  // Idle sources default to a lower priority, at which pending default-priority events would hold
  // the job back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // The source owns the heap copy: free_job runs when the source is destroyed, whether or not
  // run_job was reached.
  g_source_set_callback(source, run_job, new Job(std::move(fn)), free_job);
  g_source_attach(source, target);
  g_source_unref(source);
}

Runtime::Runtime(RuntimeOptions options) {
  const std::size_t workers = options.worker_threads ? options.worker_threads : 1;
  const std::size_t blocking = options.blocking_threads ? options.blocking_threads : 1;
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { worker_loop(); });
  for (std::size_t i = 0; i < blocking; ++i) blocking_threads_.emplace_back([this] { blocking_loop(); });
}

Runtime::~Runtime() { shutdown(); }

bool Runtime::spawn(Job task) {
  {
    std::lock_guard lock(mu_);
    if (stopped_) return false;
    tasks_.push_back(std::move(task));
  }
  worker_cv_.notify_one();
  return true;
}

// Called with mu_ held: the continuation goes to the workers with its JoinError.
void Runtime::cancel(Blocking b) {
  // Only the continuation survives; the work is destroyed unrun, still under mu_, so nothing it
  // captured may call back into the runtime from a destructor.
  const JoinError err{b.id};
  tasks_.push_back([done = std::move(b.done), err]() mutable { done(err); });
  worker_cv_.notify_one();
}

void Runtime::spawn_blocking(Job work, std::move_only_function<void(std::optional<JoinError>)> done) {
  std::lock_guard lock(mu_);
  Blocking b{next_id_++, std::move(work), std::move(done)};
  if (stopping_blocking_ || cancel_next_ > 0) {
    if (cancel_next_ > 0) --cancel_next_;
    cancel(std::move(b));
    return;
  }
  blocking_.push_back(std::move(b));
  blocking_cv_.notify_one();
}

void Runtime::cancel_next_blocking_for_test(unsigned count) {
  std::lock_guard lock(mu_);
  cancel_next_ = count;
}

void Runtime::worker_loop() noexcept {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mu_);
      worker_cv_.wait(lock, [this] { return !tasks_.empty() || stopping_workers_; });
      // Empty here implies stopping; until then a worker keeps draining, including tasks that the
      // last tasks add.
      if (tasks_.empty()) return;
      job = std::move(tasks_.front());
      tasks_.pop_front();
    }
    job();
  }
}

void Runtime::blocking_loop() noexcept {
  for (;;) {
    Blocking b;
    {
      std::unique_lock lock(mu_);
      blocking_cv_.wait(lock, [this] { return !blocking_.empty() || stopping_blocking_; });
      // Leaving without a look at the queue loses nothing: shutdown cancelled its entries under
      // the same lock that set the flag.
      if (stopping_blocking_) return;
      b = std::move(blocking_.front());
      blocking_.pop_front();
    }
    b.work();
    {
      std::lock_guard lock(mu_);
      tasks_.push_back([done = std::move(b.done)]() mutable { done(std::nullopt); });
    }
    worker_cv_.notify_one();
  }
}

void Runtime::shutdown() {
  // A second caller waits here until the first has joined all threads, then returns at stopped_.
  std::lock_guard once(shutdown_mu_);
  {
    std::lock_guard lock(mu_);
    if (stopped_) return;
    stopping_blocking_ = true;
    while (!blocking_.empty()) {
      cancel(std::move(blocking_.front()));
      blocking_.pop_front();
    }
  }
  blocking_cv_.notify_all();
  blocking_threads_.clear();  // joins: running work ends first
  {
    std::lock_guard lock(mu_);
    stopping_workers_ = true;
  }
  worker_cv_.notify_all();
  workers_.clear();  // joins once every queued task has run
  std::lock_guard lock(mu_);
  stopped_ = true;
  tasks_.clear();
}

}  // namespace zarnwick::platform::async
