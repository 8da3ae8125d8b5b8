// The query SQL rebuild: grouping by Attribute, then the clauses in their fixed order from fixed pieces.
#include "app/query_sql.h"

#include <deque>

namespace {

bool IsBlank(const CString& s) { return s.IsEmpty() || s == u" "; }

CString Trimmed(CString s) {
  s.Trim();
  return s;
}

void DropLast(CString& s, int n) { s.Truncate(s.GetLength() > n ? s.GetLength() - n : 0); }

}  // namespace

CString CQuerySqlBuilder::BuildQuerySql(std::vector<QueryRow> rows, int objectId) {
  QueryRowsByAttribute.clear();
  for (const QueryRow& r : rows)
    if (r.ObjectId == objectId) QueryRowsByAttribute[r.Attribute];
  for (const QueryRow& r : rows) {
    auto it = QueryRowsByAttribute.find(r.Attribute);
    if (it != QueryRowsByAttribute.end()) it->second.push(r);
  }
  for (auto& entry : QueryRowsByAttribute) ReverseQueryRows(entry.second);
  return ComposeQuerySql();
}

void CQuerySqlBuilder::ReverseQueryRows(std::stack<QueryRow>& entry) {
  std::stack<QueryRow> first, second;
  while (!entry.empty()) {
    first.push(std::move(entry.top()));
    entry.pop();
  }
  while (!first.empty()) {
    second.push(std::move(first.top()));
    first.pop();
  }
  while (!second.empty()) {
    entry.push(std::move(second.top()));
    second.pop();
  }
}

std::vector<QueryRow> CQuerySqlBuilder::Group(int attribute) const {
  std::vector<QueryRow> rows;
  auto it = QueryRowsByAttribute.find(attribute);
  if (it == QueryRowsByAttribute.end()) return rows;
  std::stack<QueryRow> copy = it->second;
  while (!copy.empty()) {
    rows.push_back(copy.top());
    copy.pop();
  }
  return rows;
}

bool CQuerySqlBuilder::ContainsText(std::vector<CString> list, CString text) {
  for (const CString& s : list)
    if (s == text) return true;
  return false;
}

CString CQuerySqlBuilder::ComposeQuerySql() {
  CString opener, typeText, columns, orderBy;
  CString where = u" ";
  const std::vector<QueryRow> types = Group(1), options = Group(3), outputs = Group(6), joins = Group(7),
                              conditions = Group(8), orders = Group(11);

  // 1. Opener and query type.
  if (types.empty()) opener = u" SELECT ";
  if (!options.empty()) {
    switch (options.front().Flag) {
      case 2: opener = typeText = u" SELECT  DISTINCT "; break;
      case 1: opener = typeText = u" UNION ALL "; break;
      case 3: opener = typeText = u" UNION "; break;
      case 8: opener = typeText = u" SELECT  DISTINCTROW "; break;
      default: break;
    }
  }
  int queryType = 0;
  for (const QueryRow& r : types) {
    queryType = r.Flag;
    switch (r.Flag) {
      case 1: typeText = opener = u" SELECT "; break;
      case 2: typeText = u" SELECT  "; break;
      case 3: typeText = u" INSERT INTO "; break;
      case 4: typeText = u" UPDATE "; break;
      case 5: typeText = u" DELETE "; break;
      case 9: typeText = u" UNION "; break;
      default: break;
    }
  }
  if (opener.IsEmpty() && !(typeText == u" UNION ")) opener = typeText;
  if (outputs.empty() && joins.empty()) opener = u" SELECT *";
  const bool update = typeText == u" UPDATE ";

  // 2. Output columns, or the assignments of an UPDATE.
  for (const QueryRow& r : outputs) {
    CString name1 = r.Name1, name2 = r.Name2;
    if (!IsBlank(r.Expression)) {
      name1.Trim();
      name2.Trim();
    }
    if (update) {
      if (!IsBlank(name2)) {
        if (columns.IsEmpty()) columns += u" SET ";
        columns += name2 + u"=" + r.Expression + u", ";
      }
    } else {
      if (!r.Expression.IsEmpty()) columns += r.Expression;
      name1.Trim();
      if (!name1.IsEmpty()) columns += u" AS " + name1;
      columns += u", ";
    }
  }
  DropLast(columns, 2);

  // 3. FROM, 4. WHERE, 5. ORDER BY.
  const CString from = BuildFromClause(queryType);
  if (!conditions.empty()) {
    where = u" WHERE ";
    bool any = false;
    for (const QueryRow& r : conditions) {
      if (IsBlank(r.Expression)) continue;
      where += r.Expression + u",";
      any = true;
    }
    if (any) DropLast(where, 1);
  }
  if (!orders.empty()) {
    orderBy = u" ORDER BY ";
    for (const QueryRow& r : orders) {
      orderBy += r.Expression;
      if (r.Name1 == u"d" || r.Name1 == u"D") orderBy += u" DESC ";
      orderBy += u",";
    }
    DropLast(orderBy, 1);
  }

  // 6. The statement.
  CString statement = update ? opener + from + columns + where + orderBy : opener + columns + from + where + orderBy;
  statement += u";";
  return statement;
}

