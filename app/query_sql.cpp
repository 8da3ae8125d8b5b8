// The query SQL rebuild: the rows grouped by Attribute, then the statement of the query's kind.
#include "app/query_sql.h"

#include <algorithm>

#include "app/query_sql_names.h"
#include "app/query_sql_parts.h"

using namespace querysql;

namespace {

// The name of a parameter's data type (its Flag) in a PARAMETERS declaration.
const char16_t* ParameterTypeName(int flag) {
  // Flags 0, 13, 14, 17 and any other unlisted value all fall to "Value"; flag 10 gives "Text", to
  // which ParametersClause may add a size.
  switch (flag) {
    case 1: return u"Bit";
    case 2: return u"Byte";
    case 3: return u"Short";
    case 4: return u"Long";
    case 5: return u"Currency";
    case 6: return u"IEEESingle";
    case 7: return u"IEEEDouble";
    case 8: return u"DateTime";
    case 9: return u"Binary";
    case 10: return u"Text";
    case 11: return u"LongBinary";
    case 12: return u"Memo";
    case 15: return u"Guid";
    case 16: return u"BigInt";
    case 20: return u"Decimal";
    default: return u"Value";  // 0, and a type the dialect does not name
  }
}

bool AllDigits(const CString& s) {
  // Only one to ten ASCII digits pass, so Predicate drops a TOP value such as "2.5", "-3", " " or
  // an eleven-digit number rather than writing it; "25" passes.
  if (s.IsEmpty() || s.GetLength() > 10) return false;
  for (int i = 0; i < s.GetLength(); ++i)
    if (s[i] < u'0' || s[i] > u'9') return false;
  return true;
}

// An output column: its expression and its alias.
CString ColumnText(const QueryRow& r) {
  // Both fields are trimmed. A row without an expression yields empty, and ColumnTexts drops it
  // even when it has an alias. The alias goes through QuotedSqlName and the expression never does:
  // Expression "Sum(x)" with Name1 "Total" gives "Sum(x) AS Total".
  const CString expression = Clean(r.Expression), alias = Clean(r.Name1);
  if (expression.IsEmpty()) return CString();
  return alias.IsEmpty() ? expression : expression + u" AS " + QuotedSqlName(alias);
}

std::vector<CString> ColumnTexts(const std::vector<QueryRow>& rows) {
  std::vector<CString> out;
  for (const QueryRow& r : rows) {
    CString t = ColumnText(r);
    if (!t.IsEmpty()) out.push_back(std::move(t));
  }
  return out;
}

// Trimmed, non-empty expressions in group order; WHERE, GROUP BY, HAVING and VALUES are built from
// these.
std::vector<CString> Expressions(const std::vector<QueryRow>& rows) {
  std::vector<CString> out;
  for (const QueryRow& r : rows) {
    CString e = Clean(r.Expression);
    if (!e.IsEmpty()) out.push_back(std::move(e));
  }
  return out;
}

// DISTINCT or DISTINCTROW, then TOP n [PERCENT], each followed by a space.
CString Predicate(int options, const std::vector<QueryRow>& optionRows) {
  CString p;
  // DISTINCT wins when both the kDistinct and kDistinctRow bits are set.
  if (options & kDistinct) p += u"DISTINCT ";
  else if (options & kDistinctRow) p += u"DISTINCTROW ";
  // TOP needs the kTop bit and an options row, and reads the first options row's Name1. For
  // example, options 48 (kTop|kPercent) with Name1 "10" gives "TOP 10 PERCENT ".
  if ((options & kTop) && !optionRows.empty()) {
    const CString top = Clean(optionRows.front().Name1);
    if (AllDigits(top)) p += u"TOP " + top + ((options & kPercent) ? u" PERCENT " : u" ");
  }
  return p;
}

// A stored statement text without its trailing ";" and white space.
CString WithoutTerminator(CString text) {
  text.Trim();
  // The loop strips repeated terminators with white space between them: "SELECT 1 ; ;  " becomes
  // "SELECT 1".
  while (!text.IsEmpty() && text[text.GetLength() - 1] == u';') {
    text.Truncate(text.GetLength() - 1);
    text.TrimRight();
  }
  return text;
}

}  // namespace

CString CQuerySqlBuilder::BuildQuerySql(std::vector<QueryRow> rows, int objectId) {
  // Cleared first so groups from the previous query never mix into this one.
  QueryRowsByAttribute.clear();
  std::map<int, std::vector<QueryRow>> groups;
  for (QueryRow& r : rows)
    if (r.ObjectId == objectId) groups[r.Attribute].push_back(std::move(r));
  for (auto& [attribute, group] : groups) {
    // stable_sort keeps list order among rows with equal Order.
    std::stable_sort(group.begin(), group.end(), [](const QueryRow& a, const QueryRow& b) { return a.Order < b.Order; });
    std::stack<QueryRow>& entry = QueryRowsByAttribute[attribute];
    for (QueryRow& r : group) entry.push(std::move(r));
    // Pushing in group order leaves the last row on top; the reversal puts the first row on top,
    // which Group relies on to read the group front to back.
    ReverseQueryRows(entry);
  }
  return ComposeQuerySql();
}

