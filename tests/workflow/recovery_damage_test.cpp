// Whole runs on damaged copies of corpus files: a zeroed catalog page, zeroed and garbled pages, truncation.
// The run completes and lists what survives, and its save writes it; advanced mode finds the tables whose catalog
// is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include <unistd.h>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "engine/mdb_parent.h"
#include "tests/sqlite_rows.h"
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

// Writes bytes to copy and runs a standard scan of it.
std::unique_ptr<CHeadlessRecovery> ScanCopy(const std::string& copy, const std::vector<char>& bytes) {
  Write(copy, bytes);
  GetApp().SetRunning(0);
  RecoverySettings settings;
  settings.Path = CString(copy.c_str());
  auto run = std::make_unique<CHeadlessRecovery>();
  EXPECT_TRUE(run->Run(settings)) << run->Error.ToUtf8();
  return run;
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
        std::map<std::string, int> shown;  // rows each table's view shows
        for (HTREEITEM t = run.Tree.GetChildItem(run.TablesRoot); t; t = run.Tree.GetNextSiblingItem(t)) {
          run.Click(t);
          shown[run.Tree.GetItemText(t).ToUtf8()] = run.RowListCount();
        }
        // The save writes what the views show, refuses nothing and leaves a sound file.
        const std::string saved = copy + ".sqlite";
        std::filesystem::remove(saved);
        ASSERT_TRUE(run.Save(CString(saved.c_str())));
        const WriteReport& report = run.Engine->LastWrite;
        EXPECT_EQ(report.OutputPath.ToUtf8(), saved);
        EXPECT_EQ(report.RowsDropped(), 0u);
        EXPECT_EQ(report.FieldsDropped(), 0u);
        for (const WrittenTable& t : report.Tables) {
          SCOPED_TRACE(t.SourceName.ToUtf8());
          std::string why;
          for (const CString& line : run.Log)
            if (line.ToUtf8().find("\" " + t.SourceName.ToUtf8() + " \"") != std::string::npos) why += line.ToUtf8() + "\n";
          // A table is left out only when its definition cannot be read: its view had nothing either.
          const int rows = shown.count(t.SourceName.ToUtf8()) ? shown[t.SourceName.ToUtf8()] : 0;
          if (t.CreatedName.IsEmpty())
            EXPECT_EQ(rows, 0) << why;
          else
            EXPECT_EQ(t.Rows, static_cast<uint64_t>(rows)) << why;
        }
        EXPECT_EQ(sqlread::Scalar(saved, "PRAGMA integrity_check"), "ok");
        std::filesystem::remove(saved);
        if (mode == 2 && damage == 0) {
          // The catalog is gone; the definition pages are still found.
          EXPECT_GT(run.ChildTexts(run.TablesRoot).size(), 3u);
        }
      }
    }
  }
  std::filesystem::remove(copy);
}

// A file cut after its tables but within its catalog: the catalog rows that name them are gone, their definitions
// and data pages are whole. The standard listing lists each such table as "Table <page>", says how many it found
// so, and its row view shows every row the intact file's view shows.
TEST(RecoveryDamage, TablesWhoseCatalogRowsAreCutOffAreListedWithTheirRows) {
  SKIP_WITHOUT_WF_CORPUS();
  RecordingPrompter prompter;
  const std::string copy = (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_varazi_cut.mdb")).string();
  auto scan = [&](const std::vector<char>& bytes) { return ScanCopy(copy, bytes); };
  // Jet 3 and Jet 4: many tables before the last catalog data page.
  for (const char* file : {"db/jackcess/V1997/testIndexCodesV1997.mdb", "db/ucanaccess/badDb.accdb"}) {
    SCOPED_TRACE(file);
    const std::vector<char> original = Read(wfcorpus::Root() / file);
    auto intact = scan(original);
    const MdbParent& e = *intact->Engine;
    // The cut: the catalog's last data page and everything after it.
    int cut = 0;
    for (size_t p = 0; p < e.PageOwners.size(); ++p)
      if (e.PageOwners[p] == 2) cut = static_cast<int>(p);
    ASSERT_GT(cut, 2);
    // The intact file's tables that lie wholly before the cut, with their rows.
    std::map<int, std::pair<CString, int>> before;  // definition page -> name, rows
    for (const TableEntry& t : intact->TableList) {
      bool whole = t.TdefPage < cut;
      for (size_t p = static_cast<size_t>(cut); p < e.PageOwners.size(); ++p) whole = whole && e.PageOwners[p] != t.TdefPage;
      if (!whole) continue;
      intact->Click(intact->FindChild(intact->TablesRoot, t.Name));
      before[t.TdefPage] = {t.Name, intact->RowListCount()};
    }
    const std::vector<char> cutBytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut) * e.PageSize());
    intact.reset();

    auto damaged = scan(cutBytes);
    const std::vector<CString> log = damaged->Log;  // before the row views add theirs
    EXPECT_EQ(log.back().ToUtf8(), "Scanning process completed for the selected file.");
    int unnamed = 0, rows = 0;
    for (const auto& [page, table] : before) {
      if (damaged->FindChild(damaged->TablesRoot, table.first)) continue;  // its catalog row survived
      SCOPED_TRACE(table.first.ToUtf8());
      const CString name = CString::FromUtf8("Table " + std::to_string(page));
      const HTREEITEM node = damaged->FindChild(damaged->TablesRoot, name);
      ASSERT_NE(node, nullptr) << "not listed";
      EXPECT_EQ(damaged->Click(node), 1);
      EXPECT_EQ(damaged->RowListCount(), table.second);
      ++unnamed;
      rows += table.second;
    }
    EXPECT_GT(unnamed, 0);
    EXPECT_GT(rows, 0);
    const std::string count = std::to_string(unnamed);
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [&](const CString& line) {
                             const std::string t = line.ToUtf8();
                             return t.find("without a catalog entry") != std::string::npos &&
                                    t.substr(t.size() - count.size() - 2) == ": " + count;
                           }),
              log.end());
  }
  std::filesystem::remove(copy);
}

