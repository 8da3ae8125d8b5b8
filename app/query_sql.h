// CQuerySqlBuilder: rebuilds the SQL text of a saved query from the rows of the query table that belong to it,
// as the database's own SQL view writes it: the statement of the query's kind (select, make-table, append,
// update, delete, crosstab, union, pass-through, data definition) with its PARAMETERS, predicates, sources,
// joins and clauses. Table names, aliases and target names are quoted where they need it; expressions and
// parameter names are written as stored. The text goes to the query box and to the writer.
#pragma once

#include <map>
#include <stack>
#include <vector>

#include "app/recovery_types.h"

class CQuerySqlBuilder {
 public:
  // Groups the rows of objectId by Attribute (each group in the rows' Order, then list order) and composes the
  // statement, which ends with ";". Empty when the rows make no statement.
  CString BuildQuerySql(std::vector<QueryRow> rows, int objectId);
  // Reverses the order of one group's stack (through two temporary stacks).
  static void ReverseQueryRows(std::stack<QueryRow>& entry);
  // Composes the statement from QueryRowsByAttribute (also sets Connect).
  CString ComposeQuerySql();
  // The sources of the query type: "FROM " and the tables and joins (for an UPDATE without the keyword, for a
  // UNION nothing), followed by the IN part of a query that reads another database. Empty without sources.
  CString BuildFromClause(int queryType);
  // True when an element equals text exactly.
  static bool ContainsText(std::vector<CString> list, CString text);
  // What the query box shows for statement: the statement, and below it the connection string of a
  // pass-through query (which the statement cannot carry).
  CString ShownText(const CString& statement) const;

  // Attribute -> that group's rows, the first row of the group on top. Rebuilt by every BuildQuerySql.
  std::map<int, std::stack<QueryRow>> QueryRowsByAttribute;
  // The connection string of the last composed query when it is a pass-through query; empty otherwise.
  CString Connect;

 private:
  // A copy of one group's rows in group order (empty when absent).
  std::vector<QueryRow> Group(int attribute) const;
  CString ParametersClause() const;
  CString SelectBody(int kind, int options, const QueryRow* typeRow);
  CString AppendBody(int options, const QueryRow& typeRow);
  CString UpdateBody(int options);
  CString DeleteBody(int options);
  CString UnionBody(int options);
  // "\r\nWHERE ...", "\r\nGROUP BY ..." (crosstab: without the pivot's row), "\r\nHAVING ...", "\r\nORDER BY ...".
  CString WhereClause() const;
  CString GroupByClause(bool crosstab) const;
  CString HavingClause() const;
  CString OrderByClause() const;
};