// Each transfer between stacks reverses the order, and three transfers leave one net reversal: A,
// B, C pushed with C on top ends with A on top.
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
  // Popping a copy leaves the member intact, so every clause can read the same group again.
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

CString CQuerySqlBuilder::ShownText(const CString& statement) const {
  // Connect is set only by ComposeQuerySql, so this reflects the last composed query.
  if (Connect.IsEmpty()) return statement;
  return statement + kLineBreak + kLineBreak + u"Connection string: " + Connect;
}

CString CQuerySqlBuilder::ComposeQuerySql() {
  // Reset before the early return so an earlier pass-through's connection string never carries
  // over to this query.
  Connect.Empty();
  if (QueryRowsByAttribute.empty()) return CString();

  // The query's kind: the first type row of a known kind (a damaged or missing one reads as a select query).
  const std::vector<QueryRow> types = Group(kAttrType);
  // typeRow points into types, which lives to the end of this method. With no type rows it stays
  // null, which makes kind kSelect.
  const QueryRow* typeRow = types.empty() ? nullptr : &types.front();
  for (const QueryRow& r : types)
    if (r.Flag >= kSelect && r.Flag <= kUnion) {
      typeRow = &r;
      break;
    }
  // A Flag outside 1..9 reads as kSelect: type rows with flags 0 then 4 give kUpdate from the
  // second row.
  const int kind = typeRow && typeRow->Flag >= kSelect && typeRow->Flag <= kUnion ? typeRow->Flag : kSelect;
  const std::vector<QueryRow> optionRows = Group(kAttrOptions);
  // Only the first options row counts; without one, every option bit is 0.
  const int options = optionRows.empty() ? 0 : optionRows.front().Flag;

  // Data definition and pass-through queries are their stored text.
  if (kind == kDataDefinition || kind == kPassThrough) {
    // Both kinds need a type row of that Flag, so typeRow is non-null here.
    if (kind == kPassThrough) Connect = Clean(typeRow->Name1);
    const CString text = WithoutTerminator(typeRow->Expression);
    // Exactly one ";" is appended to the stored text; blank text gives an empty result.
    return text.IsEmpty() ? CString() : text + u";";
  }

  CString body;
  switch (kind) {
    // kind kAppend likewise implies a type row, which AppendBody takes by reference.
    case kAppend: body = AppendBody(options, *typeRow); break;
    case kUpdate: body = UpdateBody(options); break;
    case kDelete: body = DeleteBody(options); break;
    case kUnion: body = UnionBody(options); break;
    // kSelect, kMakeTable and kCrosstab all go through SelectBody.
    default: body = SelectBody(kind, options, typeRow); break;
  }
  // An empty body discards the PARAMETERS clause as well.
  if (body.IsEmpty()) return CString();
  // Added after the whole body, so it comes after ORDER BY and, in a crosstab, after PIVOT.
  if (options & kOwnerAccess) body += CString(kLineBreak) + u"WITH OWNERACCESS OPTION";
  const CString parameters = ParametersClause();
  // For example "PARAMETERS p Long;\r\nSELECT ...;".
  return (parameters.IsEmpty() ? CString() : parameters + kLineBreak) + body + u";";
}

CString CQuerySqlBuilder::ParametersClause() const {
  std::vector<CString> declarations;
  for (const QueryRow& r : Group(kAttrParameter)) {
    CString name = Clean(r.Name1);
    if (name.IsEmpty()) continue;
    // Names are written as stored, unless a separator in one would end the declaration or the statement.
    for (const char16_t c : {u',', u';', u'\r', u'\n'})
      if (name.Find(c) >= 0) {
        name = QuotedSqlName(name);
        break;
      }
    CString d = name + u" " + ParameterTypeName(r.Flag);
    // Only a Text parameter with a size of 1 to 255 gets one: LvExtra 50 gives "City Text (50)".
    if (r.Flag == 10 && r.LvExtra > 0 && r.LvExtra <= 255) {
      CString size;
      size.Format(" (%d)", r.LvExtra);
      d += size;
    }
    declarations.push_back(d);
  }
  return declarations.empty() ? CString() : u"PARAMETERS " + Joined(declarations, u", ") + u";";
}

