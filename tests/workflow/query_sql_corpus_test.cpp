// The query SQL rebuild on the real files: the nine queries of one of each kind in the four query test files
// against the statements the database itself shows for them, and every query of the corpus without the faults
// of a broken rebuild.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "app/app_state.h"
#include "app/headless_recovery.h"
#include "tests/workflow/corpus_files.h"

namespace {

// White space folded to one space and dropped around "=" and ","; parentheses around a whole join condition
// dropped.
std::string Folded(const std::string& sql) {
  // Every run of white space, line breaks included, becomes one space, so "\r\nFROM" and " FROM"
  // compare equal.
  std::string s = std::regex_replace(sql, std::regex("\\s+"), " ");
  // One optional space on each side of "=" and "," is removed, so "a ,b" gives "a,b" and "x = 1"
  // gives "x=1"; a space before ";" stays.
  s = std::regex_replace(s, std::regex(" ?([=,]) ?"), "$1");
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  // A closing parenthesis wraps the whole join condition only if the text after it starts with one
  // of these. The empty entry stands for the end of the statement and matches only there. " AND"
  // is not among them, so "(A.K=B.K) AND (A.L=B.L)" keeps its parentheses.
  static const char* const kAfterCondition[] = {"", ";", ")", " INNER JOIN", " LEFT JOIN", " RIGHT JOIN", " WHERE",
                                                " GROUP BY", " HAVING", " ORDER BY", " PIVOT", ","};
  // The search goes on from at + 1, which stays valid after the erasures because they only shorten
  // the text at or after open.
  for (size_t at = s.find(" ON ("); at != std::string::npos; at = s.find(" ON (", at + 1)) {
    // at is the space before "ON", so at + 4 is the opening parenthesis.
    const size_t open = at + 4;
    size_t close = open;
    // Depth counting finds the parenthesis that matches the one at open, stepping over nested ones
    // such as Max(...).
    for (int depth = 0; close < s.size(); ++close) {
      if (s[close] == '(') ++depth;
      if (s[close] == ')' && --depth == 0) break;
    }
    // An unmatched parenthesis ends the folding and leaves the rest of the text as it is.
    if (close >= s.size()) break;
    const std::string rest = s.substr(close + 1);
    for (const char* after : kAfterCondition) {
      // rfind at position 0 only tests whether rest starts with after. Example: "ON (T1.K=T2.K)
      // WHERE x=1 ;" leaves rest " WHERE x=1 ;", which starts with " WHERE", so both parentheses
      // are dropped.
      if (rest.rfind(after, 0) == 0 && (*after || rest.empty())) {
        // The closing parenthesis is erased first so that open still points at the opening one.
        s.erase(close, 1);
        s.erase(open, 1);
        break;
      }
    }
  }
  return s;
}

// What the database shows for the nine queries of the query test files.
const std::map<std::string, std::string> kAccessStatements = {
    {"SelectQuery",
     "SELECT DISTINCT Table1.*, Table2.col1, Table2.col2, Table3.col3\n"
     "FROM (Table1 LEFT JOIN Table3 ON Table1.col1 = Table3.col1) INNER JOIN Table2 ON (Table3.col1 = Table2.col1) AND "
     "(Table3.col1 = Table2.col2)\n"
     "WHERE (((Table2.col2)=\"foo\" Or (Table2.col2) In (\"buzz\",\"bazz\")))\n"
     "ORDER BY Table2.col1;"},
    {"DeleteQuery", "DELETE Table1.col1, Table1.col2, Table1.col3 FROM Table1 WHERE (((Table1.col1)>\"blah\"));"},
    {"AppendQuery",
     "INSERT INTO Table3 SELECT [Table1].[col2], [Table2].[col2], [Table2].[col3] FROM Table3, Table1 INNER JOIN Table2 "
     "ON [Table1].[col1]=[Table2].[col1];"},
    {"UpdateQuery",
     "PARAMETERS User Name Text; UPDATE Table1 SET Table1.col1 = \"foo\", Table1.col2 = [Table2].[col3], "
     "[Table2].[col1] = [User Name] WHERE ((([Table2].[col1]) Is Not Null));"},
    {"MakeTableQuery",
     "SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2, Table3.col2 INTO Table4 FROM (Table2 INNER JOIN Table1 ON "
     "Table2.col1 = Table1.col2) RIGHT JOIN Table3 ON Table1.col2 = Table3.col3 GROUP BY Table2.col2, Table3.col2 HAVING "
     "(((Max(Table2.col1))=\"buzz\") AND ((Table2.col2)<>\"blah\"));"},
    {"CrosstabQuery",
     "TRANSFORM Count([Table2].[col2]) AS CountOfcol2 SELECT Table2_1.col1, [Table2].[col3], Avg(Table2_1.col2) AS "
     "AvgOfcol2 FROM (Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1]) INNER JOIN Table2 AS Table2_1 ON "
     "[Table2].[col1]=Table2_1.col3 WHERE ((([Table1].[col1])>\"10\") And ((Table2_1.col1) Is Not Null) And "
     "((Avg(Table2_1.col2))>\"10\")) GROUP BY Table2_1.col1, [Table2].[col3] ORDER BY [Table2].[col3] PIVOT "
     "[Table1].[col1];"},
    {"UnionQuery",
     "Select Table1.col1, Table1.col2 where Table1.col1 = \"foo\" UNION Select Table2.col1, Table2.col2 UNION ALL "
     "Select Table3.col1, Table3.col2 where Table3.col3 > \"blah\";"},
    {"PassthroughQuery", "ALTER TABLE Table4 DROP COLUMN col5;"},
    {"DataDefinitionQuery", "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);"},
};

// Runs a headless recovery with default settings on the path PrivateCopy gives for the file's
// database. A failed run counts as an expectation failure carrying the error text and gives a null
// result, so one caller can stop and another can skip.
std::unique_ptr<CHeadlessRecovery> Scan(const wfcorpus::File& f) {
  RecoverySettings s;
  s.Path = CString(wfcorpus::PrivateCopy(f.Db()).c_str());
  CString error;
  auto run = RunHeadlessRecovery(s, &error);
  EXPECT_TRUE(run) << error.ToUtf8();
  return run;
}

// Query name -> its rows, for the listed queries of a run.
std::map<std::string, std::pair<HTREEITEM, int>> ListedQueries(CHeadlessRecovery& run) {
  // The map is keyed by name, so a later item with the same name replaces an earlier one. The pair
  // holds the tree item to click and the Id under which QueryRowsById keeps the query's rows.
  std::map<std::string, std::pair<HTREEITEM, int>> out;
  // A run without a query node gives an empty map.
  if (!run.QueriesRoot) return out;
  for (HTREEITEM q = run.Tree.GetChildItem(run.QueriesRoot); q; q = run.Tree.GetNextSiblingItem(q)) {
    // Items that carry no data are left out.
    const auto* data = reinterpret_cast<const TreeItemData*>(run.Tree.GetItemData(q));
    if (data) out[data->Name.ToUtf8()] = {q, data->Id};
  }
  return out;
}

// Faults of a rebuilt statement, one text each.
std::vector<std::string> Faults(const std::vector<QueryRow>& rows, const std::string& sql) {
  // One statement can have several faults, and the same kind can repeat, for example once per
  // unbracketed occurrence of a name.
  std::vector<std::string> faults;
  // An empty statement, or one that does not end in ';', counts as no statement.
  if (sql.empty() || sql.back() != ';') faults.push_back("no statement");
  for (size_t at = sql.find("SELECT *"); at != std::string::npos; at = sql.find("SELECT *", at + 1)) {
    // This reads the character after "SELECT *", and the end of the text counts as a space.
    // Anything other than a space, comma, ';' or line break, as in "SELECT *Select", means the
    // star ran into the next text.
    const char next = at + 8 < sql.size() ? sql[at + 8] : ' ';
    if (next != ' ' && next != ',' && next != ';' && next != '\r' && next != '\n') faults.push_back("SELECT * and text");
  }
  bool crosstab = false, grouped = false;
  // A kind row (Attribute 1) with Flag 6 marks a crosstab. In a crosstab, the grouping row with
  // Flag 1 is the pivot, which goes after PIVOT rather than into GROUP BY, so it does not count as
  // grouping.
  for (const QueryRow& r : rows) crosstab = crosstab || (r.Attribute == 1 && r.Flag == 6);
  for (const QueryRow& r : rows)
    grouped = grouped || (r.Attribute == 9 && !(crosstab && r.Flag == 1) && !CString(r.Expression).Trim().IsEmpty());
  // Any other Attribute 9 row with a non-blank expression must leave a GROUP BY somewhere in the
  // text.
  if (grouped && sql.find("GROUP BY") == std::string::npos) faults.push_back("GROUP BY lost");
  // Names with a space (tables, aliases, target tables) appear only in brackets.
  for (const QueryRow& r : rows) {
    // Names that must be bracketed are the table and alias of a source row (Attribute 5), the
    // alias of a column (Attribute 6), and the target of a make-table or append query (Attribute
    // 1, Flag 2 or 3).
    std::vector<CString> names;
    if (r.Attribute == 5) names = {r.Name1, r.Name2};
    if (r.Attribute == 6) names = {r.Name1};
    if (r.Attribute == 1 && (r.Flag == 2 || r.Flag == 3)) names = {r.Name1};
    for (CString& n : names) {
      // Trim works on the copy held in names, not on the row.
      const std::string name = n.Trim().ToUtf8();
      if (name.find(' ') == std::string::npos) continue;
      // Every occurrence must follow '[' or '`'. An occurrence at the very start of the text is a
      // fault, and each plain occurrence adds its own fault.
      for (size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at + 1))
        if (at == 0 || (sql[at - 1] != '[' && sql[at - 1] != '`')) faults.push_back("unbracketed " + name);
    }
  }
  return faults;
}

