// The query SQL rebuild: the worked examples and the edge cases as one table of cases.
#include <gtest/gtest.h>

#include <sstream>

#include "app/query_sql.h"

namespace {

// Rows as "Attribute/Flag/Expression/Name1/Name2" separated by ";", a dash for an empty field.
std::vector<QueryRow> Rows(const std::string& text) {
  std::vector<QueryRow> rows;
  std::stringstream all(text);
  for (std::string item; std::getline(all, item, ';');) {
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    if (item.empty()) continue;
    std::vector<std::string> f;
    std::stringstream parts(item);
    for (std::string p; std::getline(parts, p, '/');) f.push_back(p == "-" ? "" : p);
    while (f.size() < 5) f.push_back("");
    QueryRow r;
    r.Attribute = std::stoi(f[0]);
    r.Flag = std::stoi(f[1]);
    r.Expression = CString::FromUtf8(f[2]);
    r.Name1 = CString::FromUtf8(f[3]);
    r.Name2 = CString::FromUtf8(f[4]);
    r.ObjectId = 7;
    rows.push_back(r);
  }
  return rows;
}

struct Case {
  const char* rows;
  const char* statement;
};

const Case kCases[] = {
    // The worked examples.
    {"1/1/-/-/-; 5/0/-/Orders/-; 6/0/Orders.ID/-/-; 6/0/Orders.Total/Amount/-; 8/0/Orders.Total>100/-/-; 11/0/Orders.ID/D/-",
     " SELECT Orders.ID, Orders.Total AS Amount  FROM Orders WHERE Orders.Total>100 ORDER BY Orders.ID DESC ;"},
    {"1/1/-/-/-; 5/0/-/Orders/o; 5/0/-/Customers/-; 6/0/o.ID/-/-; 7/2/o.CustID = Customers.ID/o/Customers",
     " SELECT o.ID  FROM Orders AS o LEFT JOIN Customers ON o.CustID = Customers.ID  ;"},
    {"1/1/-/-/-; 5/0/-/T1/-; 5/0/-/T2/-; 5/0/-/T3/-; 6/0/T1.A/-/-; 7/1/T1.K = T2.K/T1/T2; 7/1/T2.L = T3.L/T2/T3",
     " SELECT T1.A  FROM (T1 INNER JOIN T2 ON T1.K = T2.K )  INNER JOIN T3 ON T2.L = T3.L  ;"},
    {"1/4/-/-/-; 5/0/-/Stock/-; 6/0/0/-/Qty; 6/0/Now()/-/Stamp; 8/0/Stock.Qty<0/-/-",
     " UPDATE Stock SET Qty=0, Stamp=Now() WHERE Stock.Qty<0;"},
    {"1/4/-/-/-; 5/0/-/T1/-; 5/0/-/T2/-; 6/0/T2.B/-/T1.A; 7/1/T1.K = T2.K/T1/T2",
     " UPDATE T1 INNER JOIN T2 ON T1.K = T2.K  SET T1.A=T2.B ;"},
    {"1/1/-/-/-; 5/0/-/T1/-; 5/0/-/T2/b", " SELECT *  FROM T1,T2  AS  b ;"},
    {"3/8/-/-/-; 5/0/-/T1/-; 6/0/T1.A/-/-", " SELECT  DISTINCTROW T1.A  FROM T1 ;"},
    {"", " SELECT * ;"},
    // Edge cases: the type row's opener wins over DISTINCT; only the first option row counts.
    {"1/1/-/-/-; 3/2/-/-/-; 5/0/-/T/-; 6/0/T.A/-/-", " SELECT T.A  FROM T ;"},
    {"3/2/-/-/-; 3/8/-/-/-; 5/0/-/T/-; 6/0/T.A/-/-", " SELECT  DISTINCT T.A  FROM T ;"},
    // Several WHERE rows are joined by "," without spaces; only "d" and "D" sort descending.
    {"1/1/-/-/-; 5/0/-/T/-; 6/0/T.A/-/-; 8/0/A>1/-/-; 8/0/B<2/-/-; 11/0/T.A/DESC/-; 11/0/T.B/d /-",
     " SELECT T.A  FROM T WHERE A>1,B<2 ORDER BY T.A,T.B;"},
    // UPDATE without assignments; an output row with nothing in it leaves only its separator, of which the final
    // cut removes one.
    {"1/4/-/-/-; 5/0/-/T/-; 6/0/1/-/ ", " UPDATE T ;"},
    {"1/1/-/-/-; 5/0/-/T/-; 6/0/T.A/-/-; 6/0/-/-/-", " SELECT T.A,   FROM T ;"},
    // A join of another kind writes no join word at the first pass and adds no "(".
    {"1/1/-/-/-; 5/0/-/T1/-; 5/0/-/T2/-; 6/0/T1.A/-/-; 7/0/T1.K = T2.K/T1/T2",
     " SELECT T1.A  FROM T1T2 ON T1.K = T2.K  ;"},
    // No join matches a table name: nothing written, and the last character of the body still goes.
    {"1/1/-/-/-; 5/0/-/T1/-; 6/0/T1.A/-/-; 7/1/X.K = Y.K/X/Y", " SELECT T1.A  FROM  T ;"},
    // Two conditions of one join.
    {"1/1/-/-/-; 5/0/-/T1/-; 5/0/-/T2/-; 6/0/T1.A/-/-; 7/1/T1.K = T2.K/T1/T2; 7/1/T1.L = T2.L/T1/T2",
     " SELECT T1.A  FROM T1 INNER JOIN T2 ON T1.L = T2.L AND(T1.K = T2.K )  ;"},
    // A UNION query: no FROM, parts joined by " UNION ", the last six characters cut.
    {"1/9/-/-/-; 5/0/SELECT A FROM X/-/-; 5/0/SELECT A FROM Y/-/-",
     " SELECT *SELECT A FROM X UNION SELECT A FROM Y  ;"},
    // Names keep whatever they hold: nothing is quoted or escaped.
    {"1/1/-/-/-; 5/0/-/a]b -- x/-; 6/0/x'y/-/-", " SELECT x'y  FROM a]b -- x ;"},
};

TEST(QuerySql, ComposesTheStatementsOfTheCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rows);
    CQuerySqlBuilder builder;
    EXPECT_EQ(builder.BuildQuerySql(Rows(c.rows), 7).ToUtf8(), c.statement);
  }
}

TEST(QuerySql, GroupsOnlyTheAttributesOfTheQueryAndKeepsListOrder) {
  std::vector<QueryRow> rows = Rows("5/0/-/A/-; 5/0/-/B/-; 6/0/A.X/-/-");
  QueryRow other = rows[0];
  other.ObjectId = 8;
  other.Attribute = 11;  // an attribute only another query has: no group
  rows.push_back(other);
  CQuerySqlBuilder builder;
  EXPECT_EQ(builder.BuildQuerySql(rows, 7).ToUtf8(), " SELECT A.X  FROM A,B ;");
  ASSERT_EQ(builder.QueryRowsByAttribute.count(11), 0u);
  EXPECT_EQ(builder.QueryRowsByAttribute[5].top().Name1.ToUtf8(), "A");  // the first row on top
  EXPECT_TRUE(CQuerySqlBuilder::ContainsText({u"a", u"B"}, u"B"));
  EXPECT_FALSE(CQuerySqlBuilder::ContainsText({u"a", u"B"}, u"b"));
}

}  // namespace
