// The query SQL rebuild: one table of cases for the kinds of query and their clauses, names and joins, damaged
// row sets; the grouping of the rows.
#include <gtest/gtest.h>

#include <sstream>

#include "app/query_sql.h"
#include "app/query_sql_names.h"

namespace {

// Rows as "Attribute/Flag/Expression/Name1/Name2[/LvExtra[/Order]]" separated by "|", a dash for an empty
// field.
std::vector<QueryRow> Rows(const std::string& text) {
  // Reads the compact row notation. Items split on '|' are trimmed, and blank items are skipped,
  // so "" gives no rows, as the "no rows" case needs.
  std::vector<QueryRow> rows;
  std::stringstream all(text);
  for (std::string item; std::getline(all, item, '|');) {
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (item.empty()) continue;
    std::vector<std::string> f;
    std::stringstream parts(item);
    // Fields are split on '/', with "-" meaning an empty field. A trailing '/' adds no field, so
    // the trimmed "6/0/1/-/" has four fields and an empty Name2, which the update cases rely on to
    // drop that assignment.
    for (std::string p; std::getline(parts, p, '/');) f.push_back(p == "-" ? "" : p);
    while (f.size() < 5) f.push_back("");
    while (f.size() < 7) f.push_back("0");
    QueryRow r;
    // std::stoi throws on a non-numeric field and fails the test. Negative flags such as -32768
    // parse.
    r.Attribute = std::stoi(f[0]);
    r.Flag = std::stoi(f[1]);
    r.Expression = CString::FromUtf8(f[2]);
    r.Name1 = CString::FromUtf8(f[3]);
    r.Name2 = CString::FromUtf8(f[4]);
    r.LvExtra = std::stoi(f[5]);
    r.Order = static_cast<uint32_t>(std::stoul(f[6]));
    // Every row belongs to object 7, the id Build passes. GroupsOnlyTheRowsOfTheQuery changes this
    // to 8 for rows the builder must ignore.
    r.ObjectId = 7;
    rows.push_back(r);
  }
  return rows;
}

// The statement with its line breaks as "\n".
std::string Build(CQuerySqlBuilder& builder, const std::vector<QueryRow>& rows) {
  std::string s = builder.BuildQuerySql(rows, 7).ToUtf8();
  // Each CRLF between clauses becomes "\n" so the expected statements in kCases stay short. The
  // search restarts from the beginning, which ends because every replacement removes a CRLF.
  for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.replace(at, 2, "\n");
  return s;
}

// One case: what labels the trace, rows uses the notation Rows reads, and statement is the
// expected text with "\n" breaks, empty where the rows must give no statement.
struct Case {
  const char* what;
  const char* rows;
  const char* statement;
};

// As the cases show, Attribute 1 is the kind by Flag (1 select, 2 make-table, 3 append, 4 update,
// 5 delete, 6 crosstab, 7 data definition, 8 pass-through, 9 union, anything else read as select).
// The other attributes are 2 parameters, 3 options, 4 other database, 5 sources, 6 columns, 7
// joins, 8 WHERE, 9 GROUP BY, 10 HAVING and 11 ORDER BY. Rows are ordered by Order.
const Case kCases[] = {
    // Select and its predicates.
    {"select", "1/1/-/-/- | 5/0/-/Orders/- | 6/0/Orders.ID/-/- | 6/0/Orders.Total/Amount/- | 8/0/Orders.Total>100/-/- | 11/0/Orders.ID/D/- | 11/0/Orders.Total/DESC/-",
     "SELECT Orders.ID, Orders.Total AS Amount\nFROM Orders\nWHERE Orders.Total>100\nORDER BY Orders.ID DESC, Orders.Total;"},
    {"distinct", "1/1/-/-/- | 3/2/-/-/- | 5/0/-/T/- | 6/0/T.A/-/-", "SELECT DISTINCT T.A\nFROM T;"},
    {"distinctrow and owner access", "1/1/-/-/- | 3/12/-/-/- | 5/0/-/T/- | 6/0/T.A/-/-",
     "SELECT DISTINCTROW T.A\nFROM T\nWITH OWNERACCESS OPTION;"},
    {"top", "1/1/-/-/- | 3/24/-/10/- | 5/0/-/T/- | 6/0/T.A/-/-", "SELECT DISTINCTROW TOP 10 T.A\nFROM T;"},
    {"top percent", "1/1/-/-/- | 3/48/-/25/- | 5/0/-/T/- | 6/0/T.A/-/-", "SELECT TOP 25 PERCENT T.A\nFROM T;"},
    {"top without a number", "1/1/-/-/- | 3/16/-/1 OR 1/- | 5/0/-/T/- | 6/0/T.A/-/-", "SELECT T.A\nFROM T;"},
    {"all fields", "3/1/-/-/- | 5/0/-/T/- | 8/0/T.A=1/-/-", "SELECT *\nFROM T\nWHERE T.A=1;"},
    {"all fields and columns", "1/1/-/-/- | 3/9/-/-/- | 5/0/-/T/- | 6/0/T.A+1/B/-", "SELECT DISTINCTROW *, T.A+1 AS B\nFROM T;"},
    {"no columns reads every column", "1/1/-/-/- | 5/0/-/T1/- | 5/0/-/T2/b", "SELECT *\nFROM T1, T2 AS b;"},
    {"no sources", "1/1/-/-/- | 6/0/1+1/Two/-", "SELECT 1+1 AS Two;"},
    {"group by and having", "1/1/-/-/- | 5/0/-/T/- | 6/0/T.A/-/- | 6/0/Sum(T.B)/S/- | 9/0/T.A/-/- | 10/0/Sum(T.B)>1/-/- | 10/0/Count(*)>2/-/-",
     "SELECT T.A, Sum(T.B) AS S\nFROM T\nGROUP BY T.A\nHAVING (Sum(T.B)>1) AND (Count(*)>2);"},
    {"several where rows", "1/1/-/-/- | 5/0/-/T/- | 6/0/T.A/-/- | 8/0/A>1/-/- | 8/0/B<2/-/-", "SELECT T.A\nFROM T\nWHERE (A>1) AND (B<2);"},
    {"parameters", "1/1/-/-/- | 2/10/-/Who/- | 2/10/-/[Long name]/-/50 | 2/8/-/When/- | 2/0/-/Any/- | 2/99/-/Odd/- | 2/4/-/-/- | 5/0/-/T/- | 6/0/T.A/-/-",
     "PARAMETERS Who Text, [Long name] Text (50), When DateTime, Any Value, Odd Value;\nSELECT T.A\nFROM T;"},
    {"parameter names that would end the declaration", "2/10/-/a, b/- | 2/4/-/c;d/- | 5/0/-/T/-",
     "PARAMETERS [a, b] Text, [c;d] Long;\nSELECT *\nFROM T;"},
    {"sources in another database", "1/1/-/-/- | 4/0/-/C:\\old's.mdb/- | 5/0/-/T/- | 6/0/T.A/-/-",
     "SELECT T.A\nFROM T IN 'C:\\old''s.mdb';"},
    {"sources of another kind of database", "1/1/-/-/- | 4/0/dBASE IV;/C:\\dbf/- | 5/0/-/T/- | 6/0/T.A/-/-",
     "SELECT T.A\nFROM T IN 'C:\\dbf' [dBASE IV;];"},
    {"subquery as source", "3/1/-/-/- | 5/0/SELECT A FROM B/-/Q | 8/0/Q.A=1/-/-", "SELECT *\nFROM (SELECT A FROM B) AS Q\nWHERE Q.A=1;"},

    // Names that need quoting; expressions as stored.
    {"names with spaces", "1/1/-/-/- | 5/0/-/Order Details/OD 1 | 6/0/[OD 1].Qty/Total Qty/-",
     "SELECT [OD 1].Qty AS [Total Qty]\nFROM [Order Details] AS [OD 1];"},
    {"reserved words and digits", "1/1/-/-/- | 5/0/-/Order/- | 5/0/-/2020/- | 6/0/x'y/Select/-",
     "SELECT x'y AS [Select]\nFROM [Order], [2020];"},
    {"names holding brackets", "1/1/-/-/- | 5/0/-/a]b -- x/- | 5/0/-/[ok]/- | 6/0/1/-/-", "SELECT 1\nFROM `a]b -- x`, [ok];"},

    // Joins.
    {"join with alias", "1/1/-/-/- | 5/0/-/Orders/o | 5/0/-/Customers/- | 6/0/o.ID/-/- | 7/2/o.CustID = Customers.ID/o/Customers",
     "SELECT o.ID\nFROM Orders AS o LEFT JOIN Customers ON o.CustID = Customers.ID;"},
    {"chain of joins", "1/1/-/-/- | 5/0/-/T1/- | 5/0/-/T2/- | 5/0/-/T3/- | 6/0/T1.A/-/- | 7/1/T1.K = T2.K/T1/T2 | 7/3/T2.L = T3.L/T2/T3",
     "SELECT T1.A\nFROM (T1 INNER JOIN T2 ON T1.K = T2.K) RIGHT JOIN T3 ON T2.L = T3.L;"},
    {"a join whose left side is new nests the joined ones on its right",
     "1/1/-/-/- | 5/0/-/E/- | 5/0/-/O/- | 5/0/-/S/- | 6/0/E.N/-/- | 7/1/O.ID = S.ID/O/S | 7/2/E.ID = O.EID/E/O",
     "SELECT E.N\nFROM E LEFT JOIN (O INNER JOIN S ON O.ID = S.ID) ON E.ID = O.EID;"},
    {"tables in no join come first", "1/1/-/-/- | 5/0/-/A/- | 5/0/-/B/- | 5/0/-/C/- | 7/1/A.K=B.K/A/B",
     "SELECT *\nFROM C, A INNER JOIN B ON A.K=B.K;"},
    {"two groups of joins", "1/1/-/-/- | 5/0/-/A/- | 5/0/-/B/- | 5/0/-/C/- | 5/0/-/D/- | 7/1/A.K=B.K/A/B | 7/1/C.K=D.K/C/D",
     "SELECT *\nFROM A INNER JOIN B ON A.K=B.K, C INNER JOIN D ON C.K=D.K;"},
    {"a join between two groups", "1/1/-/-/- | 5/0/-/A/- | 5/0/-/B/- | 5/0/-/C/- | 5/0/-/D/- | 7/1/A.K=B.K/A/B | 7/1/C.K=D.K/C/D | 7/2/B.L=C.L/B/C",
     "SELECT *\nFROM (A INNER JOIN B ON A.K=B.K) LEFT JOIN (C INNER JOIN D ON C.K=D.K) ON B.L=C.L;"},
    {"several conditions of one join", "1/1/-/-/- | 5/0/-/T1/- | 5/0/-/T2/- | 7/1/T1.K = T2.K/T1/T2 | 7/1/T1.L = T2.L/T1/T2",
     "SELECT *\nFROM T1 INNER JOIN T2 ON (T1.K = T2.K) AND (T1.L = T2.L);"},
    {"a join closing a cycle adds its condition", "1/1/-/-/- | 5/0/-/A/- | 5/0/-/B/- | 5/0/-/C/- | 7/1/A.K=B.K/A/B | 7/1/B.L=C.L/B/C | 7/1/A.M=C.M/A/C",
     "SELECT *\nFROM (A INNER JOIN B ON A.K=B.K) INNER JOIN C ON (B.L=C.L) AND (A.M=C.M);"},
    {"the same table twice under an alias", "1/1/-/-/- | 5/0/-/T/- | 5/0/-/T/T_1 | 7/1/T.P=T_1.ID/T/T_1",
     "SELECT *\nFROM T INNER JOIN T AS T_1 ON T.P=T_1.ID;"},
    {"a join naming a table with no row", "1/1/-/-/- | 5/0/-/A/- | 7/2/A.K=[Lost one].K/A/Lost one",
     "SELECT *\nFROM A LEFT JOIN [Lost one] ON A.K=[Lost one].K;"},
    {"a join without condition or of another kind", "1/1/-/-/- | 5/0/-/A/- | 5/0/-/B/- | 5/0/-/C/- | 7/1/-/A/B | 7/0/A.K=C.K/A/C",
     "SELECT *\nFROM B, A INNER JOIN C ON A.K=C.K;"},

    // The other kinds of query.
    {"make-table", "1/2/-/New Table/- | 5/0/-/T/- | 6/0/T.A/-/-", "SELECT T.A INTO [New Table]\nFROM T;"},
    {"make-table in another database", "1/2/-/T2/C:\\x.mdb | 5/0/-/T/- | 6/0/T.A/-/-",
     "SELECT T.A INTO T2 IN 'C:\\x.mdb'\nFROM T;"},
    {"append of columns of their names", "1/3/-/Target/- | 5/0/-/S/- | 6/0/S.A/-/A | 6/0/[S].[B]/-/b",
     "INSERT INTO Target\nSELECT S.A, [S].[B]\nFROM S;"},
    {"append to other names", "1/3/-/Target/- | 5/0/-/S/- | 6/0/S.A/-/X | 6/0/S.B+1/-/My Col",
     "INSERT INTO Target (X, [My Col])\nSELECT S.A, S.B+1\nFROM S;"},
    {"append of values", "1/3/-/table 1/- | 6/-32768/'a'/-/text1 | 6/-32768/#2001-10-10#/-/date 1",
     "INSERT INTO [table 1] (text1, [date 1])\nVALUES ('a', #2001-10-10#);"},
    {"append of values without names", "1/3/-/T/- | 6/-32768/1/-/- | 6/-32768/'b'/-/-", "INSERT INTO T\nVALUES (1, 'b');"},
    {"append without its target is its select", "1/3/-/-/- | 5/0/-/S/- | 6/0/S.A/-/A", "SELECT S.A\nFROM S;"},
    {"update", "1/4/-/-/- | 5/0/-/Stock/- | 6/0/0/-/Qty | 6/0/Now()/-/Stamp | 6/0/1/-/  | 8/0/Stock.Qty<0/-/-",
     "UPDATE Stock\nSET Qty = 0, Stamp = Now()\nWHERE Stock.Qty<0;"},
    {"update of joined tables", "1/4/-/-/- | 3/8/-/-/- | 5/0/-/T1/- | 5/0/-/T2/- | 6/0/T2.B/-/T1.A | 7/1/T1.K = T2.K/T1/T2",
     "UPDATE DISTINCTROW T1 INNER JOIN T2 ON T1.K = T2.K\nSET T1.A = T2.B;"},
    {"update without assignments", "1/4/-/-/- | 5/0/-/T/- | 6/0/1/-/ ", ""},
    {"delete", "1/5/-/-/- | 3/9/-/-/- | 5/0/-/T/- | 8/0/T.A=1/-/-", "DELETE DISTINCTROW *\nFROM T\nWHERE T.A=1;"},
    {"delete without columns", "1/5/-/-/- | 5/0/-/T/-", "DELETE\nFROM T;"},
    {"crosstab", "1/6/-/-/- | 5/0/-/T/- | 6/0/Sum(T.V)/Total/- | 6/2/T.R/-/- | 6/1/T.C In (1,2)/-/- | 9/2/T.R/-/- | 9/1/T.C/-/-",
     "TRANSFORM Sum(T.V) AS Total\nSELECT T.R\nFROM T\nGROUP BY T.R\nPIVOT T.C In (1,2);"},
    {"crosstab without its pivot is a select", "1/6/-/-/- | 5/0/-/T/- | 6/0/Sum(T.V)/-/- | 6/2/T.R/-/- | 9/2/T.R/-/-",
     "SELECT Sum(T.V), T.R\nFROM T\nGROUP BY T.R;"},
    {"union", "1/9/-/-/- | 3/3/-/-/- | 5/0/SELECT A FROM X;/-/X7YZ_____1 | 5/0/SELECT A FROM Y/-/X7YZ_____2 | 11/0/A/-/-",
     "SELECT A FROM X\nUNION\nSELECT A FROM Y\nORDER BY A;"},
    {"union all", "1/9/-/-/- | 3/1/-/-/- | 5/0/SELECT A FROM X/-/- | 5/0/SELECT A FROM Y/-/-",
     "SELECT A FROM X\nUNION ALL\nSELECT A FROM Y;"},
    {"union with a part lost", "1/9/-/-/- | 3/3/-/-/- | 5/0/-/X/- | 5/0/SELECT A FROM Y/-/-",
     "SELECT * FROM X\nUNION\nSELECT A FROM Y;"},
    {"data definition", "1/7/CREATE TABLE T (A TEXT)/-/-", "CREATE TABLE T (A TEXT);"},
    {"pass-through", "1/8/SELECT * FROM remote;  /ODBC;DSN=x/-", "SELECT * FROM remote;"},

    // Damaged and partial row sets.
    {"no rows", "", ""},
    {"only the start row", "0/0/-/-/-", ""},
    {"type of no kind reads as select", "1/77/-/-/- | 5/0/-/T/- | 6/0/T.A/-/-", "SELECT T.A\nFROM T;"},
    {"empty data definition", "1/7/ /-/-", ""},
    {"columns without expressions", "1/1/-/-/- | 5/0/-/T/- | 6/0/-/Lost/- | 6/0/T.A/-/-", "SELECT T.A\nFROM T;"},
    {"update without sources", "1/4/-/-/- | 6/0/1/-/T.A", ""},
    {"rows in their Order", "1/1/-/-/- | 5/0/-/T/- | 6/0/T.C/-/-/0/3 | 6/0/T.A/-/-/0/1 | 6/0/T.B/-/-/0/2",
     "SELECT T.A, T.B, T.C\nFROM T;"},
};

// In these cases, option flags add up as bits: 1 star, 2 DISTINCT, 4 OWNERACCESS, 8 DISTINCTROW,
// 16 TOP with the number in Name1 (dropped if that is not a number), and 32 PERCENT. So 24 gives
// DISTINCTROW TOP, and a union with 3 gives UNION while 1 gives UNION ALL. Join flags are 1 INNER,
// 2 LEFT and 3 RIGHT, and each case gets a fresh builder.
TEST(QuerySql, ComposesTheStatementOfEveryCase) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CQuerySqlBuilder builder;
    EXPECT_EQ(Build(builder, Rows(c.rows)), c.statement);
  }
}