class QuerySqlCorpus : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_WF_CORPUS();
    GetApp().SetRunning(0);
  }
};

}  // namespace

TEST(QuerySqlFolding, FoldsSpacesAndWholeJoinConditionParentheses) {
  // Traced: the CRLF becomes a space, the spaces around "=" and "," go, and the ON parentheses go
  // because " WHERE" follows them.
  EXPECT_EQ(Folded("SELECT  a ,b\r\nFROM T1 INNER JOIN T2 ON (T1.K = T2.K) WHERE x = 1 ;"),
            "SELECT a,b FROM T1 INNER JOIN T2 ON T1.K=T2.K WHERE x=1 ;");
  // The first ')' is followed by " AND", which the list of followers lacks, so nothing changes.
  EXPECT_EQ(Folded("FROM A INNER JOIN B ON (A.K=B.K) AND (A.L=B.L);"), "FROM A INNER JOIN B ON (A.K=B.K) AND (A.L=B.L);");
}

TEST(QuerySqlFaults, TellsTheFaultsOfABrokenRebuild) {
  std::vector<QueryRow> rows(2);
  rows[0].Attribute = 5;
  rows[0].Name1 = u"Product Sales";
  rows[1].Attribute = 9;
  rows[1].Expression = u"x";
  // This gives three faults: "*Select" runs the star into text, the grouping row has no GROUP BY,
  // and "Product Sales" follows a space rather than a bracket.
  EXPECT_EQ(Faults(rows, " SELECT *Select x  FROM Product Sales ;").size(), 3u);
  // A star before a comma, a bracketed name and a GROUP BY give no fault, and the CRLFs count as
  // separators.
  EXPECT_EQ(Faults(rows, "SELECT *, x\r\nFROM [Product Sales]\r\nGROUP BY x;").size(), 0u);
}

