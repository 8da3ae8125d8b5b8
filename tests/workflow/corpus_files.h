// The corpus of real files for the workflow tests: the manifest, each file's reference tables, row counts,
// primary keys, relationships and query names.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace wfcorpus

#define SKIP_WITHOUT_WF_CORPUS()                                                \
  do {                                                                          \
    if (!wfcorpus::Available()) GTEST_SKIP() << "the corpus is not present";   \
  } while (0)
