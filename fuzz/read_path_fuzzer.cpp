// Fuzz target of the whole read path: format detection, the page scan under both engines, the catalog, every
// table definition with its indexes, and every row of every table rendered for display and for insertion.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "engine/catalog.h"
#include "engine/format_probe.h"
#include "platform/frame_core.h"

namespace {

// Bounds that keep one input fast; a damaged file can claim any number of pages and rows.
constexpr int kMaxTables = 64;
constexpr int kMaxRows = 4000;

std::string InputPath() {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/read_path_fuzz_" + std::to_string(getpid()) + ".mdb";
}

void ReadEverything(MdbParent& e) {
  CMainFrameCore frame;
  e.Frame = &frame;
  ListCatalogTables(e, true);
  std::vector<CatalogTable> tables = ListDefinitionPages(e);
  // READ_PATH_FUZZ_NO_INDEXES=1 leaves the index sections out, to explore past a finding in them.
  static const bool indexes = std::getenv("READ_PATH_FUZZ_NO_INDEXES") == nullptr;
  if (indexes) {
    e.ReadIndexes = 1;
    e.Indexes.clear();
    for (const CatalogTable& t : tables) e.ReadTableDef(t.TdefPage);
    e.ReadIndexes = 0;
  }
  int rows = 0, done = 0;
  CString text;
  for (const CatalogTable& t : tables) {
    if (++done > kMaxTables || rows > kMaxRows) break;
    if (!e.ReadTableDef(t.TdefPage)) continue;
    const int columns = e.ColumnCount();
    for (LONGLONG n = 1; rows <= kMaxRows && e.NextDataPage(t.TdefPage, n); ++n) {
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
  for (JetVersion version : {JetVersion::Jet3, JetVersion::Jet4}) {
    MdbParent* engine = OpenAndScan(file, version, nullptr);
    if (!engine) continue;
    ReadEverything(*engine);
    CloseEngine(engine);
  }
  std::remove(path.c_str());
  return 0;
}
