#pragma once
// A fixed set of worker threads that run numbered tasks: start() hands out
// tasks 0..count-1 and returns at once, wait() returns when all are done.
// The threads live as long as the pool, so a caller that works in windows
// pays for creating them once.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ish {

class WorkerPool {
 public:
  // `threads` workers (at least one).
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned size() const { return static_cast<unsigned>(m_threads.size()); }

  // Runs task(0) ... task(count - 1) on the workers. The previous batch
  // must have been waited for. A task must not throw: it reports its
  // trouble through what it captures.
  void start(std::size_t count, std::function<void(std::size_t)> task);
  // Returns once every task of the batch has finished.
  void wait();

 private:
  void work();

  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::function<void(std::size_t)> m_task;
  std::size_t m_next = 0;
  std::size_t m_count = 0;
  std::size_t m_finished = 0;
  bool m_stop = false;
};

}  // namespace ish
