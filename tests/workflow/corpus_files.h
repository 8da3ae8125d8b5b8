// The corpus of real files for the workflow tests: the manifest, each file's reference tables, row counts,
// primary keys, relationships and query names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/corpus_common.h"

namespace wfcorpus {

using corpus::Available;
using corpus::ParseCsv;
using corpus::ReadText;
using corpus::Root;

// A private copy of a corpus file (the run opens its file exclusively, and other tests read the same files at the
// same time). The copy keeps the file name and is replaced by the next copy.
inline std::string PrivateCopy(const std::filesystem::path& source) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("varazi_wf_" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::create_directories(dir);
  const std::filesystem::path copy = dir / source.filename();
  corpus::CopyWritable(source, copy);
  return copy.string();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

struct File {
  std::string path;      // db/...
  std::string relative;  // without db/
  int version = -1;
  std::filesystem::path Db() const { return Root() / path; }
  std::filesystem::path Expected() const { return Root() / "expected" / relative; }
  std::vector<std::string> Tables() const { return Lines(ReadText(Expected() / "_tables.txt")); }
  std::vector<std::string> Queries() const { return Lines(ReadText(Expected() / "_queries.txt")); }
  std::string Schema() const { return ReadText(Expected() / "_schema.sql"); }
  // The reference export's data rows of a table (header excluded).
  std::vector<std::vector<std::string>> Rows(const std::string& table) const {
    std::string f = table;
    for (char& c : f)
      if (c == '/' || c == '\\') c = '_';
    const std::string text = ReadText(Expected() / (f + ".csv"));
    const size_t eol = text.find('\n');
    if (eol == std::string::npos) return {};
    return ParseCsv(text.substr(eol + 1));
  }
};

inline const std::vector<File>& Files() {
  static const std::vector<File> files = [] {
    std::vector<File> out;
    if (!Available()) return out;
    const auto rows = ParseCsv(ReadText(Root() / "manifest.csv"));
    if (rows.empty()) return out;
    size_t pathCol = 0, verCol = 0;
    for (size_t i = 0; i < rows[0].size(); ++i) {
      if (rows[0][i] == "path") pathCol = i;
      if (rows[0][i] == "ver") verCol = i;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
      if (rows[r].size() < rows[0].size()) continue;
      File f;
      f.path = rows[r][pathCol];
      f.relative = f.path.substr(f.path.find('/') + 1);
      try {
        f.version = std::stoi(rows[r][verCol]);
      } catch (...) {
      }
      out.push_back(f);
    }
    return out;
  }();
  return files;
}

// Files the reference reads (it lists user tables for them).
inline std::vector<File> Readable() {
  std::vector<File> out;
  for (const File& f : Files())
    if (!f.Tables().empty()) out.push_back(f);
  return out;
}

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The quoted names of a list such as ("a", "b").
inline std::vector<std::string> QuotedNames(const std::string& s) {
  std::vector<std::string> out;
  for (size_t at = s.find('"'); at != std::string::npos;) {
    const size_t end = s.find('"', at + 1);
    if (end == std::string::npos) break;
    out.push_back(Lower(s.substr(at + 1, end - at - 1)));
    at = s.find('"', end + 1);
  }
  return out;
}

// The reference schema's primary keys and relationships.
struct Schema {
  std::map<std::string, std::string> primary;  // table (lower) -> "col,col"
  std::set<std::string> foreignKeys;           // "child|col|parent|refcol" (lower)
};

inline Schema ReadSchema(const File& f) {
  Schema s;
  for (const std::string& line : Lines(f.Schema())) {
    if (line.rfind("ALTER TABLE \"", 0) != 0) continue;
    const std::string table = Lower(line.substr(13, line.find('"', 13) - 13));
    const size_t pk = line.find("PRIMARY KEY (");
    if (pk != std::string::npos) {
      std::string cols;
      for (const std::string& c : QuotedNames(line.substr(pk, line.find(')', pk) - pk))) cols += (cols.empty() ? "" : ",") + c;
      s.primary[table] = cols;
    }
    const size_t fk = line.find("FOREIGN KEY (");
    const size_t ref = line.find("REFERENCES \"");
    if (fk != std::string::npos && ref != std::string::npos) {
      const std::vector<std::string> cols = QuotedNames(line.substr(fk, line.find(')', fk) - fk));
      const size_t parentEnd = line.find('"', ref + 12);
      const std::string parent = Lower(line.substr(ref + 12, parentEnd - ref - 12));
      const std::vector<std::string> refs = QuotedNames(line.substr(parentEnd + 1, line.find(')', parentEnd) - parentEnd));
      for (size_t i = 0; i < cols.size() && i < refs.size(); ++i)
        s.foreignKeys.insert(table + "|" + cols[i] + "|" + parent + "|" + refs[i]);
    }
  }
  return s;
}

}  // namespace wfcorpus

#define SKIP_WITHOUT_WF_CORPUS()                                                \
  do {                                                                          \
    if (!wfcorpus::Available()) GTEST_SKIP() << "the corpus is not present";   \
  } while (0)
