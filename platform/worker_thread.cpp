// WorkerThread: start, liveness and a join that keeps the UI queue drained.
#include "platform/worker_thread.h"

#include "platform/messages.h"
#include "platform/ui_queue.h"

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(std::function<void()> body) {
  if (IsAlive()) return false;
  if (m_thread.joinable()) m_thread.join();
  m_alive->store(true);
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  m_thread = std::thread([alive, body = std::move(body)] {
    try {
      body();
    } catch (...) {
      // A worker's failure must not take the process down; the body reports what it can itself.
    }
    alive->store(false);
    if (UiCallQueue* queue = UiCallQueue::Installed()) queue->Notify();
  });
  return true;
}

bool WorkerThread::IsAlive() const { return m_alive->load(); }

void WorkerThread::Join() {
  if (!m_thread.joinable()) return;
  UiCallQueue* queue = UiCallQueue::Installed();
  if (queue && IsUiThread() && m_thread.get_id() != std::this_thread::get_id()) {
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    queue->DrainUntil([alive] { return !alive->load(); });
  }
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();
    return;
  }
  m_thread.join();
}
