// Whole recovery runs on the real files of the corpus, headless: the standard listing against the reference's
// user tables, the row view's row counts, the index nodes against the primary keys, the query and relationship
// nodes; the advanced listing's one node per table-definition page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "engine/mdb_parent.h"
#include "platform/prompter.h"
#include "tests/workflow/corpus_files.h"
#include "tests/workflow/test_prompter.h"

namespace {

using wfcorpus::Lower;
using wfcorpus::ReadSchema;
using wfcorpus::Schema;

std::unique_ptr<CHeadlessRecovery> Scan(const wfcorpus::File& f, int mode, bool systemTables, bool deleted = false) {
  RecoverySettings s;
  s.Path = CString(wfcorpus::PrivateCopy(f.Db()).c_str());
  s.RecoveryMode = mode;
  s.ShowSystemTables = systemTables;
  s.ShowDeletedRecords = deleted;
  CString error;
  auto run = RunHeadlessRecovery(s, &error);
  EXPECT_TRUE(run) << error.ToUtf8();
  return run;
}

std::vector<std::string> Utf8(const std::vector<CString>& v) {
  std::vector<std::string> out;
  for (const CString& s : v) out.push_back(s.ToUtf8());
  return out;
}

// The texts of an index node's three lines, by their prefix.
std::map<std::string, std::string> IndexLines(CHeadlessRecovery& run, HTREEITEM index) {
  std::map<std::string, std::string> out;
  for (const CString& line : run.ChildTexts(index)) {
    const std::string t = line.ToUtf8();
    const size_t colon = t.find(" : ");
    if (colon != std::string::npos) out[t.substr(0, colon)] = t.substr(colon + 3);
  }
  return out;
}

std::string NormalisedColumns(const std::string& list) {
  std::string out;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(" , ", at);
    if (end == std::string::npos) end = list.size();
    std::string c = list.substr(at, end - at);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    while (!c.empty() && c.front() == ' ') c.erase(0, 1);
    if (!c.empty()) out += (out.empty() ? "" : ",") + Lower(c);
    at = end + 3;
  }
  return out;
}

class WorkflowCorpus : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_WF_CORPUS();
    GetApp().SetRunning(0);
  }
  RecordingPrompter prompter;
};

}  // namespace

// Standard mode lists exactly the reference's user tables (system objects by their catalog Flags only with the
// system-table option) and no table definition more, and each table's row view shows the reference's rows.
TEST_F(WorkflowCorpus, StandardListingAndRowViewMatchTheReference) {
  int files = 0, tables = 0;
  for (const wfcorpus::File& f : wfcorpus::Readable()) {
    SCOPED_TRACE(f.path);
    auto run = Scan(f, 1, false);
    if (!run) continue;
    ++files;
    // The reference lists MSysCompactError too: Access writes it without the system flags.
    const std::vector<std::string> reference = f.Tables();
    const std::set<std::string> expected(reference.begin(), reference.end());
    const std::vector<std::string> listed = Utf8(run->ChildTexts(run->TablesRoot));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size()) << "a table listed twice";
    ASSERT_EQ(run->TableList.size(), listed.size());
    // Siblings are inserted first-in-place: the tree shows the table list from its end.
    for (size_t m = 0; m < listed.size(); ++m) EXPECT_EQ(run->TableList[listed.size() - 1 - m].Name.ToUtf8(), listed[m]);
    EXPECT_EQ(run->Log.back().ToUtf8(), "Scanning process completed for the selected file.");

    for (const std::string& table : expected) {
      SCOPED_TRACE(table);
      HTREEITEM node = run->FindChild(run->TablesRoot, CString::FromUtf8(table));
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(run->Click(node), 1);
      const auto reference = f.Rows(table);
      EXPECT_EQ(run->RowListCount(), static_cast<int>(reference.size()));
      ++tables;
    }
  }
  EXPECT_GT(files, 50);
  EXPECT_GT(tables, 150);
}

