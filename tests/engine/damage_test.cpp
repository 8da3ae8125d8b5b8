// Damaged copies of real files (zeroed pages, zeroed catalog definition, truncation, random byte bursts, broken
// definition chains, garbled row-offset tables, fixed seeds): the whole read path runs to its end, and the rows
// on pages the damage did not touch still come back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "tests/engine/corpus_util.h"

using namespace fixture;

namespace {

// Ends the process when a test body runs longer than it may (a hang in the engine).
class Watchdog {
 public:
  explicit Watchdog(int seconds) : thread_([this, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
        std::fprintf(stderr, "damage test: no end after %d seconds (hang)\n", seconds);
        std::_Exit(3);
      }
    }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// The Jet 3 and Jet 4 files the damage is made from: multi-page definitions, memos, OLE, several tables.
const char* kFiles[] = {
    "db/mdbtestdata/nwind.mdb",
    "db/psc/smozgur-db-apps-beginners-2__data.mdb",
    "db/jackcess/V1997/test2V1997.mdb",
    "db/jackcess/V2000/test2V2000.mdb",
    "db/psc/brian-lockwood-stored-query__Northwind.mdb",
    "db/mdb-reader/real/ASampleDatabase.accdb",
};

// What the intact file holds: its tables and, per table, the live rows each data page carries (a moved row
// counts on the page of its body).
struct Intact {
  bool jet3 = false;
  int pageSize = 0;
  std::vector<TableEntry> tables;
  std::map<int, std::map<int, int>> rowsByPage;  // table -> page -> live rows
  std::map<int, std::set<int>> definitionPages;  // table -> its definition chain
};

Intact Survey(const std::string& path) {
  Intact x;
  const std::string copy = corpus::CopyOf(path);
  std::unique_ptr<CHeadlessRecovery> run = corpus::Recover(copy);
  std::filesystem::remove(copy);
  if (!run) return x;
  MdbParent* e = run->Engine;
  x.jet3 = e->IsJet3();
  x.pageSize = e->PageSize();
  x.tables = run->TableList;
  for (const TableEntry& t : x.tables) {
    std::set<int>& chain = x.definitionPages[t.TdefPage];
    for (int p = t.TdefPage; p > 0 && chain.insert(p).second && e->ReadPage(p) && e->PageBuffer[0] == 2;) {
      DWORD next;
      std::memcpy(&next, e->PageBuffer + 4, 4);
      if (next >= e->PageCount) break;
      p = static_cast<int>(next);
    }
    if (!e->ReadTableDef(t.TdefPage)) continue;
    for (LONGLONG n = 1; e->NextDataPage(t.TdefPage, n); ++n) {
      for (int r = 0; r < e->RowsOnPage; ++r) {
        CellValue* cells = e->CrackRowAt(r);
        if (cells && !cells[0].IsDeleted) ++x.rowsByPage[t.TdefPage][cells[0].SourcePage];
        e->FreeRow(cells);
      }
    }
  }
  return x;
}

// Runs the whole read path over a damaged copy: the application's run with its standard listing, then the export
// of every listed table and of every other definition page. Returns the rows each export wrote (by definition
// page).
std::map<int, ULONGLONG> ReadDamaged(const std::string& path, const TempDir& dir,
                                     std::vector<TableEntry>* listed = nullptr) {
  std::map<int, ULONGLONG> rows;
  std::unique_ptr<CHeadlessRecovery> run = corpus::Recover(path);
  if (!run) return rows;
  MdbParent* e = run->Engine;
  std::vector<TableEntry> tables = run->TableList;
  if (listed) *listed = tables;
  e->ReadIndexes = 1;
  for (int i = 0; run->DefinitionPages && i < e->TdefPageCount; ++i) {
    e->ReadTableDef(run->DefinitionPages[i]);
    tables.push_back({run->DefinitionPages[i], CString(u"t")});
  }
  e->ReadIndexes = 0;
  const CString dbPath(dir.File("Damaged.mdb").c_str());
  for (const TableEntry& t : tables) {
    if (rows.count(t.TdefPage)) continue;
    try {
      if (e->ExportTable(t.TdefPage, CString(u"t"), 0, dbPath)) rows[t.TdefPage] = e->ExportedRowCount();
    } catch (const CException&) {
      ADD_FAILURE() << "the export of page " << t.TdefPage << " threw";
      e->CsvFile.Abort();
    }
  }
  return rows;
}

// Rows an export must still find on a damaged copy: those on pages the damage left alone, of tables whose
// definition chain it left alone.
void ExpectUndamagedRows(const Intact& x, const std::set<int>& damaged, const std::map<int, ULONGLONG>& got) {
  for (const TableEntry& t : x.tables) {
    bool touched = false;
    for (int p : x.definitionPages.at(t.TdefPage)) touched |= damaged.count(p) > 0;
    if (touched || !x.rowsByPage.count(t.TdefPage)) continue;
    ULONGLONG want = 0;
    for (const auto& [page, n] : x.rowsByPage.at(t.TdefPage))
      if (!damaged.count(page)) want += static_cast<ULONGLONG>(n);
    auto it = got.find(t.TdefPage);
    ASSERT_NE(it, got.end()) << t.Name.ToUtf8() << ": not exported";
    EXPECT_GE(it->second, want) << t.Name.ToUtf8() << ": rows of undamaged pages lost";
  }
}

class Damage : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!corpus::Available()) GTEST_SKIP() << "the corpus is not present";
    entry = corpus::Find(GetParam());
    if (!entry) GTEST_SKIP() << "not in the corpus";
    source = ReadFile(entry->Db().string());
    intact = Survey(entry->Db().string());
    ASSERT_GT(intact.pageSize, 0);
    pages = static_cast<int>(source.size() / static_cast<size_t>(intact.pageSize));
  }
  std::string Save(const Bytes& bytes, const std::string& name) {
    const std::string path = dir.File(name + ".mdb");
    WriteFile(path, bytes);
    return path;
  }
  void ZeroPage(Bytes& b, int page) {
    const size_t S = static_cast<size_t>(intact.pageSize);
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(page * S), b.begin() + static_cast<std::ptrdiff_t>((page + 1) * S), 0);
  }
  const corpus::Entry* entry = nullptr;
  Bytes source;
  Intact intact;
  int pages = 0;
  TempDir dir;
};

