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
  size_t count = m_coalescedCount.load();
  for (size_t i = 0; i < count; ++i) {
    if (m_coalesced[i].message == message) {
      m_coalesced[i].result = result;
      m_coalesced[i].noEffect = noEffect;
      return;
    }
  }
  if (count == kMaxCoalesced) return;
  m_coalesced[count].message = message;
  m_coalesced[count].result = result;
  m_coalesced[count].noEffect = noEffect;
  m_coalescedCount.store(count + 1);  // published last: senders read the rules without the lock
}

UiCallQueue::Waker UiCallQueue::PushLocked(const Item& item) {
  bool wasEmpty = m_pending.empty();
  m_pending.push_back(item);
  if (item.call) ++m_waitingCalls;
  if (m_uiWaiting && item.call) m_uiCv.notify_all();
  if (item.call && m_deferred && m_waker) {
    m_deferred = false;
    return m_waker;
  }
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
  Coalesced* rule = nullptr;
  size_t count = m_coalescedCount.load();
  for (size_t i = 0; i < count; ++i) {
    if (m_coalesced[i].message == message) rule = &m_coalesced[i];
  }
  if (!rule) return false;
  *result = rule->result;
  if (rule->noEffect && rule->noEffect(wParam, lParam)) return true;

  // Fast path: the slot's item is still waiting, so the new value only replaces the old one.
  bool ownsSlot = rule->slotHwnd.load() == hwnd && rule->slotLParam == lParam;
  if (ownsSlot && rule->slotQueued.load()) {
    rule->slotWParam.store(wParam);
    if (rule->slotQueued.load()) return true;
    // The drain took the item meanwhile (it may have read the old value): queue the new one.
  }

  Waker wake;
  {
    std::lock_guard guard(m_lock);
    if (m_abandoned) return true;
    if (!rule->slotHwnd.load()) {
      rule->slotLParam = lParam;
      rule->slotHwnd.store(hwnd);
      ownsSlot = true;
    }
    Item item;
    item.hwnd = hwnd;
    item.message = message;
    item.wParam = wParam;
    item.lParam = lParam;
    if (ownsSlot) {
      rule->slotWParam.store(wParam);
      if (rule->slotQueued.load()) return true;  // queued by another sender meanwhile
      rule->slotQueued.store(true);
      item.slot = rule;
    } else {
      // Replace a pending send of the same message to the same target, unless a waiting call stands after it:
      // everything before a waiting call runs before it, so the order of effects is kept.
      for (auto it = m_pending.rbegin(); it != m_pending.rend() && !it->call; ++it) {
        if (!it->slot && it->hwnd == hwnd && it->message == message) {
          it->wParam = wParam;
          it->lParam = lParam;
          return true;
        }
      }
    }
    wake = PushLocked(item);
  }
  if (wake) wake();
  return true;
}

size_t UiCallQueue::Drain(std::chrono::milliseconds pace, bool* deferred) {
  if (deferred) *deferred = false;
  std::vector<Item> batch;
  {
    std::lock_guard guard(m_lock);
    auto now = std::chrono::steady_clock::now();
    if (pace.count() > 0 && m_pending.size() == 1 && m_pending.back().slot && now - m_lastCoalesced < pace) {
      // Only a progress position waits and the last one went out a moment ago: keep collecting.
      if (deferred) *deferred = true;
      m_deferred = true;
      return 0;
    }
    batch.swap(m_pending);
    m_deferred = false;
    m_waitingCalls = 0;
    m_wakePending = false;
    for (const Item& item : batch) {
      if (item.slot) m_lastCoalesced = now;
    }
  }
  for (Item& item : batch) {
    if (!item.call) {
      WPARAM wParam = item.wParam;
      if (item.slot) {
        item.slot->slotQueued.store(false);  // before reading: a later send then queues anew
        wParam = item.slot->slotWParam.load();
      }
      SendMessage(item.hwnd, item.message, wParam, item.lParam);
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
    m_uiWaiting = true;
    m_uiCv.wait_for(guard, kPace, [&] { return m_waitingCalls > 0 || m_notified; });
    m_uiWaiting = false;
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
    if (item.slot) item.slot->slotQueued.store(false);
  }
  m_pending.clear();
  m_waitingCalls = 0;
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