// Primary keys as index nodes, queries and relationships as their nodes, system tables with the option, and
// the advanced listing's one node per definition page.
TEST_F(WorkflowCorpus, IndexQueryAndRelationshipNodesMatchTheReference) {
  int keys = 0, queries = 0, relations = 0;
  for (const wfcorpus::File& f : wfcorpus::Readable()) {
    SCOPED_TRACE(f.path);
    auto run = Scan(f, 1, true);
    if (!run) continue;
    const Schema schema = ReadSchema(f);
    const std::vector<std::string> listed = Utf8(run->ChildTexts(run->TablesRoot));
    const std::set<std::string> listedSet(listed.begin(), listed.end());
    for (const std::string& t : f.Tables()) EXPECT_TRUE(listedSet.count(t)) << t << " missing with system tables";

    for (const std::string& table : f.Tables()) {
      HTREEITEM node = run->FindChild(run->TablesRoot, CString::FromUtf8(table));
      if (!node) continue;
      std::string primary;
      if (HTREEITEM indexes = run->FindChild(node, u"INDEXES")) {
        for (HTREEITEM index = run->Tree.GetChildItem(indexes); index; index = run->Tree.GetNextSiblingItem(index)) {
          auto lines = IndexLines(*run, index);
          ASSERT_EQ(run->ChildTexts(index).size(), 3u);
          EXPECT_EQ(run->ChildTexts(index)[0].Left(9).ToUtf8(), "IsUnique ");  // inserted last, shown first
          if (lines["IsPrimary"] == "TRUE") primary = NormalisedColumns(lines["Column Names"]);
        }
      }
      // Every primary key of the reference is the IsPrimary index of its table (names compared in ASCII case).
      auto it = schema.primary.find(Lower(table));
      if (it == schema.primary.end() || it->second.empty()) continue;
      if (std::any_of(it->second.begin(), it->second.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        continue;
      EXPECT_EQ(primary, it->second) << table;
      keys += !primary.empty();
    }

    // The hidden queries of forms and reports ("~sq_", catalog Flags 3) are not listed.
    std::vector<std::string> expectedQueries;
    for (const std::string& q : f.Queries())
      if (q.rfind("~sq_", 0) != 0) expectedQueries.push_back(q);
    std::vector<std::string> ourQueries;
    if (run->QueriesRoot) ourQueries = Utf8(run->ChildTexts(run->QueriesRoot));
    std::sort(expectedQueries.begin(), expectedQueries.end());
    std::sort(ourQueries.begin(), ourQueries.end());
    EXPECT_EQ(ourQueries, expectedQueries);
    queries += static_cast<int>(ourQueries.size());
    // A click on a query shows a statement.
    if (run->QueriesRoot) {
      HTREEITEM q = run->Tree.GetChildItem(run->QueriesRoot);
      EXPECT_EQ(run->Click(q), 1);
      EXPECT_FALSE(run->RowsShown);
      EXPECT_EQ(run->QueryTextValue.Right(1).ToUtf8(), ";");
    }

    std::set<std::string> ours;
    if (run->RelationshipsRoot) {
      for (const CString& text : run->ChildTexts(run->RelationshipsRoot)) {
        // RELATION : r ||TABLES : a->b ||FIELDS : c->d \n
        const std::string t = text.ToUtf8();
        const size_t tables = t.find("||TABLES : "), fields = t.find("||FIELDS : ");
        ASSERT_NE(tables, std::string::npos);
        ASSERT_NE(fields, std::string::npos);
        ASSERT_EQ(t.substr(t.size() - 2), " \n");
        const std::string tp = t.substr(tables + 11, fields - 1 - tables - 11);
        const std::string fp = t.substr(fields + 11, t.size() - 2 - fields - 11);
        const size_t ta = tp.find("->"), fa = fp.find("->");
        ours.insert(Lower(tp.substr(0, ta)) + "|" + Lower(fp.substr(0, fa)) + "|" + Lower(tp.substr(ta + 2)) + "|" +
                    Lower(fp.substr(fa + 2)));
      }
    }
    // Every foreign key of the reference is a relationship node (the reference leaves out some relationships).
    for (const std::string& fk : schema.foreignKeys) {
      if (std::any_of(fk.begin(), fk.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) continue;
      EXPECT_TRUE(ours.count(fk)) << fk;
    }
    relations += static_cast<int>(ours.size());
  }
  EXPECT_GT(keys, 50);
  EXPECT_GT(queries, 20);
  EXPECT_GT(relations, 5);
}

TEST_F(WorkflowCorpus, AdvancedModeListsEveryDefinitionPage) {
  for (const wfcorpus::File& f : wfcorpus::Readable()) {
    SCOPED_TRACE(f.path);
    auto run = Scan(f, 2, false);
    if (!run) continue;
    std::vector<std::string> expected;
    for (int i = run->Engine->TdefPageCount - 1; i >= 0; --i)
      expected.push_back("Table " + std::to_string(run->DefinitionPages[i]));
    EXPECT_EQ(Utf8(run->ChildTexts(run->TablesRoot)), expected);
    EXPECT_EQ(run->FindChild(run->FindChild(nullptr, u"Tables"), u"INDEXES"), nullptr);
    EXPECT_EQ(run->Log[1].ToUtf8(), "Advanced Mode selected to scan the corrupt file.");
  }
}

// Every file of the corpus is intact: its catalog names every table with rows and each of them has its own
// definition, so the standard listing takes in no definition as "Table %d" and lends none (also on the files the
// reference cannot read).
TEST_F(WorkflowCorpus, IntactFilesHaveNoUnnamedTables) {
  int runs = 0;
  for (const wfcorpus::File& f : wfcorpus::Files()) {
    SCOPED_TRACE(f.path);
    RecoverySettings s;
    s.Path = CString(wfcorpus::PrivateCopy(f.Db()).c_str());
    CString error;
    auto run = RunHeadlessRecovery(s, &error);
    if (!run) continue;
    ++runs;
    for (const CString& line : run->Log) {
      EXPECT_EQ(line.Find(u"without a catalog entry"), -1) << line.ToUtf8();
      EXPECT_EQ(line.Find(u"read through another definition"), -1) << line.ToUtf8();
    }
    EXPECT_TRUE(run->Engine->LentDefinitions.empty());
    for (const TableEntry& t : run->TableList) EXPECT_NE(t.Name.Left(6).ToUtf8(), "Table ") << t.TdefPage;
  }
  EXPECT_GT(runs, 100);
}
