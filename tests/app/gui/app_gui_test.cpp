// The main window under a display: layout and widget state, worker reports, About, and Close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/ribbon/buttonbar.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/wx/about_dlg.h"
#include "app/wx/main_frame.h"
#include "app/wx/ui_dispatcher_wx.h"
#include "app/wx/wx_text.h"
#include "platform/settings_store.h"
#include "platform/worker_thread.h"
#include "tests/app/fake_frame.h"

namespace {

// Set in main from DISPLAY. When it is false, no wx application is created and every MainWindow
// test skips in SetUp.
bool g_haveDisplay = false;

// OnInit does nothing; main runs its own event loop around the tests.
class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs the event loop for ms milliseconds (pending calls included).
void Pump(int ms) {
  // Each round dispatches native events, then queued events and calls, then idle handlers, then
  // sleeps 5 ms. At least one round runs even for ms 0. It needs the active event loop that main
  // activates.
  wxStopWatch sw;
  do {
    while (wxEventLoopBase::GetActive()->Pending()) wxEventLoopBase::GetActive()->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  } while (sw.Time() < ms);
}

// A main frame whose close handler records the end instead of ending the test.
class TestFrame : public CMainFrame {
 public:
  bool ended = false;
  int endedWith = 0;

 protected:
  // Recording the end code instead of ending keeps the test process alive after a confirmed close.
  void EndProcess(int code) override {
    ended = true;
    endedWith = code;
  }
};

class MainWindow : public testing::Test {
 protected:
  // The 300 ms pump lets the maximized layout and the first paint happen before any size or
  // screenshot check.
  void SetUp() override {
    if (!g_haveDisplay) GTEST_SKIP() << "no display";
    frame = new TestFrame();
    ASSERT_TRUE(frame->Create());
    frame->wxFrame::Show(true);
    frame->Maximize(true);
    Pump(300);
  }
  void TearDown() override {
    // Destroy only queues the deletion; the pump lets it take place before the next test creates
    // its frame.
    if (frame) frame->wxFrame::Destroy();
    Pump(50);
  }
  TestFrame* frame = nullptr;
};

}  // namespace

