// Window messages without a windowing system: message targets registered under handles,
// a synchronous SendMessage, and the hook that runs a worker's send on the UI thread.
#pragma once

#include <functional>

#include "platform/win_types.h"

// Something that receives window messages (a frame, a control, a test's recorder).
class CMessageTarget {
 public:
  virtual ~CMessageTarget() = default;
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Registers a target and returns its handle; the target must be unregistered before it dies.
HWND RegisterMessageTarget(CMessageTarget* target);
void UnregisterMessageTarget(HWND hwnd);
bool IsWindow(HWND hwnd);

// Delivers the message to the target behind hwnd and returns its result. With no target registered under
// hwnd (null included) nothing happens and the result is 0. From a thread other than the UI thread, and with
// a UI dispatcher installed, the call runs on the UI thread while the sender waits.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs a call on the UI thread and returns when it has run. Installed by the GUI; without one, sends
// run on the sending thread.
using UiDispatcher = std::function<void(const std::function<void()>& call)>;
void SetUiDispatcher(UiDispatcher dispatcher);
// The dispatcher in force (empty when none).
UiDispatcher GetUiDispatcher();
// Sends that need not wait. With a poster installed, a worker's send is first offered to the poster; when the
// poster takes it (returns true after filling *result), the send returns at once and the poster delivers the
// message on the UI thread later (used to coalesce progress positions). The poster must not send itself.
using UiPoster = std::function<bool(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;
void SetUiPoster(UiPoster poster);

// Marks the calling thread as the UI thread (sends from it run directly).
void SetUiThread();
bool IsUiThread();

// A process-wide message number for a name, as RegisterWindowMessage gives: the same name gives the same
// number, starting at 0xC000.
UINT RegisterWindowMessage(const char16_t* name);
