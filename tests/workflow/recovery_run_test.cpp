// The run's commands headless: the settings OK's checks and their order, Cancel, a click without an engine, a
// source that cannot be opened, and the option log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "app/recovery_texts.h"
#include "engine/mdb_parent.h"
#include "tests/workflow/corpus_files.h"
#include "tests/workflow/test_prompter.h"

namespace {

std::string TempFile(const char* name, size_t size) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, '\0');
  return path;
}

std::string Nwind() { return wfcorpus::PrivateCopy(wfcorpus::Root() / "db/mdbtestdata/nwind.mdb"); }

class RecoveryRun : public testing::Test {
 protected:
  void SetUp() override { GetApp().SetRunning(0); }
  RecordingPrompter prompter;
};

}  // namespace

TEST_F(RecoveryRun, SettingsOkChecksInOrderAndKeepsTheDialogOpen) {
  CHeadlessRecovery run;
  struct Step {
    std::string path;
    int version;
    bool closes;
    const char16_t* message;  // null: none
  };
  const std::string tiny = TempFile("varazi_tiny.mdb", 1000);
  const std::string folder = std::filesystem::temp_directory_path().string();
  const Step steps[] = {
      {"", 0, false, kTextInvalidFilePath},
      {"/no/such/file.mdb", 0, false, kTextInvalidFilePath},
      {folder, 0, false, kTextFileInUse},
      {tiny, 0, false, kTextAutoDetectFailed},  // a file of 1024 bytes or less
      {tiny, 2, true, nullptr},                 // the forced choice opens it
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.path);
    prompter.boxes.clear();
    FileSettingsChoice choice;
    choice.Path = CString(s.path.c_str());
    choice.VersionIndex = s.version;
    EXPECT_EQ(run.OnSettingsOk(choice), s.closes);
    if (s.message) {
      ASSERT_EQ(prompter.boxes.size(), 1u);
      EXPECT_EQ(prompter.boxes[0].text, CString(s.message));
    } else {
      EXPECT_TRUE(prompter.boxes.empty());
    }
    EXPECT_EQ(run.Engine != nullptr, s.closes);
  }
  EXPECT_EQ(GetApp().FileVersion, 4);

  // Held by another open: refused as in use; the previous engine's own hold does not count.
  {
    CFile other;
    ASSERT_TRUE(other.Open(CString(tiny.c_str()), CFile::modeRead | CFile::shareDenyWrite));
    FileSettingsChoice choice;
    choice.Path = CString(tiny.c_str());
    choice.VersionIndex = 1;
    prompter.boxes.clear();
    EXPECT_FALSE(run.OnSettingsOk(choice));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString(kTextFileInUse));
  }
  std::filesystem::remove(tiny);
}

TEST_F(RecoveryRun, CancelClickWithoutEngineAndUnopenableSource) {
  SKIP_WITHOUT_WF_CORPUS();
  CHeadlessRecovery run;
  run.DialogCancels = true;
  run.OnOpenDatabase();
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, CString(kTextSelectCorruptFile));
  EXPECT_FALSE(run.Worker.IsAlive());

  RecoverySettings settings;
  const std::string nwind = Nwind();
  settings.Path = CString(nwind.c_str());
  settings.ShowSystemTables = true;
  settings.ShowDeletedRecords = true;
  ASSERT_TRUE(run.Run(settings));
  // Both options: four lines before the listing.
  ASSERT_GE(run.Log.size(), 6u);
  EXPECT_EQ(run.Log[3].ToUtf8(), "User has selected \"Show system Tables\" option.");
  EXPECT_EQ(run.Log[4].ToUtf8(), "User has selected \"Deleted records\" option.");
  HTREEITEM table = run.Tree.GetChildItem(run.TablesRoot);
  ASSERT_NE(table, nullptr);

  // A settings OK that destroys the engine and then fails: a click loads nothing.
  const std::string tiny = TempFile("varazi_tiny2.mdb", 100);
  FileSettingsChoice choice;
  choice.Path = CString(tiny.c_str());
  EXPECT_FALSE(run.OnSettingsOk(choice));
  EXPECT_EQ(run.Engine, nullptr);
  EXPECT_EQ(run.Click(table), 0);
  EXPECT_EQ(GetApp().IsRunning(), 0);
  EXPECT_FALSE(run.Worker.IsAlive());

  // The scan cannot open its source: the user is told, nothing is listed anew.
  choice.Path = CString(nwind.c_str());
  choice.VersionIndex = 0;
  ASSERT_TRUE(run.OnSettingsOk(choice));
  CFile holder;
  ASSERT_TRUE(holder.Open(choice.Path, CFile::modeRead | CFile::shareDenyWrite));
  prompter.boxes.clear();
  GetApp().SetRunning(1);
  EXPECT_EQ(CRecoveryFrame::ScanThreadProc(static_cast<CRecoveryFrame*>(&run)), 0u);
  EXPECT_EQ(GetApp().IsRunning(), 0);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, CString(kTextCannotOpenSource) + choice.Path);
  std::filesystem::remove(tiny);
}
