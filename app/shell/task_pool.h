#pragma once
// A small pool of worker threads that stands in for an async runtime: tasks are spawned and
// detached; threads start on first use, up to a limit, and live until the pool is destroyed.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumar::app {

class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads);
  // Lets queued tasks finish, then joins every thread.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void spawn(std::function<void()> task);

 private:
  void work();

  std::size_t max_threads_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// Where the dispatcher starts its tasks: a worker pool and a larger pool for long steps.
struct Runtime {
  TaskPool workers{4};
  TaskPool blocking{64};
};

}  // namespace vellumar::app