CString CQuerySqlBuilder::BuildFromClause(int queryType) {
  std::deque<QueryRow> tables;
  for (QueryRow& r : Group(5)) tables.push_back(std::move(r));
  std::deque<QueryRow> joins;
  for (QueryRow& r : Group(7)) joins.push_back(std::move(r));

  CString head;
  if (!tables.empty() && queryType != 4 && queryType != 9) head = u"  FROM ";

  if (joins.empty()) {
    CString body;
    bool comma = false;
    for (const QueryRow& r : tables) {
      if (!IsBlank(r.Name1)) {
        body += r.Name1;
        CString alias = Trimmed(r.Name2);
        if (!IsBlank(alias)) body += u"  AS  " + alias;
        body += u",";
        comma = true;
      }
      if (queryType == 9) body += r.Expression + u" UNION ";
    }
    if (comma) DropLast(body, 1);
    if (queryType == 9 && !tables.empty()) DropLast(body, 6);
    return head + body;
  }

  std::vector<CString> used;
  auto use = [&used](const CString& name) {
    CString t = Trimmed(name);
    if (!t.IsEmpty()) used.push_back(t);
  };
  bool joinedBefore = false;  // a join of kind 1, 2 or 3 has been written in this call
  CString body = u" ";
  if (!tables.empty()) body += Trimmed(tables.front().Name1);
  while (!tables.empty()) {
    const QueryRow cur = tables.front();
    use(cur.Name1);
    use(cur.Name2);
    if (joins.empty()) break;
    QueryRow join = joins.front();
    const CString alias = Trimmed(cur.Name2);
    if (!alias.IsEmpty()) body += u" AS " + alias;
    tables.pop_front();
    if (!tables.empty()) {
      use(tables.front().Name1);
      use(tables.front().Name2);
    }
    if (!ContainsText(used, join.Name1)) continue;
    body.Trim();
    CString joinWord;
    bool wrote = false;
    while (ContainsText(used, join.Name1) && !joins.empty()) {
      if (join.Flag >= 1 && join.Flag <= 3) {
        joinWord = join.Flag == 1 ? u" INNER JOIN " : join.Flag == 2 ? u" LEFT JOIN " : u" RIGHT JOIN ";
        if (joinedBefore) head += u"(";
        joinedBefore = true;
      }
      body += joinWord + join.Name2 + u" ON ";
      // This join's conditions: its own and those of the rows right after it that join the same two names.
      std::vector<CString> conditions;
      QueryRow last = joins.front();
      conditions.push_back(last.Expression);
      joins.pop_front();
      while (!joins.empty() && joins.front().Name1 == last.Name1 && joins.front().Name2 == last.Name2) {
        last = joins.front();
        conditions.push_back(last.Expression);
        joins.pop_front();
      }
      join = joins.empty() ? last : joins.front();
      // Written from the last collected to the first; every further one in its own " AND( ... )".
      body += conditions.back();
      for (size_t k = conditions.size() - 1; k-- > 0;) body += u" AND(" + conditions[k] + u" )";
      body += u" ) ";
      wrote = true;
    }
    if (wrote) DropLast(body, 1);
  }
  DropLast(body, 1);
  return head + body;
}
