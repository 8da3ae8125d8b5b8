// The query SQL rebuild over random row sets (the fuzz target's rows, from a fixed seed): never a crash, an
// empty text or one statement, the same every time, of a size in proportion to the rows, and with balanced
// parentheses wherever the stored expressions have them.
#include <gtest/gtest.h>

#include <random>

#include "app/query_sql.h"
#include "fuzz/query_rows_from_bytes.h"

namespace {

bool ParenthesesBalance(const CString& sql) {
  int depth = 0;
  for (int i = 0; i < sql.GetLength(); ++i) {
    if (sql[i] == u'(') ++depth;
    if (sql[i] == u')' && --depth < 0) return false;
  }
  return depth == 0;
}

// Rows with a parenthesis in a field that is not one of the vocabulary's balanced texts.
bool HoldsStrayParentheses(const std::vector<QueryRow>& rows) {
  for (const QueryRow& r : rows)
    for (const CString* f : {&r.Expression, &r.Name1, &r.Name2})
      if (!ParenthesesBalance(*f)) return true;
  return false;
}

}  // namespace

TEST(QuerySqlRandom, AnyRowSetGivesOneStatementOrNothing) {
  std::mt19937 random(20240611);
  int statements = 0, empty = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> bytes(random() % 600);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const std::vector<QueryRow> rows = queryfuzz::QueryRowsFromBytes(bytes.data(), bytes.size());
    size_t textSize = 0;
    for (const QueryRow& r : rows)
      textSize += static_cast<size_t>(r.Expression.GetLength() + r.Name1.GetLength() + r.Name2.GetLength());

    CQuerySqlBuilder builder;
    const CString sql = builder.BuildQuerySql(rows, queryfuzz::kObjectId);
    SCOPED_TRACE(sql.ToUtf8());
    if (sql.IsEmpty()) {
      ++empty;
      continue;
    }
    ++statements;
    ASSERT_EQ(sql[sql.GetLength() - 1], u';');
    ASSERT_LE(static_cast<size_t>(sql.GetLength()), 4 * textSize + 64 * rows.size() + 64);
    ASSERT_EQ(builder.BuildQuerySql(rows, queryfuzz::kObjectId).ToUtf8(), sql.ToUtf8());
    if (!HoldsStrayParentheses(rows)) ASSERT_TRUE(ParenthesesBalance(sql));
  }
  // Both outcomes occur: the rows are neither all hopeless nor all whole.
  EXPECT_GT(statements, 1000);
  EXPECT_GT(empty, 100);
}
