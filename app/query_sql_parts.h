// Pieces shared by the parts of the query SQL rebuild: the query table's attribute and flag values and the
// small text helpers.
#pragma once

#include <vector>

#include "platform/cstring.h"

namespace querysql {

// Attribute: the role of a query-table row.
constexpr int kAttrType = 1;       // Flag: the query kind; Expression: SQL of data-definition and pass-through
                                   // queries; Name1: target table or connection string; Name2: target database
constexpr int kAttrParameter = 2;  // Name1: name; Flag: data type; LvExtra: text size
constexpr int kAttrOptions = 3;    // Flag: the option bits below; Name1: the TOP value
constexpr int kAttrRemoteDb = 4;   // Name1: the database the sources are in; Expression: its connection type
constexpr int kAttrTable = 5;      // Name1: table or query; Name2: alias; Expression: a UNION part or subquery
constexpr int kAttrColumn = 6;     // Expression; Name1: alias; Name2: target column; Flag: crosstab role
constexpr int kAttrJoin = 7;       // Name1, Name2: the two sides; Expression: ON condition; Flag: join kind
constexpr int kAttrWhere = 8;
constexpr int kAttrGroupBy = 9;    // Flag in a crosstab: the role of the column it groups by
constexpr int kAttrHaving = 10;
constexpr int kAttrOrderBy = 11;   // Name1 "D": descending

// Query kinds (Flag of the type row).
constexpr int kSelect = 1, kMakeTable = 2, kAppend = 3, kUpdate = 4, kDelete = 5, kCrosstab = 6,
              kDataDefinition = 7, kPassThrough = 8, kUnion = 9;

// Option bits (Flag of the options row). In a UNION query kDistinct means UNION rather than UNION ALL.
constexpr int kAllFields = 1, kDistinct = 2, kOwnerAccess = 4, kDistinctRow = 8, kTop = 16, kPercent = 32;

// Crosstab roles of a column (its Flag).
constexpr int kCrosstabValue = 0, kCrosstabPivot = 1;

// Clauses of a statement go on lines of their own.
inline constexpr char16_t kLineBreak[] = u"\r\n";

// The field without leading and trailing white space (a field of only white space is empty).
inline CString Clean(const CString& field) {
  CString t = field;
  t.Trim();
  return t;
}

// The items with sep between them.
inline CString Joined(const std::vector<CString>& items, const char16_t* sep) {
  CString out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

// Conditions that must all hold: one as it is, several each in parentheses joined by AND.
inline CString AllOf(const std::vector<CString>& conditions) {
  if (conditions.size() == 1) return conditions.front();
  std::vector<CString> wrapped;
  for (const CString& c : conditions) wrapped.push_back(u"(" + c + u")");
  return Joined(wrapped, u" AND ");
}

// The IN part that names another database: " IN 'path'" and, with a connection type, " [type]". Empty
// when both are empty.
CString InDatabase(const CString& path, const CString& type);

}  // namespace querysql
