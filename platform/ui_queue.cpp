// The UI call queue: blocking calls and coalesced sends from worker threads, drained on the UI thread.
#include "platform/ui_queue.h"

#include <atomic>
#include <chrono>

#include "platform/messages.h"

namespace {
std::atomic<UiCallQueue*> g_installed{nullptr};
}  // namespace

UiCallQueue::~UiCallQueue() {
  if (Installed() == this) Uninstall();
  Abandon();
}

void UiCallQueue::SetWaker(Waker waker) {
  std::lock_guard guard(m_lock);
  m_waker = std::move(waker);
}

void UiCallQueue::SetCoalesced(UINT message, LRESULT result, NoEffect noEffect) {
  std::lock_guard guard(m_lock);
  for (Coalesced& c : m_coalesced) {
    if (c.message == message) {
      c = {message, result, noEffect};
      return;
    }
  }
  m_coalesced.push_back({message, result, noEffect});
}

UiCallQueue::Waker UiCallQueue::PushLocked(const Item& item) {
  bool wasEmpty = m_pending.empty();
  m_pending.push_back(item);
  m_uiCv.notify_all();
  if (wasEmpty && !m_wakePending && m_waker) {
    m_wakePending = true;
    return m_waker;
  }
  return nullptr;
}

void UiCallQueue::RunAndWait(const std::function<void()>& call) {
  Waiter waiter;
  Waker wake;
  {
    std::lock_guard guard(m_lock);
    if (m_abandoned) return;
    Item item;
    item.call = &call;
    item.waiter = &waiter;
    wake = PushLocked(item);
  }
  if (wake) wake();
  {
    std::unique_lock guard(m_lock);
    m_doneCv.wait(guard, [&] { return waiter.done; });
  }
  if (waiter.error) std::rethrow_exception(waiter.error);
}

bool UiCallQueue::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  Waker wake;
  {
    std::lock_guard guard(m_lock);
    const Coalesced* rule = nullptr;
    for (const Coalesced& c : m_coalesced) {
      if (c.message == message) rule = &c;
    }
    if (!rule) return false;
    *result = rule->result;
    if (m_abandoned || (rule->noEffect && rule->noEffect(wParam, lParam))) return true;
    // Replace a pending send of the same message to the same target, unless a waiting call stands after it:
    // everything before a waiting call runs before it, so the order of effects is kept.
    for (auto it = m_pending.rbegin(); it != m_pending.rend() && !it->call; ++it) {
      if (it->hwnd == hwnd && it->message == message) {
        it->wParam = wParam;
        it->lParam = lParam;
        return true;
      }
    }
    Item item;
    item.hwnd = hwnd;
    item.message = message;
    item.wParam = wParam;
    item.lParam = lParam;
    wake = PushLocked(item);
  }
  if (wake) wake();
  return true;
}

size_t UiCallQueue::Drain() {
  std::vector<Item> batch;
  {
    std::lock_guard guard(m_lock);
    batch.swap(m_pending);
    m_wakePending = false;
  }
  for (Item& item : batch) {
    if (!item.call) {
      SendMessage(item.hwnd, item.message, item.wParam, item.lParam);
      continue;
    }
    std::exception_ptr error;
    try {
      (*item.call)();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard guard(m_lock);
    item.waiter->error = error;
    item.waiter->done = true;
    m_doneCv.notify_all();
  }
  return batch.size();
}

void UiCallQueue::DrainUntil(const std::function<bool()>& done) {
  for (;;) {
    Drain();
    if (done()) return;
    std::unique_lock guard(m_lock);
    m_uiCv.wait_for(guard, std::chrono::milliseconds(50), [&] { return !m_pending.empty() || m_notified; });
    m_notified = false;
  }
}

void UiCallQueue::Notify() {
  std::lock_guard guard(m_lock);
  m_notified = true;
  m_uiCv.notify_all();
}

void UiCallQueue::Abandon() {
  std::lock_guard guard(m_lock);
  m_abandoned = true;
  for (Item& item : m_pending) {
    if (item.waiter) item.waiter->done = true;
  }
  m_pending.clear();
  m_doneCv.notify_all();
  m_uiCv.notify_all();
}

void UiCallQueue::Install() {
  SetUiThread();
  SetUiDispatcher([this](const std::function<void()>& call) { RunAndWait(call); });
  SetUiPoster([this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) { return Post(h, m, w, l, r); });
  g_installed.store(this);
}

void UiCallQueue::Uninstall() {
  UiCallQueue* self = this;
  if (g_installed.compare_exchange_strong(self, nullptr)) {
    SetUiPoster(nullptr);
    SetUiDispatcher(nullptr);
  }
}

UiCallQueue* UiCallQueue::Installed() { return g_installed.load(); }

size_t UiCallQueue::PendingCount() {
  std::lock_guard guard(m_lock);
  return m_pending.size();
}
