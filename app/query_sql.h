// CQuerySqlBuilder: rebuilds the SQL text of a saved query from the rows of the query table that belong to it.
// The text is for display and for the writer, which quotes nothing itself: names from the damaged file are
// written as they are.
#pragma once

#include <map>
#include <stack>
#include <vector>

#include "app/recovery_types.h"

class CQuerySqlBuilder {
 public:
  // Groups the rows of objectId by Attribute and composes the statement (always ending with ";").
  CString BuildQuerySql(std::vector<QueryRow> rows, int objectId);
  // Reverses the order of one group's stack (through two temporary stacks).
  static void ReverseQueryRows(std::stack<QueryRow>& entry);
  // Composes the statement from QueryRowsByAttribute.
  CString ComposeQuerySql();
  // The FROM part for the query type (0 when there is no Attribute 1 row).
  CString BuildFromClause(int queryType);
  // True when an element equals text exactly.
  static bool ContainsText(std::vector<CString> list, CString text);

  // Attribute -> that group's rows, the first row of the list on top. Rebuilt by every BuildQuerySql.
  std::map<int, std::stack<QueryRow>> QueryRowsByAttribute;

 private:
  // A copy of one group's rows in list order (empty when absent).
  std::vector<QueryRow> Group(int attribute) const;
};