CString CQuerySqlBuilder::WhereClause() const {
  // Several conditions are parenthesised and joined by AND through AllOf: "a=1" and "b=2" give
  // "WHERE (a=1) AND (b=2)".
  const std::vector<CString> c = Expressions(Group(kAttrWhere));
  return c.empty() ? CString() : CString(kLineBreak) + u"WHERE " + AllOf(c);
}

CString CQuerySqlBuilder::GroupByClause(bool crosstab) const {
  std::vector<QueryRow> rows = Group(kAttrGroupBy);
  // A crosstab's pivot is grouped by through PIVOT, not GROUP BY.
  if (crosstab)
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const QueryRow& r) { return r.Flag == kCrosstabPivot; }),
               rows.end());
  const std::vector<CString> items = Expressions(rows);
  return items.empty() ? CString() : CString(kLineBreak) + u"GROUP BY " + Joined(items, u", ");
}

CString CQuerySqlBuilder::HavingClause() const {
  const std::vector<CString> c = Expressions(Group(kAttrHaving));
  return c.empty() ? CString() : CString(kLineBreak) + u"HAVING " + AllOf(c);
}

CString CQuerySqlBuilder::OrderByClause() const {
  std::vector<CString> items;
  for (const QueryRow& r : Group(kAttrOrderBy)) {
    const CString e = Clean(r.Expression);
    if (e.IsEmpty()) continue;
    const CString direction = Clean(r.Name1);
    // Only "D" or "d" marks descending; any other Name1 writes the expression with no direction
    // word.
    items.push_back(direction == u"D" || direction == u"d" ? e + u" DESC" : e);
  }
  return items.empty() ? CString() : CString(kLineBreak) + u"ORDER BY " + Joined(items, u", ");
}

CString CQuerySqlBuilder::SelectBody(int kind, int options, const QueryRow* typeRow) {
  // Read here again because AppendBody also calls this method.
  const std::vector<QueryRow> optionRows = Group(kAttrOptions);
  std::vector<QueryRow> columns = Group(kAttrColumn);

  // A crosstab: the first value column goes to TRANSFORM, the first pivot column to PIVOT, the others are
  // row headings. Without both it is read as the select query of its columns.
  CString transform, pivot;
  bool crosstab = false;
  if (kind == kCrosstab) {
    auto value = std::find_if(columns.begin(), columns.end(), [](const QueryRow& r) {
      return r.Flag == kCrosstabValue && !Clean(r.Expression).IsEmpty();
    });
    auto pivotRow = std::find_if(columns.begin(), columns.end(), [](const QueryRow& r) {
      return r.Flag == kCrosstabPivot && !Clean(r.Expression).IsEmpty();
    });
    if (value != columns.end() && pivotRow != columns.end()) {
      crosstab = true;
      transform = u"TRANSFORM " + ColumnText(*value);
      pivot = CString(kLineBreak) + u"PIVOT " + Clean(pivotRow->Expression);
      // Every pivot row is removed, not only the one written after PIVOT.
      columns.erase(std::remove_if(columns.begin(), columns.end(),
                                   [](const QueryRow& r) { return r.Flag == kCrosstabPivot; }),
                    columns.end());
      // The value row found above has a value Flag and survives the pivot removal, so this finds
      // it. Any other value columns remain as row headings.
      columns.erase(std::find_if(columns.begin(), columns.end(), [](const QueryRow& r) {
        return r.Flag == kCrosstabValue && !Clean(r.Expression).IsEmpty();
      }));
    }
  }

  std::vector<CString> items;
  // With kAllFields, "*" comes before the listed columns.
  if (options & kAllFields) items.push_back(u"*");
  for (CString& c : ColumnTexts(columns)) items.push_back(std::move(c));
  const CString from = BuildFromClause(kind);
  // Without columns, a query with sources, or a crosstab, is written as SELECT *; without columns
  // or sources it makes no statement.
  if (items.empty()) {
    if (from.IsEmpty() && !crosstab) return CString();
    items.push_back(u"*");
  }

  CString text = u"SELECT " + Predicate(options, optionRows) + Joined(items, u", ");
  // INTO is written only for a make-table query with a non-empty target, followed by the IN part
  // built from Name2 and Expression.
  if (kind == kMakeTable && typeRow) {
    const CString target = Clean(typeRow->Name1);
    if (!target.IsEmpty())
      text += u" INTO " + QuotedSqlName(target) + InDatabase(Clean(typeRow->Name2), Clean(typeRow->Expression));
  }
  if (!from.IsEmpty()) text += CString(kLineBreak) + from;
  // The clauses are always appended in this order, and each one is empty when its group is.
  text += WhereClause() + GroupByClause(crosstab) + HavingClause() + OrderByClause();
  // TRANSFORM goes on a line before the SELECT, and PIVOT comes last, after ORDER BY.
  if (crosstab) text = transform + kLineBreak + text + pivot;
  return text;
}