// The texts of the row view of a listed table, row by row (the heading row first).
static std::vector<std::string> RowViewOf(CHeadlessRecovery& run, const CString& table) {
  std::vector<std::string> rows;
  const HTREEITEM node = run.FindChild(run.TablesRoot, table);
  if (!node || run.Click(node) != 1) return rows;
  std::string heading;
  for (int c = 0; c < run.RowList.GetColumnCount(); ++c) heading += run.RowList.GetColumn(c).Name.ToUtf8() + "|";
  rows.push_back(heading);
  for (int r = 0; r < run.RowListCount(); ++r) {
    std::string line;
    for (int c = 0; c < run.RowList.GetColumnCount(); ++c) line += run.RowListText(r, c).ToUtf8() + "|";
    rows.push_back(line);
  }
  return rows;
}

// A table whose definition page is lost while its data pages survive: when another definition of the file
// reads its rows alike (a copy of the table), the table is listed under its catalog name and its rows come back
// as the intact file shows them. Where the rows fit a Long as well as a Single, the values that only a Long
// gives real numbers decide. A table with no such twin is not listed, rather than read through a guess.
TEST(RecoveryDamage, ATableWhoseDefinitionIsLostReadsThroughATwinDefinition) {
  SKIP_WITHOUT_WF_CORPUS();
  RecordingPrompter prompter;
  const std::string copy = (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_varazi_twin.mdb")).string();
  auto scan = [&](const std::vector<char>& bytes) { return ScanCopy(copy, bytes); };
  auto lentLine = [](const CHeadlessRecovery& run) {
    for (const CString& line : run.Log)
      if (line.Find(u"read through another definition") >= 0) return line.ToUtf8();
    return std::string();
  };
  struct Case {
    const char* file;
    const char16_t* table;
    bool twin;
  };
  const Case cases[] = {
      {"db/jackcess/V2000/testIndexPropertiesV2000.mdb", u"TableIgnoreNulls2", true},
      {"db/jackcess/V1997/testIndexCodesV1997.mdb", u"Table2_desc", true},  // a Single twin reads the Long as well
      {"db/psc/roberto-dalmonte-updatedatabase__db1.mdb", u"tblPeople", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<char> bytes = Read(wfcorpus::Root() / c.file);
    auto intact = scan(bytes);
    int page = 0;
    for (const TableEntry& t : intact->TableList)
      if (t.Name == c.table) page = t.TdefPage;
    ASSERT_GT(page, 2);
    const size_t pageSize = static_cast<size_t>(intact->Engine->PageSize());
    const std::vector<std::string> want = RowViewOf(*intact, c.table);
    ASSERT_GT(want.size(), 2u);
    intact.reset();

    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * pageSize), pageSize, 0);
    auto damaged = scan(bytes);
    EXPECT_EQ(damaged->Log.back().ToUtf8(), "Scanning process completed for the selected file.");
    if (!c.twin) {
      EXPECT_EQ(damaged->FindChild(damaged->TablesRoot, c.table), nullptr);
      EXPECT_EQ(lentLine(*damaged), "");
      continue;
    }
    EXPECT_EQ(lentLine(*damaged), "Tables whose definition is lost, read through another definition of the same row "
                                  "layout: 1");
    EXPECT_EQ(RowViewOf(*damaged, c.table), want);
  }
  std::filesystem::remove(copy);
}
