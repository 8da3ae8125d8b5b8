// The real files of the test corpus: their manifest, the reference exports beside them, and a CSV reader for
// those exports (quoted values may span lines and hold raw bytes).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "engine/format_probe.h"
#include "tests/corpus_common.h"
#include "tests/engine/engine_fixture.h"

namespace corpus {

// A reference export: its header line as written (names are not quoted, so a name may hold ',' or '"') and
// its records.
struct Export {
  std::string header;
  std::vector<Record> records;
};
inline Export ReadExport(const std::filesystem::path& p) {
  Export x;
  const std::string text = ReadText(p);
  const size_t eol = text.find('\n');
  x.header = text.substr(0, eol == std::string::npos ? text.size() : eol);
  if (!x.header.empty() && x.header.back() == '\r') x.header.pop_back();
  if (eol != std::string::npos) x.records = ParseCsv(text.substr(eol + 1));
  return x;
}


struct Entry {
  std::string path;       // "db/<source>/.../<file>"
  std::string relative;   // the same without "db/"
  std::string features;
  int version = -1;
  std::vector<std::string> tables;  // the reference's user tables
  std::filesystem::path Db() const { return Root() / path; }
  std::filesystem::path Expected() const { return Root() / "expected" / relative; }
  // The reference export of a table: '/' and '\' of its name become '_'.
  std::filesystem::path Csv(const std::string& table) const {
    std::string f = table;
    std::replace(f.begin(), f.end(), '/', '_');
    std::replace(f.begin(), f.end(), '\\', '_');
    return Expected() / (f + ".csv");
  }
};

inline const std::vector<Entry>& Manifest() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> out;
    if (!Available()) return out;
    const auto rows = ParseCsv(ReadText(Root() / "manifest.csv"));
    if (rows.empty()) return out;
    std::map<std::string, size_t> col;
    for (size_t i = 0; i < rows[0].size(); ++i) col[rows[0][i]] = i;
    for (size_t r = 1; r < rows.size(); ++r) {
      const Record& row = rows[r];
      if (row.size() < rows[0].size()) continue;
      Entry e;
      e.path = row[col["path"]];
      e.relative = e.path.substr(e.path.find('/') + 1);
      e.features = row[col["features"]];
      try {
        e.version = std::stoi(row[col["ver"]]);
      } catch (...) {
      }
      const std::string tables = ReadText(e.Expected() / "_tables.txt");
      size_t at = 0;
      while (at < tables.size()) {
        size_t end = tables.find('\n', at);
        if (end == std::string::npos) end = tables.size();
        std::string name = tables.substr(at, end - at);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) e.tables.push_back(name);
        at = end + 1;
      }
      out.push_back(std::move(e));
    }
    return out;
  }();
  return entries;
}

// Files whose reference lists user tables.
inline std::vector<Entry> WithTables() {
  std::vector<Entry> out;
  for (const Entry& e : Manifest())
    if (!e.tables.empty()) out.push_back(e);
  return out;
}

// A private copy of a corpus file (the engine opens its file for itself alone, and tests run side by side):
// the copy is unlinked as soon as the engine has it open, see OpenCopy.
inline std::string CopyOf(const std::filesystem::path& file) {
  static fixture::TempDir dir;
  static std::atomic<int> counter{0};
  const std::string path = dir.File("copy" + std::to_string(counter++));
  CopyWritable(file, path);
  return path;
}

// The application's run over the file at path without a display: its one table listing (standard or advanced
// mode, user tables only) and the engine it leaves open. The format is told as export_tables tells it, from the
// page layout too, so a damaged header still opens. Null when the file cannot be opened.
inline std::unique_ptr<CHeadlessRecovery> Recover(const std::string& path, int mode = 1, CString* error = nullptr) {
  GetApp().SetRunning(0);
  return RunHeadlessRecovery(ToolRecoverySettings(CString(path.c_str()), mode == 2, false, JetVersion::Unknown), error);
}

inline const Entry* Find(const std::string& path) {
  for (const Entry& e : Manifest())
    if (e.path == path) return &e;
  return nullptr;
}

}  // namespace corpus

#define SKIP_WITHOUT_CORPUS()                                               \
  do {                                                                      \
    if (!corpus::Available()) GTEST_SKIP() << "the corpus is not present"; \
  } while (0)