TEST(QuerySql, PassThroughConnectionIsShownBesideTheStatement) {
  CQuerySqlBuilder builder;
  // The pass-through statement is the kind row's Expression and its connection is Name1. The
  // builder adds the ';' and keeps the connection in Connect rather than in the statement.
  const CString statement = builder.BuildQuerySql(Rows("1/8/DROP TABLE X/ODBC;DSN=Sales/-"), 7);
  EXPECT_EQ(statement.ToUtf8(), "DROP TABLE X;");
  EXPECT_EQ(builder.Connect.ToUtf8(), "ODBC;DSN=Sales");
  // ShownText puts a blank line and "Connection string: " before the connection.
  EXPECT_EQ(builder.ShownText(statement).ToUtf8(), "DROP TABLE X;\r\n\r\nConnection string: ODBC;DSN=Sales");
  // The next query is not a pass-through query: nothing is added.
  const CString select = builder.BuildQuerySql(Rows("5/0/-/T/-"), 7);
  EXPECT_TRUE(builder.Connect.IsEmpty());
  EXPECT_EQ(builder.ShownText(select).ToUtf8(), select.ToUtf8());
}

TEST(QuerySql, GroupsOnlyTheRowsOfTheQuery) {
  std::vector<QueryRow> rows = Rows("5/0/-/A/- | 5/0/-/B/- | 6/0/A.X/-/-");
  QueryRow other = rows[0];
  other.ObjectId = 8;  // a table of another query
  other.Name1 = u"Other";
  // A source row of object 8 sits between object 7's rows, and an Attribute 11 row of object 8
  // goes last. Only rows of the id passed to BuildQuerySql may reach the statement or the groups.
  rows.insert(rows.begin() + 1, other);
  other.Attribute = 11;  // an attribute only another query has: no group
  rows.push_back(other);
  CQuerySqlBuilder builder;
  EXPECT_EQ(Build(builder, rows), "SELECT A.X\nFROM A, B;");
  // This is an ASSERT placed before the operator[] calls below, which would insert an empty group
  // for a missing key.
  ASSERT_EQ(builder.QueryRowsByAttribute.count(11), 0u);
  // Object 7 has two source rows; the Other source of object 8 must not be among them.
  EXPECT_EQ(builder.QueryRowsByAttribute[5].size(), 2u);
  EXPECT_EQ(builder.QueryRowsByAttribute[5].top().Name1.ToUtf8(), "A");  // the first row on top
  // ContainsText compares case-sensitively, so "B" is found and "b" is not.
  EXPECT_TRUE(CQuerySqlBuilder::ContainsText({u"a", u"B"}, u"B"));
  EXPECT_FALSE(CQuerySqlBuilder::ContainsText({u"a", u"B"}, u"b"));
}

