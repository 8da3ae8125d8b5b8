// Cost of a burst of progress reports from a worker: 200,000 WM_PROGRESS_SETPOS sends, once with no GUI
// attached (sends run on the worker) and once to the real main frame through the UI dispatcher (run it
// under a display, e.g. xvfb-run -a). Prints the medians of several runs and their ratio.
//   report_messages [DATABASE]   with a file, also the page scan of that file (one report per page), headless
//                                and with the window attached.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/main_frame_base.h"
#include "engine/catalog.h"
#include "engine/format_probe.h"
#include "app/wx/main_frame.h"
#include "app/wx/ui_dispatcher_wx.h"
#include "platform/worker_thread.h"

namespace {

constexpr int kSends = 200000;
constexpr int kRuns = 7;
using Clock = std::chrono::steady_clock;

// The frame's report handling with plain values for widgets.
class HeadlessFrame : public CMainFrameBase {
 public:
  int pos = 0, lower = 0, upper = 0;

 protected:
  void ProgressSetPos(int p) override { pos = p; }
  void ProgressSetRange(int lo, int hi) override {
    lower = lo;
    upper = hi;
  }
  void CaptionBarSetText(const CString&) override {}
  void CaptionBarShow() override {}
  void LogListAppend(const CString&) override {}
  int LogListCount() const override { return 0; }
  CString LogListText(int) const override { return CString(); }
  int ObjectTreeCount() const override { return 0; }
  void ShowAboutBox() override {}
};

// One burst from a worker thread; returns the worker's time in milliseconds. With uiLoop the UI thread runs
// its event loop meanwhile (as during a scan), else it waits in Join (as the close handler does).
double Burst(HWND hwnd, WorkerThread& worker, bool uiLoop = false);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Pump(int ms);

double Burst(HWND hwnd, WorkerThread& worker, bool uiLoop) {
  std::atomic<double> ms{0};
  worker.Start([&] {
    SendMessage(hwnd, WM_PROGRESS_SETRANGE, 0, kSends);
    auto t0 = Clock::now();
    for (int i = 1; i <= kSends; ++i) SendMessage(hwnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(i), 0);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  });
  if (uiLoop) {
    while (worker.IsAlive()) Pump(1);
  }
  worker.Join();
  return ms;
}

// The page scan of path on a worker, its reports sent to hwnd; the worker's time in milliseconds.
double Scan(const char* path, HWND hwnd, WorkerThread& worker, bool uiLoop) {
  std::atomic<double> ms{0};
  worker.Start([&] {
    CFile probe;
    JetVersion version = JetVersion::Unknown;
    if (probe.Open(CString(path), CFile::modeRead)) version = DetectFormat(probe);
    probe.Close();
    MdbParent* engine = CreateEngine(version);
    if (!engine || !engine->OpenSourceFile(CString(path))) {
      delete engine;
      return;
    }
    engine->NotifyWnd = hwnd;
    auto t0 = Clock::now();
    engine->TdefPages = engine->ScanPages();
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    CloseEngine(engine);
  });
  if (uiLoop) {
    while (worker.IsAlive()) Pump(1);
  }
  worker.Join();
  return ms;
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void Pump(int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    while (wxEventLoopBase::GetActive()->Pending()) wxEventLoopBase::GetActive()->Dispatch();
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* database = argc > 1 ? argv[1] : nullptr;
  std::vector<double> headless, attached, attachedShown, scanHeadless, scanAttached;
  {
    HeadlessFrame frame;
    for (int r = 0; r < kRuns; ++r) headless.push_back(Burst(frame.GetSafeHwnd(), frame.Worker));
    if (frame.pos != kSends) std::printf("headless: bar ended at %d\n", frame.pos);
    if (database)
      for (int r = 0; r < 3; ++r) scanHeadless.push_back(Scan(database, frame.GetSafeHwnd(), frame.Worker, false));
  }
  if (database) std::printf("scan of %s, headless: %.1f ms (median of 3)\n", database, Median(scanHeadless));
  std::printf("headless: %d sends in %.2f ms (median of %d), %.1f ns per send\n", kSends, Median(headless), kRuns,
              Median(headless) * 1e6 / kSends);

  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::printf("attached: no display, skipped (run under xvfb-run -a)\n");
    return 0;
  }
  std::string config = "/tmp/varazi_bench_cfg";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  wxApp::SetInstance(new BenchApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  {
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    InstallAppUiDispatcher();
    auto* frame = new CMainFrame();
    if (!frame->Create()) return 1;
    frame->wxFrame::Show(true);
    frame->StatusBar->ProgressCtrl->Show();
    Pump(2500);  // the splash comes and goes
    std::vector<double> joined;
    for (int r = 0; r < kRuns; ++r) joined.push_back(Burst(frame->GetSafeHwnd(), frame->Worker, false));
    std::printf("attached, UI waiting in Join: %.2f ms (median of %d), %.1f ns per send\n", Median(joined), kRuns,
                Median(joined) * 1e6 / kSends);
    for (int r = 0; r < kRuns; ++r) {
      auto t0 = Clock::now();
      attached.push_back(Burst(frame->GetSafeHwnd(), frame->Worker, true));
      // Until the bar shows the last position.
      while (frame->StatusBar->ProgressCtrl->GetValue() != kSends) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::yield();
      }
      attachedShown.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    double ratio = std::max(Median(attached), Median(joined)) / Median(headless);
    std::printf("attached, UI in its event loop: %d sends in %.2f ms (median of %d), %.1f ns per send; bar at the end after %.2f ms\n",
                kSends, Median(attached), kRuns, Median(attached) * 1e6 / kSends, Median(attachedShown));
    std::printf("ratio attached (slower of the two) / headless: %.2f\n", ratio);
    if (database) {
      for (int r = 0; r < 3; ++r) scanAttached.push_back(Scan(database, frame->GetSafeHwnd(), frame->Worker, true));
      std::printf("scan with the window attached: %.1f ms (median of 3); attached / headless %.2f\n",
                  Median(scanAttached), Median(scanAttached) / Median(scanHeadless));
    }
    frame->wxFrame::Destroy();
    Pump(50);
    UninstallAppUiDispatcher();
  }
  wxEntryCleanup();
  return 0;
}
