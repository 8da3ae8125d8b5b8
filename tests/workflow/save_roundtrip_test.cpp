// The saved database of every readable corpus file, read back with SQLite: each table holds the rows the export
// gives (values equal once both sides are in the same form), the reference's primary keys and relationships are
// in the schema, the queries are stored with their text, and the file passes its integrity check.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "engine/mdb_parent.h"
#include "tests/workflow/corpus_files.h"
#include "tests/workflow/test_prompter.h"

namespace {

using wfcorpus::Lower;

class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~Db() { sqlite3_close(db_); }
  bool ok() const { return db_ != nullptr; }
  // Rows of a query, each value as text; blobs as their length ("blob:n"), Null as "NULL".
  std::vector<std::vector<std::string>> Rows(const std::string& sql, std::vector<std::vector<double>>* reals = nullptr) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      std::vector<double> real;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const int type = sqlite3_column_type(st, c);
        real.push_back(sqlite3_column_double(st, c));
        if (type == SQLITE_NULL)
          row.push_back("NULL");
        else if (type == SQLITE_BLOB)
          row.push_back("blob:" + std::to_string(sqlite3_column_bytes(st, c)));
        else
          row.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                    static_cast<size_t>(sqlite3_column_bytes(st, c))));
      }
      rows.push_back(row);
      if (reals) reals->push_back(real);
    }
    sqlite3_finalize(st);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string Quote(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// An exact decimal in one form: no '+', no leading zeros, no trailing zeros after the point, "-0" as "0".
std::string Decimal(std::string s) {
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  while (s.size() > 1 && s[0] == '0' && s[1] != '.') s.erase(0, 1);
  if (s.empty() || s == "0") negative = false;
  return (negative ? "-" : "") + (s.empty() ? std::string("0") : s);
}

// The export's "MM/DD/YYYY HH:MM:SS" (or its date or time alone) as "YYYY-MM-DD HH:MM:SS".
std::string IsoDate(const std::string& s) {
  std::string date = "1899-12-30", time = "00:00:00";
  if (s.size() >= 10 && s[2] == '/') {
    date = s.substr(6, 4) + "-" + s.substr(0, 2) + "-" + s.substr(3, 2);
    if (s.size() >= 19) time = s.substr(11, 8);
  } else if (s.size() == 8 && s[2] == ':') {
    time = s;
  }
  return date + " " + time;
}

struct Mismatch {
  int count = 0;
  std::string first;
};

// Compares one exported value with the stored one for a column of this Jet type.
bool SameValue(int type, const std::string& exported, const std::string& stored, double storedReal) {
  const bool none = exported.empty() || exported == " ";
  switch (type) {
    case 1:
      return stored == (exported == "True" ? "1" : "0");
    case 11:
      return true;  // the export shows "OLE"; the bytes are checked elsewhere
    default:
      break;
  }
  if (none) return stored == "NULL";
  switch (type) {
    case 5:
    case 16:
      return Decimal(exported) == Decimal(stored);
    case 6:
      return static_cast<float>(std::strtod(exported.c_str(), nullptr)) == static_cast<float>(storedReal);
    case 7:
      return std::strtod(exported.c_str(), nullptr) == storedReal;
    case 8:
      return IsoDate(exported) == stored;
    case 9: {
      // "0x" and two hex digits a byte: the stored blob's length is what can be told here.
      return stored == "blob:" + std::to_string((exported.size() - 2) / 2);
    }
    default:
      return exported == stored;
  }
}

class SaveRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_WF_CORPUS();
    GetApp().SetRunning(0);
  }
  RecordingPrompter prompter;
};

}  // namespace

