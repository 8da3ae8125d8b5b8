// row_view: loads the biggest table of a database into the row view of the main window (run it under a display,
// e.g. xvfb-run -a) and holds the time against exporting the same table headless with the engine.
//
//   row_view DATABASE
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "app/wx/main_frame.h"
#include "app/wx/ui_dispatcher_wx.h"
#include "engine/catalog.h"
#include "engine/format_probe.h"
#include "platform/prompter.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

class BenchFrame : public CMainFrame {
 protected:
  void EndProcess(int) override {}
};

class SilentPrompter : public CPrompter {
 public:
  int MessageBox(const CString& text, const CString&, UINT type) override {
    if (!(type & MB_YESNO)) std::fprintf(stderr, "row_view: %s\n", text.ToUtf8().c_str());
    return (type & MB_YESNO) ? IDYES : IDOK;
  }
  bool ChooseSaveFile(const SaveFileRequest&, CString*) override { return false; }
  bool OpenAddress(const CString&) override { return false; }
};

void Pump() {
  while (wxEventLoopBase::GetActive() && wxEventLoopBase::GetActive()->Pending()) wxEventLoopBase::GetActive()->Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

long RssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: row_view DATABASE\n");
    return 2;
  }
  const CString path(argv[1]);

  // Headless: the application's run lists the tables; the biggest one is viewed and exported.
  CString error;
  TableEntry biggest;
  {
    RecoverySettings settings;
    settings.Path = path;
    std::unique_ptr<CHeadlessRecovery> run = RunHeadlessRecovery(settings, &error);
    if (!run) {
      std::fprintf(stderr, "row_view: %s\n", error.ToUtf8().c_str());
      return 1;
    }
    ULONGLONG most = 0;
    for (const TableEntry& t : run->TableList) {
      const ULONGLONG rows = run->Engine->CountRows(t.TdefPage);
      if (rows >= most) {
        most = rows;
        biggest = t;
      }
    }
  }
  // The scan's engine goes before the window's run; the export reopens the file afterwards.
  CMainFrameCore core;
  std::unique_ptr<MdbParent, void (*)(MdbParent*)> engine(nullptr, CloseEngine);

  // With the window: scan, then a click on the table's node until its rows are all in the list.
  wxApp::SetInstance(new BenchApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "row_view: no display\n");
    return 1;
  }
  InstallAppUiDispatcher();
  SilentPrompter prompter;
  SetPrompter(&prompter);
  auto* frame = new BenchFrame();
  frame->Create();
  frame->wxFrame::Show(true);
  frame->SetSize(1400, 900);
  for (int i = 0; i < 20; ++i) Pump();
  GetApp().DatabasePath = path;
  FileSettingsChoice choice;
  choice.Path = path;
  choice.ShowDeletedRecords = false;
  if (!frame->OnSettingsOk(choice)) {
    std::fprintf(stderr, "row_view: the file cannot be opened\n");
    return 1;
  }
  GetApp().SetRunning(1);
  frame->Worker.Start([frame] { CRecoveryFrame::ScanThreadProc(static_cast<CRecoveryFrame*>(frame)); });
  while (frame->Worker.IsAlive()) Pump();
  frame->Worker.Join();

  CXHtmlTreeCore& tree = frame->ObjectTree->Core();
  HTREEITEM node = nullptr;
  for (HTREEITEM root = tree.GetRootItem(); root && !node; root = tree.GetNextSiblingItem(root)) {
    if (!(tree.GetItemText(root) == u"Tables")) continue;
    for (HTREEITEM c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c))
      if (tree.GetItemText(c) == biggest.Name) node = c;
  }
  if (!node) {
    std::fprintf(stderr, "row_view: no node for %s\n", biggest.Name.ToUtf8().c_str());
    for (int i = 0; i < frame->LogList->GetRowCount(); ++i) std::fprintf(stderr, "  %s\n", frame->LogList->GetRowText(i).ToUtf8().c_str());
    return 1;
  }
  const long rssBefore = RssKb();
  int firstRowsMs = -1;
  auto start = std::chrono::steady_clock::now();
  SendMessage(frame->GetSafeHwnd(), WM_TREE_ITEM_CLICKED, 0, reinterpret_cast<LPARAM>(node));
  while (frame->Worker.IsAlive()) {
    Pump();
    if (firstRowsMs < 0 && frame->RecordPane->RecordList->GetItemCount() > 0)
      firstRowsMs = static_cast<int>(Seconds(start) * 1000);
  }
  frame->Worker.Join();
  Pump();
  const double viewSeconds = Seconds(start);
  const long shown = frame->RecordPane->RecordList->GetItemCount();
  const long rssAfter = RssKb();
  const size_t textMb = frame->RowList.TextUnitsHeld() * 2 / (1024 * 1024);
  frame->wxFrame::Destroy();
  Pump();
  start = std::chrono::steady_clock::now();
  engine.reset(OpenAndScan(path, JetVersion::Unknown, &error));
  if (!engine) return 1;
  engine->Frame = &core;
  start = std::chrono::steady_clock::now();
  engine->ExportTable(biggest.TdefPage, biggest.Name, 0, path);
  const double exportSeconds = Seconds(start);
  const ULONGLONG exported = engine->ExportedRowCount();
  engine.reset();
  std::printf("table %s: export %llu rows %.2f s; row view %ld rows %.2f s (first rows after %d ms); ratio %.2f; "
              "row list memory %.0f MB (%zu MB of text)\n",
              biggest.Name.ToUtf8().c_str(), static_cast<unsigned long long>(exported), exportSeconds, shown,
              viewSeconds, firstRowsMs, viewSeconds / exportSeconds, (rssAfter - rssBefore) / 1024.0,
              textMb);
  SetPrompter(nullptr);
  UninstallAppUiDispatcher();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
