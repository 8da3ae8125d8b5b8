// WorkerThread: one background worker (a scan, a row load, a save) that the UI thread can wait for
// without blocking the worker's sends to the UI.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class WorkerThread {
 public:
  WorkerThread() = default;
  // Waits for a worker still running (see Join).
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts body on a new thread. A previous worker that has ended is joined first; while one is still
  // running nothing starts and the answer is false.
  bool Start(std::function<void()> body);
  // True from Start until body has returned.
  bool IsAlive() const;
  // Waits until the worker has ended (at once when none was started). On the UI thread, with a UI call
  // queue installed, the queue keeps being drained meanwhile, so a worker blocked in a send can finish.
  void Join();

 private:
  std::thread m_thread;
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(false);
};
