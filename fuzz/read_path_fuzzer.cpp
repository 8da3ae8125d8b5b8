// Fuzz target of the whole read path: format detection, then the application's run without a display under both
// engines (page scan, the table listing with the catalog and its indexes, queries, relationships), and every row
// of every table definition rendered for display and for insertion.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "engine/format_probe.h"
#include "engine/mdb_parent.h"

namespace {

// Bounds that keep one input fast; a damaged file can claim any number of pages and rows.
constexpr int kMaxTables = 64;
constexpr int kMaxRows = 4000;

std::string InputPath() {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/read_path_fuzz_" + std::to_string(getpid()) + ".mdb";
}

// Every row of every definition page the scan found (the listed tables among them), rendered for display and
// for insertion, after the run's own listing has read the catalog, the indexes, queries and relationships.
void ReadEverything(CHeadlessRecovery& run) {
  MdbParent& e = *run.Engine;
  std::vector<int> pages;
  for (const TableEntry& t : run.TableList) pages.push_back(t.TdefPage);
  for (int i = 0; run.DefinitionPages && i < e.TdefPageCount; ++i) pages.push_back(run.DefinitionPages[i]);
  // READ_PATH_FUZZ_NO_INDEXES=1 leaves the index sections out, to explore past a finding in them.
  static const bool indexes = std::getenv("READ_PATH_FUZZ_NO_INDEXES") == nullptr;
  if (indexes) {
    e.ReadIndexes = 1;
    e.Indexes.clear();
    for (int page : pages) e.ReadTableDef(page);
    e.ReadIndexes = 0;
  }
  int rows = 0, done = 0;
  CString text;
  for (int page : pages) {
    if (++done > kMaxTables || rows > kMaxRows) break;
    if (!e.ReadTableDef(page)) continue;
    const int columns = e.ColumnCount();
    for (LONGLONG n = 1; rows <= kMaxRows && e.NextDataPage(page, n); ++n) {
      for (int r = 0; r < e.RowsOnPage && rows <= kMaxRows; ++r, ++rows) {
        // Display text of every value (which releases the values' bytes), then the insertion text of a
        // second copy of the row (which loads OLE objects whole).
        for (int mode : {0, 1}) {
          CellValue* cells = e.CrackRowAt(r);
          if (!cells) break;
          for (int c = 0; c < columns; ++c) e.FormatValue(text, c, cells, e.CurrentPage, mode);
          e.FreeRow(cells);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const CString file(path.c_str());
  {
    CFile probe;
    if (probe.Open(file, CFile::modeRead)) DetectFormat(probe);
  }
  // The application's run without a display, under each engine in turn, with its standard listing (system
  // tables and deleted rows shown, so that every catalog row is taken in).
  for (int versionChoice : {1, 2}) {
    GetApp().SetRunning(0);
    RecoverySettings settings;
    settings.Path = file;
    settings.VersionChoice = versionChoice;
    settings.ShowSystemTables = true;
    settings.ShowDeletedRecords = true;
    std::unique_ptr<CHeadlessRecovery> run = RunHeadlessRecovery(settings, nullptr);
    if (run && run->Engine) ReadEverything(*run);
  }
  std::remove(path.c_str());
  return 0;
}