TEST(QuerySqlNames, QuotesWhatTheParserWouldNotReadAsOneName) {
  struct NameCase {
    const char* name;
    const char* quoted;
  } const cases[] = {
      {"Orders", "Orders"},         {"Order_Details2", "Order_Details2"}, {"Handläggare", "Handläggare"},
      {"Order Details", "[Order Details]"}, {"Ordrar-Logg", "[Ordrar-Logg]"}, {"2020", "[2020]"},
      {"select", "[select]"},       {"Table", "[Table]"},       {"a.b", "[a.b]"},
      {"a]b", "`a]b`"},             {"a]`b", "[a`b]"},          {"[Already]", "[Already]"},
      {"", ""},                     {"x\xC2\xA0y", "[x\xC2\xA0y]"},
  };
  // Plain letters, digits and underscores stay bare, non-ASCII letters such as "ä" included. A
  // space, hyphen, leading digit, dot, reserved word in any case, or non-ASCII space gets
  // brackets. A name holding ']' gets backticks, but with both ']' and '`' it is bracketed with
  // the ']' dropped. Names already bracketed and the empty name stay as they are.
  for (const NameCase& c : cases)
    EXPECT_EQ(QuotedSqlName(CString::FromUtf8(c.name)).ToUtf8(), c.quoted) << c.name;
  // The natural name is the last part of a plain column reference without its brackets;
  // expressions and "T.*" give an empty name. The append case with "[S].[B]" targeting "b" writes
  // no column list, so that comparison ignores case.
  EXPECT_EQ(NaturalColumnName(u"[Table1].[col2]").ToUtf8(), "col2");
  EXPECT_EQ(NaturalColumnName(u"Orders.ID").ToUtf8(), "ID");
  EXPECT_EQ(NaturalColumnName(u"[a b]").ToUtf8(), "a b");
  EXPECT_EQ(NaturalColumnName(u"S.B+1").ToUtf8(), "");
  EXPECT_EQ(NaturalColumnName(u"T.*").ToUtf8(), "");
}

}  // namespace