TEST_P(Damage, ZeroedPages) {
  Watchdog dog(120);
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Bytes b = source;
    std::set<int> zeroed;
    const int count = std::max(1, pages / 20);
    while (static_cast<int>(zeroed.size()) < count) {
      const int p = 1 + static_cast<int>(rng() % static_cast<unsigned>(pages - 1));
      if (p != 2) zeroed.insert(p);
    }
    for (int p : zeroed) ZeroPage(b, p);
    ExpectUndamagedRows(intact, zeroed, ReadDamaged(Save(b, "zeroed"), dir));
  }
  // One data page of the biggest table: every other page's rows are exported.
  int table = 0, page = 0, most = 0;
  for (const auto& [t, byPage] : intact.rowsByPage) {
    int total = 0;
    for (const auto& [p, n] : byPage) total += n;
    if (total > most) most = total, table = t, page = byPage.begin()->first;
  }
  ASSERT_GT(most, 0);
  Bytes b = source;
  ZeroPage(b, page);
  const auto got = ReadDamaged(Save(b, "onepage"), dir);
  ASSERT_TRUE(got.count(table));
  EXPECT_EQ(got.at(table), static_cast<ULONGLONG>(most - intact.rowsByPage[table][page]));
}

TEST_P(Damage, ZeroedCatalogDefinition) {
  Watchdog dog(60);
  Bytes b = source;
  ZeroPage(b, 2);
  std::vector<TableEntry> listed;
  const auto got = ReadDamaged(Save(b, "catalog"), dir, &listed);
  std::set<int> found;
  for (const TableEntry& t : listed) found.insert(t.TdefPage);
  for (const TableEntry& t : intact.tables) {
    // A table with rows is listed by name or as "Table %d" (an empty one owns no page to be found by).
    if (!intact.rowsByPage.count(t.TdefPage)) continue;
    EXPECT_TRUE(found.count(t.TdefPage)) << t.Name.ToUtf8() << " (page " << t.TdefPage << ") is not listed";
  }
  ExpectUndamagedRows(intact, {2}, got);
}

