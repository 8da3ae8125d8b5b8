// The recovery run through the main window under a display: Open through the settings dialog, the scan's log
// lines, a click on a table and on a query, Stop during the scan of a large file, a screenshot, and Save through
// the save dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>

#include "app/app_state.h"
#include "app/recovery_texts.h"
#include "app/wx/file_settings_dlg.h"
#include "app/wx/main_frame.h"
#include "app/wx/ui_dispatcher_wx.h"
#include "app/wx/wx_text.h"
#include "tests/corpus_common.h"
#include "tests/workflow/test_prompter.h"

namespace {

bool g_haveDisplay = false;

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void Pump(int ms) {
  wxStopWatch sw;
  do {
    while (wxEventLoopBase::GetActive() && wxEventLoopBase::GetActive()->Pending()) wxEventLoopBase::GetActive()->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxMilliSleep(2);
  } while (sw.Time() < ms);
}

// Pumps until the frame's worker has ended (at most ms).
bool WaitIdle(CMainFrame* frame, int ms) {
  wxStopWatch sw;
  while (frame->Worker.IsAlive() && sw.Time() < ms) Pump(10);
  Pump(20);
  return !frame->Worker.IsAlive();
}

class TestFrame : public CMainFrame {
 protected:
  void EndProcess(int) override {}
};

std::string CorpusFile(const char* relative) {
#ifdef VARAZI_CORPUS_DIR
  const std::filesystem::path source = std::filesystem::path(VARAZI_CORPUS_DIR) / relative;
  if (!std::filesystem::exists(source)) return {};
  // A private copy: the run opens its file exclusively while other tests read the corpus.
  const std::filesystem::path copy = std::filesystem::temp_directory_path() / ("varazi_gui_" + source.filename().string());
  corpus::CopyWritable(source, copy);
  return copy.string();
#else
  return {};
#endif
}

class WorkflowWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!g_haveDisplay) GTEST_SKIP() << "no display";
    GetApp().SetRunning(0);
    frame = new TestFrame();
    ASSERT_TRUE(frame->Create());
    frame->wxFrame::Show(true);
    frame->SetSize(1400, 900);
    Pump(300);
  }
  void TearDown() override {
    if (frame) frame->wxFrame::Destroy();
    Pump(50);
  }
  // Runs Open and answers the settings dialog with path (and the advanced mode when asked).
  void OpenThroughDialog(const std::string& path, bool advanced = false) {
    wxTheApp->CallAfter([path, advanced] {
      CKorvaneFileSettingsDlg* dlg = CKorvaneFileSettingsDlg::Active;
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->ModeCombo->GetStringSelection(), "Standard Mode");
      EXPECT_EQ(dlg->VersionCombo->GetStringSelection(), "Auto Detect");
      EXPECT_TRUE(dlg->DeletedRecordsCheck->GetValue());
      dlg->PathEdit->SetValue(wxString::FromUTF8(path));
      if (advanced) dlg->ModeCombo->SetSelection(1);
      dlg->DeletedRecordsCheck->SetValue(false);
      wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
      click.SetEventObject(dlg->OkButton);
      dlg->OkButton->GetEventHandler()->ProcessEvent(click);
    });
    frame->OnOpenDatabase();
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> out;
    for (int i = 0; i < frame->LogList->GetRowCount(); ++i) out.push_back(frame->LogList->GetRowText(i).ToUtf8());
    return out;
  }
  HTREEITEM Child(HTREEITEM parent, const char16_t* text) {
    CXHtmlTreeCore& tree = frame->ObjectTree->Core();
    for (HTREEITEM c = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); c; c = tree.GetNextSiblingItem(c))
      if (tree.GetItemText(c) == text) return c;
    return nullptr;
  }
  TestFrame* frame = nullptr;
  RecordingPrompter prompter;
};

}  // namespace