CString CQuerySqlBuilder::AppendBody(int options, const QueryRow& typeRow) {
  const CString target = Clean(typeRow.Name1);
  // Without its target an append query is read as the select query it appends.
  if (target.IsEmpty()) return SelectBody(kSelect, options, nullptr);
  CString head = u"INSERT INTO " + QuotedSqlName(target);
  const CString database = InDatabase(Clean(typeRow.Name2), Clean(typeRow.Expression));

  // The target columns, when every column names one.
  const std::vector<QueryRow> columns = Group(kAttrColumn);
  std::vector<CString> targets;
  bool renamed = false;
  // Columns without an expression are skipped. One that has an expression but no target clears the
  // whole list.
  for (const QueryRow& r : columns) {
    if (Clean(r.Expression).IsEmpty()) continue;
    const CString t = Clean(r.Name2);
    if (t.IsEmpty()) {
      targets.clear();
      renamed = false;
      break;
    }
    targets.push_back(QuotedSqlName(t));
    // A column's own name is its alias, or else NaturalColumnName. "T.City" targeting "City" is
    // not renamed; "T.Town" targeting "City" is.
    const CString natural = Clean(r.Name1).IsEmpty() ? NaturalColumnName(r.Expression) : Clean(r.Name1);
    if (natural.CompareNoCase(t) != 0) renamed = true;
  }
  const CString targetList = targets.empty() ? CString() : u" (" + Joined(targets, u", ") + u")";

  // Values without sources: INSERT INTO ... VALUES.
  if (Group(kAttrTable).empty() && Group(kAttrJoin).empty()) {
    std::vector<CString> values = Expressions(columns);
    if (values.empty()) return CString();
    return head + targetList + database + kLineBreak + u"VALUES (" + Joined(values, u", ") + u")";
  }
  // The columns go to the target columns of their names; the list is written where the names differ.
  const CString select = SelectBody(kSelect, options, nullptr);
  if (select.IsEmpty()) return CString();
  return head + (renamed ? targetList : CString()) + database + kLineBreak + select;
}

CString CQuerySqlBuilder::UpdateBody(int options) {
  const CString sources = BuildFromClause(kUpdate);
  std::vector<CString> assignments;
  for (const QueryRow& r : Group(kAttrColumn)) {
    const CString target = Clean(r.Name2), value = Clean(r.Expression);
    // Only columns with both a target and a value become assignments. The target is written as
    // stored, not through QuotedSqlName.
    if (!target.IsEmpty() && !value.IsEmpty()) assignments.push_back(target + u" = " + value);
  }
  if (sources.IsEmpty() || assignments.empty()) return CString();
  // Of the option bits, only kDistinctRow affects UPDATE.
  return u"UPDATE " + CString((options & kDistinctRow) ? u"DISTINCTROW " : u"") + sources + kLineBreak + u"SET " +
         Joined(assignments, u", ") + WhereClause();
}

CString CQuerySqlBuilder::DeleteBody(int options) {
  const CString from = BuildFromClause(kDelete);
  // A DELETE without sources makes no statement.
  if (from.IsEmpty()) return CString();
  std::vector<CString> items;
  if (options & kAllFields) items.push_back(u"*");
  for (CString& c : ColumnTexts(Group(kAttrColumn))) items.push_back(std::move(c));
  CString text = u"DELETE";
  if (options & kDistinctRow) text += u" DISTINCTROW";
  if (!items.empty()) text += u" " + Joined(items, u", ");
  return text + kLineBreak + from + WhereClause();
}

CString CQuerySqlBuilder::UnionBody(int options) {
  // The parts are the stored SELECT texts; a part lost to damage but still naming its table reads all of it.
  std::vector<CString> parts;
  for (const QueryRow& r : Group(kAttrTable)) {
    CString part = WithoutTerminator(r.Expression);
    // A part whose stored text is empty but whose row names a table reads that whole table.
    if (part.IsEmpty() && !Clean(r.Name1).IsEmpty()) part = u"SELECT * FROM " + QuotedSqlName(Clean(r.Name1));
    if (!part.IsEmpty()) parts.push_back(part);
  }
  if (parts.empty()) return CString();
  // kDistinct selects UNION; otherwise the parts are joined by UNION ALL.
  const CString separator = CString(kLineBreak) + ((options & kDistinct) ? u"UNION" : u"UNION ALL") + kLineBreak;
  // Only ORDER BY follows the last part; WHERE, GROUP BY and HAVING are not added to a union.
  return Joined(parts, separator.GetString()) + OrderByClause();
}
