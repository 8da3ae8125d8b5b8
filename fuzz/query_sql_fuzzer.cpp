// Fuzz target of the query SQL rebuild: any set of query-table rows gives an empty text or one statement, the
// same every time, of a size in proportion to the rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/query_sql.h"
#include "fuzz/query_rows_from_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<QueryRow> rows = queryfuzz::QueryRowsFromBytes(data, size);
  size_t textSize = 0;
  for (const QueryRow& r : rows)
    textSize += static_cast<size_t>(r.Expression.GetLength() + r.Name1.GetLength() + r.Name2.GetLength());
  CQuerySqlBuilder builder;
  const CString sql = builder.BuildQuerySql(rows, queryfuzz::kObjectId);
  if (!sql.IsEmpty() && sql[sql.GetLength() - 1] != u';') std::abort();
  if (static_cast<size_t>(sql.GetLength()) > 4 * textSize + 64 * rows.size() + 64) std::abort();
  if (!(builder.BuildQuerySql(rows, queryfuzz::kObjectId) == sql)) std::abort();
  (void)builder.ShownText(sql);
  return 0;
}
