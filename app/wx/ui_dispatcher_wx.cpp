// The wx glue of the UI call queue.
#include "app/wx/ui_dispatcher_wx.h"

#include <wx/app.h>
#include <wx/timer.h>

#include "app/main_frame_base.h"
#include "platform/ui_queue.h"

namespace {

// Drains the queue; a progress position held back for pacing is picked up by a one-shot timer.
class PacedDrain : public wxTimer {
 public:
  void Run() {
    bool deferred = false;
    WxUiQueue().Drain(UiCallQueue::kPace, &deferred);
    if (deferred && !IsRunning()) StartOnce(static_cast<int>(UiCallQueue::kPace.count()));
  }
  void Notify() override { Run(); }
};

PacedDrain& Drainer() {
  static PacedDrain* drainer = new PacedDrain();
  return *drainer;
}

}  // namespace

UiCallQueue& WxUiQueue() {
  static UiCallQueue* queue = new UiCallQueue();  // outlives every window and worker
  return *queue;
}

void InstallAppUiDispatcher() {
  UiCallQueue& queue = WxUiQueue();
  queue.SetWaker([] {
    if (wxTheApp) wxTheApp->CallAfter([] { Drainer().Run(); });
  });
  CMainFrameBase::RegisterCoalescedReports(queue);
  queue.Install();
}

void UninstallAppUiDispatcher() {
  WxUiQueue().Uninstall();
  WxUiQueue().Drain();
}
