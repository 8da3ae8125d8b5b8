// UiCallQueue: calls from worker threads waiting to run on the UI thread, with coalescing of
// fire-and-forget messages (progress positions) so that a burst of sends stays cheap.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/win_types.h"

class UiCallQueue {
 public:
  // Called, from any thread, when the queue turns non-empty and no wake is outstanding; the GUI answers by
  // calling Drain on the UI thread soon (for instance through its event loop).
  using Waker = std::function<void()>;
  // A send whose effect is nothing (for instance a progress position of 0) may be dropped altogether.
  using NoEffect = bool (*)(WPARAM wParam, LPARAM lParam);

  UiCallQueue() = default;
  ~UiCallQueue();
  UiCallQueue(const UiCallQueue&) = delete;
  UiCallQueue& operator=(const UiCallQueue&) = delete;

  void SetWaker(Waker waker);
  // Sends of message from workers no longer wait: only the latest pending one per target is delivered, and
  // the sender gets result at once. noEffect (may be null) names sends that are dropped.
  void SetCoalesced(UINT message, LRESULT result, NoEffect noEffect);

  // Worker side: runs call on the UI thread and returns when it has run. An exception thrown by the call
  // is rethrown here. After Abandon, returns without running it.
  void RunAndWait(const std::function<void()>& call);
  // Worker side: takes a send of a coalesced message; false when message is not coalesced.
  bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // UI side: runs every pending call in arrival order; returns how many ran (coalesced sends count once).
  // With a pace, a coalesced send that is the last pending item and whose message was delivered less than
  // pace ago stays pending (no wake is asked for it); *deferred then says to drain again after pace.
  size_t Drain(std::chrono::milliseconds pace = std::chrono::milliseconds(0), bool* deferred = nullptr);
  // UI side: waits until done() answers true, running calls as they arrive: waiting calls at once,
  // coalesced sends at most every kPace. done is tested after every Notify and every batch.
  void DrainUntil(const std::function<bool()>& done);
  // How often coalesced sends reach the screen at most (about a frame of the display).
  static constexpr std::chrono::milliseconds kPace{10};
  // Wakes a DrainUntil so that it tests its condition again (a worker calls it when it ends).
  void Notify();
  // Releases every waiting sender without running its call and refuses further calls (shutdown).
  void Abandon();

  // Installs this queue as the process's UI dispatcher and poster, with the calling thread as the UI
  // thread; Uninstall removes it. Installed() is the queue in force, or null.
  void Install();
  void Uninstall();
  static UiCallQueue* Installed();

  size_t PendingCount();

 private:
  struct Waiter {
    bool done = false;
    std::exception_ptr error;
  };
  struct Coalesced;
  struct Item {
    const std::function<void()>* call = nullptr;  // null: a coalesced send
    Waiter* waiter = nullptr;
    Coalesced* slot = nullptr;  // a send whose position lives in the rule's fast slot
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  // A coalesced message. Its fast slot serves the first target that sends it with one lParam: while the
  // slot's item is queued, a send only stores its wParam (no lock); the drain clears queued before it reads
  // the value, and a sender re-checks queued after its store, so the last value is never lost.
  struct Coalesced {
    UINT message = 0;
    LRESULT result = 0;
    NoEffect noEffect = nullptr;
    std::atomic<HWND> slotHwnd{nullptr};
    LPARAM slotLParam = 0;
    std::atomic<WPARAM> slotWParam{0};
    std::atomic<bool> slotQueued{false};
  };
  static constexpr size_t kMaxCoalesced = 8;

  // Appends under the lock; returns the waker to call (outside the lock) when a wake is due.
  Waker PushLocked(const Item& item);

  std::mutex m_lock;
  std::condition_variable m_doneCv;  // senders wait for their call
  std::condition_variable m_uiCv;    // DrainUntil waits for work or a notification
  std::vector<Item> m_pending;
  std::array<Coalesced, kMaxCoalesced> m_coalesced;
  std::atomic<size_t> m_coalescedCount{0};
  Waker m_waker;
  bool m_wakePending = false;
  int m_waitingCalls = 0;   // blocking calls in m_pending
  bool m_uiWaiting = false; // a DrainUntil sleeps on m_uiCv
  bool m_deferred = false;  // Drain held a position back; a waiting call must wake the UI itself
  std::chrono::steady_clock::time_point m_lastCoalesced{};
  bool m_notified = false;
  bool m_abandoned = false;
};
