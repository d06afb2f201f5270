#include "ish/worker_pool.h"

#include <algorithm>

namespace ish {

WorkerPool::WorkerPool(unsigned threads) {
  m_threads.reserve(std::max(threads, 1u));
  for (unsigned t = 0; t < std::max(threads, 1u); ++t) m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (auto& thread : m_threads) thread.join();
}

void WorkerPool::start(std::size_t count, std::function<void(std::size_t)> task) {
  {
    std::lock_guard lock(m_mutex);
    m_task = std::move(task);
    m_next = 0;
    m_count = count;
    m_finished = 0;
  }
  m_wake.notify_all();
}

void WorkerPool::wait() {
  std::unique_lock lock(m_mutex);
  m_done.wait(lock, [this] { return m_finished == m_count; });
}

void WorkerPool::work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || m_next < m_count; });
    if (m_stop) return;
    const std::size_t task = m_next++;
    lock.unlock();
    m_task(task);
    lock.lock();
    if (++m_finished == m_count) m_done.notify_all();
  }
}

}  // namespace ish
