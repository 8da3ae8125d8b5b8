// UiCallQueue: calls from worker threads waiting to run on the UI thread, with coalescing of
// fire-and-forget messages (progress positions) so that a burst of sends stays cheap.
#pragma once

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
  size_t Drain();
  // UI side: waits until done() answers true, running calls as they arrive. done is tested after every
  // Notify, after every batch, and at least every 50 ms.
  void DrainUntil(const std::function<bool()>& done);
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
  struct Item {
    const std::function<void()>* call = nullptr;  // null: a coalesced send
    Waiter* waiter = nullptr;
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  struct Coalesced {
    UINT message;
    LRESULT result;
    NoEffect noEffect;
  };

  // Appends under the lock; returns the waker to call (outside the lock) when a wake is due.
  Waker PushLocked(const Item& item);

  std::mutex m_lock;
  std::condition_variable m_doneCv;  // senders wait for their call
  std::condition_variable m_uiCv;    // DrainUntil waits for work or a notification
  std::vector<Item> m_pending;
  std::vector<Coalesced> m_coalesced;
  Waker m_waker;
  bool m_wakePending = false;
  bool m_notified = false;
  bool m_abandoned = false;
};