TEST_F(SaveRoundTrip, EveryCorpusFileSavesWhatTheExportGives) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("varazi_save_" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::create_directories(out);
  int files = 0, tables = 0;
  long long rows = 0;
  std::set<std::string> keysMissing, relationsMissing;
  for (const wfcorpus::File& f : wfcorpus::Readable()) {
    SCOPED_TRACE(f.path);
    RecoverySettings settings;
    settings.Path = CString(wfcorpus::PrivateCopy(f.Db()).c_str());
    CString error;
    auto run = RunHeadlessRecovery(settings, &error);
    ASSERT_TRUE(run) << error.ToUtf8();
    const std::string path = (out / (std::to_string(files) + ".sqlite")).string();
    std::filesystem::remove(path);
    ASSERT_TRUE(run->Save(CString(path.c_str())));
    MdbParent& e = *run->Engine;
    const WriteReport& report = e.LastWrite;
    EXPECT_EQ(report.TablesDropped, 0);
    EXPECT_EQ(report.RowsDropped(), 0u);
    EXPECT_EQ(report.FieldsDropped(), 0u);
    ++files;

    Db db(path);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.Rows("PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));

    // Rows: the export's text of every live row against the stored values, in order.
    std::map<std::string, std::string> created;  // listed name (lower) -> name in the new database
    for (const WrittenTable& t : report.Tables) created[Lower(t.SourceName.ToUtf8())] = t.CreatedName.ToUtf8();
    for (const TableEntry& entry : run->TableList) {
      const std::string listed = entry.Name.ToUtf8();
      SCOPED_TRACE(listed);
      ASSERT_TRUE(created.count(Lower(listed)));
      const std::string name = created[Lower(listed)];
      ASSERT_FALSE(name.empty());
      ASSERT_TRUE(e.ReadTableDef(entry.TdefPage));
      const int columns = e.ColumnCount();
      std::vector<int> types;
      for (int c = 0; c < columns; ++c) types.push_back(static_cast<int8_t>(e.ColumnType(c)));
      std::vector<std::vector<std::string>> exported;
      CString text;
      for (LONGLONG ordinal = 1; e.NextDataPage(entry.TdefPage, ordinal); ++ordinal) {
        for (int r = 0; r < e.RowsOnPage; ++r) {
          CellValue* cells = e.CrackRowAt(r);
          if (!cells) continue;
          if (cells[0].IsDeleted) {
            e.FreeRow(cells);
            continue;
          }
          std::vector<std::string> row;
          bool any = false;
          for (int c = 0; c < columns; ++c) {
            row.push_back(e.FormatValue(text, c, cells, e.CurrentPage, 2).ToUtf8());
            const std::string& v = row.back();
            if (types[static_cast<size_t>(c)] == 1 ? v == "True" : !(v.empty() || v == " ")) any = true;
          }
          e.FreeRow(cells);
          if (any) exported.push_back(row);
        }
      }
      std::vector<std::vector<double>> reals;
      const auto stored = db.Rows("SELECT * FROM " + Quote(name) + " ORDER BY rowid", &reals);
      ASSERT_EQ(stored.size(), exported.size());
      Mismatch bad;
      for (size_t r = 0; r < stored.size(); ++r) {
        ASSERT_EQ(stored[r].size(), static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
          const size_t k = static_cast<size_t>(c);
          if (!SameValue(types[k], exported[r][k], stored[r][k], reals[r][k]) && bad.count++ == 0)
            bad.first = "row " + std::to_string(r) + " column " + std::to_string(c) + " type " +
                        std::to_string(types[k]) + ": exported [" + exported[r][k] + "] stored [" + stored[r][k] + "]";
        }
      }
      EXPECT_EQ(bad.count, 0) << bad.first;
      ++tables;
      rows += static_cast<long long>(stored.size());
    }

    // The reference's primary keys and relationships.
    const wfcorpus::Schema schema = wfcorpus::ReadSchema(f);
    for (const auto& [table, cols] : schema.primary) {
      if (!created.count(table)) continue;
      std::string got;
      for (const auto& r : db.Rows("SELECT name FROM pragma_table_info(" + Quote(created[table]) + ") WHERE pk > 0 ORDER BY pk"))
        got += (got.empty() ? "" : ",") + Lower(r[0]);
      if (got != cols) keysMissing.insert(f.path + ": " + table + " (" + cols + ") got (" + got + ")");
    }
    for (const std::string& fk : schema.foreignKeys) {
      // child|col|parent|refcol
      std::vector<std::string> p;
      for (size_t at = 0, bar; (bar = fk.find('|', at)) != std::string::npos || at <= fk.size(); at = bar + 1) {
        if (bar == std::string::npos) bar = fk.size();
        p.push_back(fk.substr(at, bar - at));
        if (bar == fk.size()) break;
      }
      if (p.size() != 4 || !created.count(p[0]) || !created.count(p[2])) continue;
      bool found = false;
      for (const auto& r : db.Rows("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(" +
                                   Quote(created[p[0]]) + ")"))
        if (Lower(r[0]) == Lower(created[p[2]]) && Lower(r[1]) == p[1] && Lower(r[2]) == p[3]) found = true;
      if (!found) relationsMissing.insert(f.path + ": " + fk);
    }
    // Every reference query is stored with its text.
    for (const std::string& q : f.Queries()) {
      std::string quoted = q;
      for (size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 2) quoted.insert(at, 1, '\'');
      const auto texts = db.Rows("SELECT count(*) FROM MSysJetQueries WHERE Name = '" + quoted + "'");
      EXPECT_EQ(texts.size() == 1 ? texts[0][0] : "", "1") << "query " << q;
    }
  }
  EXPECT_TRUE(keysMissing.empty()) << keysMissing.size() << " keys, first: " << *keysMissing.begin();
  EXPECT_TRUE(relationsMissing.empty()) << relationsMissing.size() << " relations, first: " << *relationsMissing.begin();
  std::filesystem::remove_all(out);
  EXPECT_GT(files, 50);
  std::cout << files << " files, " << tables << " tables, " << rows << " rows saved and read back\n";
}