TEST_F(WorkflowWindow, OpenScanClickTableAndQuery) {
  const std::string path = CorpusFile("db/mdbtestdata/nwind.mdb");
  if (path.empty()) GTEST_SKIP() << "the corpus is not present";
  OpenThroughDialog(path);
  ASSERT_TRUE(WaitIdle(frame, 60000));
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], path + " File is selected for recovery....");
  EXPECT_EQ(log[1], "Standard Mode selected to scan the corrupt file.");
  EXPECT_EQ(log[2], "File version \"Access 97\" is selected.");
  EXPECT_EQ(log[3], "Currently scanning data definition pages...");
  EXPECT_NE(std::find(log.begin(), log.end(), "Listing Queries..."), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Listing relationships..."), log.end());
  EXPECT_EQ(log.back(), "Scanning process completed for the selected file.");
  ASSERT_FALSE(prompter.Texts().empty());
  EXPECT_EQ(prompter.Texts().back().ToUtf8(), "Scanning process completed for the selected file.");
  EXPECT_FALSE(frame->StatusBar->ProgressCtrl->IsShown());
  EXPECT_EQ(GetApp().IsRunning(), 0);

  // The top level reads RELATIONSHIPS, QUERIES, Tables.
  CXHtmlTreeCore& tree = frame->ObjectTree->Core();
  HTREEITEM root = tree.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(tree.GetItemText(root).ToUtf8(), "RELATIONSHIPS");
  HTREEITEM tables = Child(nullptr, u"Tables");
  ASSERT_NE(tables, nullptr);
  HTREEITEM customers = Child(tables, u"Customers");
  ASSERT_NE(customers, nullptr);

  // A click on a table fills the row list.
  SendMessage(frame->GetSafeHwnd(), WM_TREE_ITEM_CLICKED, 0, reinterpret_cast<LPARAM>(customers));
  ASSERT_TRUE(WaitIdle(frame, 60000));
  EXPECT_TRUE(frame->RecordPane->RecordList->IsShown());
  EXPECT_FALSE(frame->RecordPane->QueryText->IsShown());
  EXPECT_EQ(frame->RecordPane->RecordList->GetItemCount(), 91);
  EXPECT_EQ(frame->RecordPane->RecordList->GetColumnCount(), 12);  // 11 columns and the deleted mark
  EXPECT_EQ(frame->CaptionBar->GetText(), "Customers [91]");
  EXPECT_EQ(LogLines().back(), "Customers[91] records found.");

  // A click on a query shows its SQL.
  HTREEITEM queries = Child(nullptr, u"QUERIES");
  ASSERT_NE(queries, nullptr);
  HTREEITEM invoices = Child(queries, u"Invoices");
  ASSERT_NE(invoices, nullptr);
  SendMessage(frame->GetSafeHwnd(), WM_TREE_ITEM_CLICKED, 0, reinterpret_cast<LPARAM>(invoices));
  Pump(100);
  EXPECT_TRUE(frame->RecordPane->QueryText->IsShown());
  const std::string sql = FromWx(frame->RecordPane->QueryText->GetValue()).ToUtf8();
  EXPECT_EQ(sql.rfind("SELECT DISTINCTROW Orders.ShipName, ", 0), 0u) << sql;
  EXPECT_NE(sql.find("FROM Shippers INNER JOIN ("), std::string::npos) << sql;
  EXPECT_NE(sql.find(" INNER JOIN [Order Details] ON "), std::string::npos) << sql;
  EXPECT_EQ(sql.back(), ';');

  // A screenshot of the window that is not blank (drawn anew: the dialog's place is repainted first).
  frame->Refresh(true);
  frame->Update();
  Pump(300);
  wxClientDC dc(frame);
  const wxSize size = frame->GetClientSize();
  wxBitmap shot(size);
  {
    wxMemoryDC mem(shot);
    mem.Blit(0, 0, size.x, size.y, &dc, 0, 0);
  }
  wxImage image = shot.ConvertToImage();
  ASSERT_TRUE(image.IsOk());
  std::set<unsigned long> colours;
  for (int y = 0; y < image.GetHeight() && colours.size() < 16; y += 7)
    for (int x = 0; x < image.GetWidth() && colours.size() < 16; x += 7)
      colours.insert((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
  EXPECT_GE(colours.size(), 8u);
  image.SaveFile("workflow_window.png", wxBITMAP_TYPE_PNG);
}

TEST_F(WorkflowWindow, StopDuringTheScanOfALargeFile) {
  // A real file followed by 2 GB of blank pages (sparse, so it costs no disk): the scan takes far longer than
  // the moment the test waits before it stops it.
  const std::string path = CorpusFile("db/jackcess/V2000/test2V2000.mdb");
  if (path.empty()) GTEST_SKIP() << "no corpus";
  std::filesystem::resize_file(path, (std::uintmax_t{1} << 31) - 4096);
  OpenThroughDialog(path);
  Pump(150);
  ASSERT_TRUE(frame->Worker.IsAlive());
  EXPECT_EQ(GetApp().IsRunning(), 1);
  prompter.answers.push_back(IDYES);
  frame->OnStopProcess();
  EXPECT_EQ(GetApp().IsRunning(), 0);
  ASSERT_TRUE(WaitIdle(frame, 60000));
  const std::vector<std::string> log = LogLines();
  EXPECT_EQ(log.back(), "Scanning process stopped for the selected file.");
  EXPECT_EQ(std::find(log.begin(), log.end(), "Scanning process completed for the selected file."), log.end());
  EXPECT_NE(Child(nullptr, u"Tables"), nullptr);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

TEST_F(WorkflowWindow, SaveThroughTheDialog) {
  const std::string path = CorpusFile("db/mdbtestdata/nwind.mdb");
  if (path.empty()) GTEST_SKIP() << "the corpus is not present";
  OpenThroughDialog(path);
  ASSERT_TRUE(WaitIdle(frame, 60000));
  const std::string output = (std::filesystem::temp_directory_path() / "varazi_gui_nwind.sqlite").string();
  std::filesystem::remove(output);
  prompter.savePath = CString::FromUtf8(output.substr(0, output.size() - 7));  // the dialog adds ".sqlite"
  const size_t before = LogLines().size();
  frame->OnSaveRecovered();
  EXPECT_EQ(GetApp().IsRunning(), 1);
  EXPECT_TRUE(frame->StatusBar->ProgressCtrl->IsShown());
  ASSERT_TRUE(WaitIdle(frame, 120000));

  ASSERT_EQ(prompter.saveRequests.size(), 1u);
  EXPECT_EQ(prompter.saveRequests[0].SuggestedPath.ToUtf8(), path.substr(0, path.size() - 4) + ".sqlite");
  const std::vector<std::string> all = LogLines();
  ASSERT_GT(all.size(), before);
  const std::vector<std::string> log(all.begin() + static_cast<long>(before), all.end());
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "Saving recovered data into " + output);
  EXPECT_NE(std::find(log.begin(), log.end(), "Inserting Data into  Table \" Customers \" "), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), " 91 rows written into \" Customers \" "), log.end());
  EXPECT_EQ(log.back(), "Saving process completed.");
  EXPECT_EQ(log[log.size() - 2], "Recovered database saved as \"" + output + "\".");
  EXPECT_EQ(prompter.Texts().back().ToUtf8(), "Saving process completed.");
  EXPECT_TRUE(std::filesystem::exists(output));
  EXPECT_EQ(GetApp().IsRunning(), 0);
  EXPECT_FALSE(frame->StatusBar->ProgressCtrl->IsShown());
  EXPECT_TRUE(frame->ObjectTree->IsEnabled());
  std::filesystem::remove(output);
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new TestApp());
  g_haveDisplay = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  if (g_haveDisplay) {
    wxInitAllImageHandlers();
    InstallAppUiDispatcher();
  }
  const int result = RUN_ALL_TESTS();
  if (g_haveDisplay) {
    UninstallAppUiDispatcher();
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return result;
}