TEST_P(Damage, Truncated) {
  Watchdog dog(120);
  const size_t S = static_cast<size_t>(intact.pageSize);
  for (double at : {0.3, 0.55, 0.8, 0.97}) {
    for (size_t extra : {size_t{0}, S / 3}) {
      const size_t cut = static_cast<size_t>(static_cast<double>(pages) * at) * S + extra;
      SCOPED_TRACE(cut);
      Bytes b(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(std::min(cut, source.size())));
      std::set<int> lost;
      for (int p = static_cast<int>(cut / S); p < pages; ++p) lost.insert(p);
      ExpectUndamagedRows(intact, lost, ReadDamaged(Save(b, "cut"), dir));
    }
  }
}

TEST_P(Damage, RandomByteBursts) {
  Watchdog dog(120);
  for (unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Bytes b = source;
    size_t covered = 0;
    while (covered < b.size() / 100) {
      const size_t n = 8 + rng() % 249;
      const size_t at = rng() % (b.size() - n);
      for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<BYTE>(rng());
      covered += n;
    }
    ReadDamaged(Save(b, "noise"), dir);
  }
}

TEST_P(Damage, BrokenDefinitionChainsAndCounts) {
  Watchdog dog(120);
  const size_t S = static_cast<size_t>(intact.pageSize);
  for (unsigned seed : {21u, 22u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Bytes b = source;
    int changed = 0;
    for (int p = 1; p < pages; ++p) {
      BYTE* page = b.data() + static_cast<size_t>(p) * S;
      if (page[0] != 2) continue;
      uint32_t next;
      std::memcpy(&next, page + 4, 4);
      if (next != 0 && rng() % 2) {
        next = rng() % 2 ? static_cast<uint32_t>(rng() % static_cast<unsigned>(pages)) : static_cast<uint32_t>(rng());
        std::memcpy(page + 4, &next, 4);
        ++changed;
      } else if (rng() % 4 == 0) {
        // A column count off by a little or garbled altogether.
        const size_t at = intact.jet3 ? 25 : 45;
        const WORD count = rng() % 2 ? static_cast<WORD>(rng()) : static_cast<WORD>(page[at] + 1 + rng() % 3);
        std::memcpy(page + at, &count, 2);
        ++changed;
      }
    }
    EXPECT_GT(changed, 0);
    ReadDamaged(Save(b, "chain"), dir);
  }
}

TEST_P(Damage, GarbledRowOffsetTables) {
  Watchdog dog(120);
  const size_t S = static_cast<size_t>(intact.pageSize);
  const size_t countAt = intact.jet3 ? 8 : 12, tableAt = intact.jet3 ? 10 : 14;
  for (unsigned seed : {31u, 32u, 33u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Bytes b = source;
    for (int p = 1; p < pages; ++p) {
      BYTE* page = b.data() + static_cast<size_t>(p) * S;
      WORD rows;
      std::memcpy(&rows, page + countAt, 2);
      if (page[0] != 1 || rows == 0 || rows > 500 || rng() % 10 > 2) continue;
      for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips) {
        const size_t at = tableAt + 2 * (rng() % rows) + rng() % 2;
        page[at] ^= static_cast<BYTE>(1u << (rng() % 8));
      }
    }
    ReadDamaged(Save(b, "rowtables"), dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Damage, ::testing::ValuesIn(kFiles), [](const auto& info) {
  std::string name = info.param;
  name = name.substr(name.rfind('/') + 1);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