// The four query test files (Jet 3, Jet 4, ACE 12, ACE 14) hold one query of each kind.
TEST_F(QuerySqlCorpus, QueryTestFilesGiveTheStatementsTheDatabaseShows) {
  int files = 0;
  for (const wfcorpus::File& f : wfcorpus::Files()) {
    // Only the four queryTestV files under jackcess/V<n>/ are expected to hold the nine queries of
    // kAccessStatements.
    if (!std::regex_search(f.path, std::regex("jackcess/V[0-9]+/queryTestV[0-9]+\\."))) continue;
    SCOPED_TRACE(f.path);
    ++files;
    auto run = Scan(f);
    ASSERT_TRUE(run);
    const auto queries = ListedQueries(*run);
    ASSERT_EQ(queries.size(), kAccessStatements.size());
    for (const auto& [name, statement] : kAccessStatements) {
      SCOPED_TRACE(name);
      auto q = queries.find(name);
      ASSERT_NE(q, queries.end());
      CQuerySqlBuilder builder;
      // The rows are looked up by the Id kept on the tree item. Each query gets a fresh builder,
      // so Connect from one query never carries into the next.
      const CString sql = builder.BuildQuerySql(run->QueryRowsById[q->second.second], q->second.second);
      // Both sides are folded because the database's own text differs in spacing and in
      // parentheses around single join conditions. Its "ON (Table3.col1 = Table2.col1) AND (...)"
      // survives folding unchanged.
      EXPECT_EQ(Folded(sql.ToUtf8()), Folded(statement));
      // A click shows it; a pass-through query's connection string shows below it.
      EXPECT_EQ(run->Click(q->second.first), 1);
      // The clicked text must equal the builder's ShownText, which adds the connection string for
      // a pass-through query.
      EXPECT_EQ(run->QueryTextValue.ToUtf8(), builder.ShownText(sql).ToUtf8());
      if (name == "PassthroughQuery") EXPECT_EQ(builder.Connect.ToUtf8(), "ODBC;");
    }
  }
  // Exactly four matching files are required, so a renamed or missing file fails instead of
  // passing with fewer.
  EXPECT_EQ(files, 4);
}

// Every query of every readable file (listed ones and the hidden ones of forms and reports).
TEST_F(QuerySqlCorpus, EveryQueryRebuildsWithoutFaults) {
  int queries = 0;
  std::set<std::string> faulty;
  for (const wfcorpus::File& f : wfcorpus::Readable()) {
    SCOPED_TRACE(f.path);
    auto run = Scan(f);
    if (!run) continue;
    // QueryRowsById holds every query of the run, including the hidden ones of forms and reports,
    // not only the listed ones.
    for (const auto& [id, rows] : run->QueryRowsById) {
      CQuerySqlBuilder builder;
      const std::string sql = builder.BuildQuerySql(rows, id).ToUtf8();
      for (const std::string& fault : Faults(rows, sql)) {
        // Each fault fails on its own with the query Id and the full statement, and faulty gathers
        // the file paths for the final check.
        ADD_FAILURE() << fault << " in query " << id << ":\n" << sql;
        faulty.insert(f.path);
      }
      ++queries;
    }
  }
  // More than 100 queries are required, so a corpus that yields few queries cannot pass with
  // little tested.
  EXPECT_GT(queries, 100);
  EXPECT_TRUE(faulty.empty());
}