TEST_F(MainWindow, ShowsRibbonPanesAndRecordView) {
  // Ribbon: one page, the six commands in order.
  ASSERT_TRUE(frame->RibbonBar->IsShown());
  wxRibbonButtonBar* buttons = nullptr;
  // The walk follows only the first child at each level, so it finds the button bar only if it
  // lies on that chain.
  for (wxWindow* w = frame->RibbonBar; w;) {
    buttons = wxDynamicCast(w, wxRibbonButtonBar);
    if (buttons) break;
    wxWindowList& kids = w->GetChildren();
    w = kids.empty() ? nullptr : kids.front();
  }
  ASSERT_NE(buttons, nullptr);
  ASSERT_EQ(buttons->GetButtonCount(), 6u);
  const int ids[] = {ID_OPEN_DATABASE, ID_STOP_PROCESS, ID_SAVE_RECOVERED, ID_SAVE_LOG, ID_OPEN_HELP, ID_SHOW_ABOUT};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(buttons->GetItemId(buttons->GetItem(i)), ids[i]);

  // Panes: the folder pane on the left, fixed there; the log pane at the bottom without caption.
  wxAuiPaneInfo& folder = frame->DockManager.GetPane(frame->FileView);
  EXPECT_TRUE(folder.IsShown());
  EXPECT_EQ(folder.dock_direction, wxAUI_DOCK_LEFT);
  EXPECT_EQ(folder.caption, "Folder List");
  EXPECT_FALSE(folder.HasCloseButton());
  EXPECT_FALSE(folder.IsFloatable());
  EXPECT_FALSE(folder.IsRightDockable());
  wxAuiPaneInfo& output = frame->DockManager.GetPane(frame->OutputWnd);
  EXPECT_TRUE(output.IsShown());
  EXPECT_EQ(output.dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_FALSE(output.HasCaption());
  EXPECT_TRUE(frame->FileView->IsShownOnScreen());
  EXPECT_TRUE(frame->OutputWnd->IsShownOnScreen());
  wxRect tree = frame->ObjectTree->GetRect(), pane = frame->FileView->GetClientRect();
  EXPECT_EQ(tree, wxRect(1, 1, pane.width - 2, pane.height - 2));  // one-pixel gap for the frame line

  // Log list: one 1500-pixel column, no header. Record pane: the empty read-only query text shows.
  EXPECT_EQ(frame->LogList->GetColumnCount(), 1);
  EXPECT_EQ(frame->LogList->GetColumnWidth(0), 1500);
  EXPECT_TRUE(frame->LogList->HasFlag(wxLC_NO_HEADER));
  ASSERT_NE(frame->RecordPane, nullptr);
  EXPECT_TRUE(frame->RecordPane->QueryText->IsShownOnScreen());
  EXPECT_FALSE(frame->RecordPane->QueryText->IsEditable());
  EXPECT_TRUE(frame->RecordPane->QueryText->IsMultiLine());
  EXPECT_FALSE(frame->RecordPane->RecordList->IsShown());
  EXPECT_EQ(frame->RecordPane->QueryText->GetSize(), frame->RecordPane->GetClientSize());

  // Caption bar, status bar and the hidden progress control placed at x 270.
  EXPECT_EQ(frame->CaptionBar->GetText(), "Quorin MS Access Varazi");
  EXPECT_EQ(frame->StatusBar->GetStatusText(), ToWx(kAppTitle));
  EXPECT_FALSE(frame->StatusBar->ProgressCtrl->IsShown());
  EXPECT_EQ(frame->StatusBar->ProgressCtrl->GetPosition().x, 270);
  // The progress control gets the client width minus 520, clamped to zero on a narrow bar.
  EXPECT_EQ(frame->StatusBar->ProgressCtrl->GetSize().x, std::max(frame->StatusBar->GetClientSize().x - 520, 0));
  EXPECT_EQ(GetApp().AppLook, 215);
  EXPECT_EQ(ReadAppLook(AppSettingsStore()), 215);

  // A screenshot of the window that is not blank.
  wxSize size = frame->GetClientSize();
  wxBitmap shot(size);
  {
    wxClientDC src(frame);
    wxMemoryDC dst(shot);
    dst.Blit(0, 0, size.x, size.y, &src, 0, 0);
  }
  wxImage image = shot.ConvertToImage();
  std::set<unsigned long> colours;
  // Every seventh pixel in each direction is sampled, and the distinct colours are counted; more
  // than eight is taken as a drawn window.
  for (int y = 0; y < image.GetHeight(); y += 7) {
    for (int x = 0; x < image.GetWidth(); x += 7) {
      colours.insert((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
    }
  }
  // Written to the current directory for looking at after the run.
  image.SaveFile("main_window.png", wxBITMAP_TYPE_PNG);
  EXPECT_GT(colours.size(), 8u);
}

// The worker sends 5000 positions and a log line every 50 steps, which gives 100 rows, the last
// one "page 5000". Each send waits for the UI thread, so Join must drain the UI call queue
// installed in main, or the worker would never finish.
TEST_F(MainWindow, WorkerReportsReachTheLogAndTheBar) {
  frame->StatusBar->ProgressCtrl->Show();
  HWND h = frame->GetSafeHwnd();
  WorkerThread worker;
  worker.Start([&] {
    SendMessage(h, WM_PROGRESS_SETRANGE, 0, 5000);
    for (int i = 1; i <= 5000; ++i) {
      SendMessage(h, WM_PROGRESS_SETPOS, static_cast<WPARAM>(i), 0);
      if (i % 50 == 0) {
        // The worker writes LogLine just before each send. The send waits until the frame has
        // handled the message, so the next Format cannot overwrite a line not yet read.
        frame->LogLine.Format("page %d", i);
        SendMessage(h, WM_ADD_LOG_LINE, 0, 0);
      }
    }
    frame->CaptionText = u"Scanning process completed for the selected file.";
    SendMessage(h, WM_SHOW_CAPTION_TEXT, 0, 0);
  });
  worker.Join();
  Pump(100);
  EXPECT_EQ(frame->LogList->GetItemCount(), 100);
  EXPECT_EQ(frame->LogList->GetItemText(99), "page 5000");
  EXPECT_EQ(frame->StatusBar->ProgressCtrl->GetRange(), 5000);
  EXPECT_EQ(frame->StatusBar->ProgressCtrl->GetValue(), 5000);
  EXPECT_EQ(frame->CaptionBar->GetText(), "Scanning process completed for the selected file.");
}

TEST_F(MainWindow, AboutOpensAndCloses) {
  bool seen = false;
  // The queued call runs inside the About dialog's modal loop; pressing OK there is what lets
  // OnShowAbout return. seen proves that the call ran at all.
  wxTheApp->CallAfter([&] {
    auto* dlg = wxDynamicCast(wxWindow::FindWindowById(IDD_ABOUT_BOX), CKorvaneAboutDlg);
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->GetTitle(), ToWx(kAppTitle));
    EXPECT_EQ(dlg->TitleText->GetLabel(), ToWx(kAppTitle));
    EXPECT_TRUE(dlg->SupportMailLink->GetURL().StartsWith("mailto:"));
    EXPECT_EQ(dlg->WebsiteLink->GetToolTipText(), "Company website");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dlg->FindWindow(wxID_OK));
    // The button event goes straight to the OK button's handler instead of a simulated click.
    dlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
  });
  frame->OnShowAbout();  // modal until OK
  EXPECT_TRUE(seen);
}

TEST_F(MainWindow, CloseAsksThenEnds) {
  ScriptedPrompter prompter;
  // The answers are used in order: the first Close gets No and the window stays; the second gets
  // Yes and the process ends with -1.
  prompter.answers = {IDNO, IDYES};
  frame->Close();  // the window's close button
  EXPECT_FALSE(frame->ended);
  frame->Close();
  EXPECT_TRUE(frame->ended);
  EXPECT_EQ(frame->endedWith, -1);
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[1].text, CString(kTextCloseQuestion));
  EXPECT_EQ(FromWx(frame->LogList->GetItemText(frame->LogList->GetItemCount() - 1)), CString(kTextClosed));
}

// When tests are only being listed, main returns before wx starts. The config folder is set per
// process, so the application look is read and written away from the user's own settings. The
// explicit event loop and the UI dispatcher stay active for all tests, which Pump, the modal
// dialog and WorkerThread::Join depend on.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const char* display = std::getenv("DISPLAY");
  std::string config = testing::TempDir() + "varazi_gui_cfg_" + std::to_string(getpid());
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // An unset or empty DISPLAY counts as no display.
  g_haveDisplay = display && *display;
  if (!g_haveDisplay) return RUN_ALL_TESTS();
  wxApp::SetInstance(new TestApp());
  // wxEntryStart initializes wx without running the application's main loop.
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  int result;
  {
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    InstallAppUiDispatcher();
    result = RUN_ALL_TESTS();
    UninstallAppUiDispatcher();
  }
  wxEntryCleanup();
  return result;
}
