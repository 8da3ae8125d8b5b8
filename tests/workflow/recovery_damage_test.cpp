// Whole runs on damaged copies of corpus files: a zeroed catalog page, zeroed and garbled pages, truncation.
// The run completes and lists what survives; advanced mode finds the tables whose catalog is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "engine/mdb_parent.h"
#include "tests/workflow/corpus_files.h"
#include "tests/workflow/test_prompter.h"

namespace {

std::vector<char> Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& p, const std::vector<char>& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

}  // namespace

TEST(RecoveryDamage, RunsCompleteOnDamagedCopies) {
  SKIP_WITHOUT_WF_CORPUS();
  RecordingPrompter prompter;
  const char* files[] = {"db/mdbtestdata/nwind.mdb", "db/jackcess/V2000/testV2000.mdb", "db/jackcess/V2010/testV2010.accdb"};
  const std::string copy = (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_varazi_damaged.mdb")).string();
  std::mt19937 random(7);
  for (const char* file : files) {
    const std::filesystem::path source = wfcorpus::Root() / file;
    if (!std::filesystem::exists(source)) continue;
    const std::vector<char> original = Read(source);
    const size_t pageSize = original.size() > 20 && original[20] == 0 ? 2048 : 4096;
    const size_t pages = original.size() / pageSize;
    for (int damage = 0; damage < 5; ++damage) {
      SCOPED_TRACE(std::string(file) + " damage " + std::to_string(damage));
      std::vector<char> bytes = original;
      switch (damage) {
        case 0: std::fill_n(bytes.begin() + 2 * pageSize, pageSize, 0); break;  // the catalog's definition
        case 1:
          for (size_t p = 3; p < pages; p += 3) std::fill_n(bytes.begin() + p * pageSize, pageSize, 0);
          break;
        case 2:
          for (size_t p = 1; p < pages; p += 2)
            for (size_t i = 0; i < pageSize; i += 7) bytes[p * pageSize + i] = static_cast<char>(random());
          break;
        case 3: bytes.resize(bytes.size() / 2 + 1234); break;
        case 4: bytes.resize(3000); break;
      }
      Write(copy, bytes);
      for (int mode : {1, 2}) {
        GetApp().SetRunning(0);
        RecoverySettings settings;
        settings.Path = CString(copy.c_str());
        settings.RecoveryMode = mode;
        settings.VersionChoice = pageSize == 2048 ? 1 : 2;
        settings.ShowDeletedRecords = true;
        CHeadlessRecovery run;
        ASSERT_TRUE(run.Run(settings)) << run.Error.ToUtf8();
        EXPECT_EQ(run.Log.back().ToUtf8(), "Scanning process completed for the selected file.");
        EXPECT_EQ(GetApp().IsRunning(), 0);
        // Every listed table's rows load without harm.
        for (HTREEITEM t = run.Tree.GetChildItem(run.TablesRoot); t; t = run.Tree.GetNextSiblingItem(t)) run.Click(t);
        if (mode == 2 && damage == 0) {
          // The catalog is gone; the definition pages are still found.
          EXPECT_GT(run.ChildTexts(run.TablesRoot).size(), 3u);
        }
      }
    }
  }
  std::filesystem::remove(copy);
}
