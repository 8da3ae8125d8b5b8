// The objects that follow the tables: saved queries, primary keys and indexes, relationships. Each statement
// stands alone: a failure is counted and logged, and the run goes on with the next object.
#include <algorithm>

#include "engine/writer/writer_run.h"

namespace {

// Every table, index and column name written into SQL text here goes through this.
CString Bracketed(const CString& name) { return CString(u"[") + name + u"]"; }

// Joins the bracketed names with ", ": {"A", "B"} gives "[A], [B]", and an empty list gives empty
// text.
CString ColumnListText(const std::vector<CString>& columns) {
  CString text;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) text += u", ";
    text += Bracketed(columns[i]);
  }
  return text;
}


// Cuts text into its non-empty runs of characters other than '|'.
std::vector<CString> RelationParts(const CString& text) {
  // Empty runs are dropped, so "a||b|" gives {"a", "b"}.
  std::vector<CString> parts;
  CString part;
  for (char16_t ch : text.str()) {
    if (ch == u'|') {
      if (!part.IsEmpty()) parts.push_back(part);
      part.Empty();
    } else {
      part += ch;
    }
  }
  if (!part.IsEmpty()) parts.push_back(part);
  return parts;
}

// Splits at the first "->". A result of at <= 0 means the arrow is missing or starts the text, so
// an empty left side fails while an empty right side passes. "Orders->Customers" gives "Orders"
// and "Customers".
bool SplitArrow(const CString& text, CString* left, CString* right) {
  const int at = text.Find(CString(u"->"));
  if (at <= 0) return false;
  *left = text.Left(at);
  *right = text.Mid(at + 2);
  return true;
}


}  // namespace

bool ParseRelationText(const CString& text, RelationText* out) {
  // The labels are removed wherever they occur in a part, and only each whole part is trimmed, so
  // spaces around "->" stay on the table and column names.
  std::vector<CString> parts = RelationParts(text);
  for (CString& p : parts) {
    p.Replace(CString(u"RELATION : "), CString());
    p.Replace(CString(u"TABLES : "), CString());
    p.Replace(CString(u"FIELDS : "), CString());
    p.Trim();
  }
  // Parts beyond the third are ignored. For example, "RELATION : R|TABLES :
  // Orders->Customers|FIELDS : CustId->Id" yields R, Orders, Customers, CustId and Id.
  if (parts.size() < 3) return false;
  out->Name = parts[0];
  return SplitArrow(parts[1], &out->Table, &out->ReferencedTable) &&
         SplitArrow(parts[2], &out->Column, &out->ReferencedColumn);
}

// Each saved query ends in one of three ways: written as is, replaced by a placeholder query that
// carries its SQL as text, or dropped with a log line and a message.
void WriterRun::CreateRecoveredQueries() {
  const std::vector<QueryDefText> queries = Frame ? Frame->WriterQueryTexts() : std::vector<QueryDefText>();
  for (const QueryDefText& q : queries) {
    if (StopRequested()) break;
    try {
      CDaoQueryDef def(&Database);
      def.Create(q.Name, q.Sql);
      def.SetConnect(q.Connect);
      def.Append();
      def.Close();
      ++Report.QueriesWritten;
      // Success skips the placeholder attempt below.
      continue;
    } catch (const CException& first) {
      CString sql = q.Sql;
      // Apostrophes are removed so that the original SQL stays inside the one quoted literal. The
      // placeholder gets no Connect string.
      sql.Remove(u'\'');
      const CString substitute =
          CString(u"SELECT * FROM [correct it] WHERE ((('Original SQL')='") + sql + u" ' ));";
      try {
        CDaoQueryDef def(&Database);
        def.Create(q.Name, substitute);
        def.Append();
        def.Close();
        ++Report.QueriesSubstituted;
        Log(CString(u" Query \" ") + q.Name + u" \" is kept as text only: " + ExceptionText(first) + u" ");
      } catch (const CException& second) {
        ++Report.QueriesDropped;
        Log(CString(u" Query \" ") + q.Name + u" \" could not be created: " + ExceptionText(second) + u" ");
        Message(q.Name + u" QUERY CAN NOT BE CREATED ");
      }
    }
  }
}

void WriterRun::CreateRecoveredIndexes() {
  // Primary keys first: a key rebuilds its table, which then need not carry the other indexes along.
  std::vector<const IndexInfo*> order;
  // Within each group, indexes keep the order of Engine.Indexes.
  for (const IndexInfo& x : Engine.Indexes)
    if (x.IsPrimary) order.push_back(&x);
  for (const IndexInfo& x : Engine.Indexes)
    if (!x.IsPrimary) order.push_back(&x);

  // This counter is shared by all nameless indexes, so they become Index_1, Index_2 and so on in
  // the order they are processed.
  int unnamed = 0;
  for (const IndexInfo* x : order) {
    auto table = Created.find(x->TdefPage);
    if (table == Created.end()) continue;  // the table is not in the new database
    CreatedTable& t = table->second;
    std::vector<CString> columns;
    bool resolved = true;
    // Column numbers are used when present. Otherwise the stored names in ColumnList, separated by
    // " , ", are looked up.
    if (!x->ColumnNumbers.empty()) {
      for (int number : x->ColumnNumbers) {
        const CString c = t.ColumnByNumber(number);
        // An unknown column still adds an empty name, but the cleared flag makes the check below
        // drop the whole index.
        if (c.IsEmpty()) resolved = false;
        columns.push_back(c);
      }
    } else {
      CString list = x->ColumnList;
      int from = 0;
      while (from < list.GetLength()) {
        // "A , B" gives "A" and then "B". Adding 3 skips the separator, and the last piece ends at
        // the text's end, which moves from past it.
        int at = list.Find(CString(u" , "), from);
        if (at < 0) at = list.GetLength();
        CString stored = list.Mid(from, at - from);
        stored.Trim();
        const CString c = t.ColumnByStoredName(stored);
        if (c.IsEmpty()) resolved = false;
        columns.push_back(c);
        from = at + 3;
      }
    }
    CString name = BracketableName(Engine, x->Name);
    if (name.IsEmpty()) name.Format("Index_%d", ++unnamed);
    const CString what = x->IsPrimary ? CString(u" Primary key \" ") : CString(u" Index \" ");
    const CString where = name + u" \" of table \" " + t.Name + u" \"";
    if (!resolved || columns.empty()) {
      // The ternary picks which counter to increase: keys for a primary key, indexes otherwise.
      ++(x->IsPrimary ? Report.KeysDropped : Report.IndexesDropped);
      Log(what + where + u" could not be created: its columns are not known. ");
      continue;
    }
    const CString cols = ColumnListText(columns);
    // This is used only as the fallback after a duplicate-key failure, and it carries neither
    // uniqueness nor primary-key status.
    const CString plain = CString(u"CREATE INDEX ") + Bracketed(name) + u" ON " + Bracketed(t.Name) + u" (" + cols + u")";
    try {
      if (x->IsPrimary) {
        Database.Execute(CString(u"ALTER TABLE ") + Bracketed(t.Name) + u" ADD CONSTRAINT " + Bracketed(name) +
                             u" PRIMARY KEY (" + cols + u")",
                         dbFailOnError);
        ++Report.KeysWritten;
      } else {
        Database.Execute(CString(x->IsUnique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ") + Bracketed(name) + u" ON " +
                             Bracketed(t.Name) + u" (" + cols + u")",
                         dbFailOnError);
        ++Report.IndexesWritten;
      }
      continue;
    } catch (const CException& first) {
      // Rows the damaged file holds twice (or deleted rows written back) break a key: the index is still made,
      // without the uniqueness, so that nothing recovered is left out.
      if (DaoErrorCode(first) == kDaoErrDuplicateKey) {
        try {
          Database.Execute(plain, dbFailOnError);
          // The fallback index does exist, yet it is counted as dropped because the key or unique
          // index was not made.
          ++(x->IsPrimary ? Report.KeysDropped : Report.IndexesDropped);
          Log(what + where + u" holds duplicate values; it is written as an index that allows them. ");
          continue;
        } catch (const CException&) {
        }
      }
      // Reached for any other error, or when the fallback also fails. Either way the first error
      // is the one logged.
      ++(x->IsPrimary ? Report.KeysDropped : Report.IndexesDropped);
      Log(what + where + u" could not be created: " + ExceptionText(first) + u" ");
    }
  }
}

void WriterRun::CreateRecoveredRelations() {
  if (!Frame) return;
  // Gathers the rows of one relationship so that a relation over several columns is created in a
  // single call, with the columns paired by position.
  struct Relation {
    CString Name, ListedTable, ListedReferenced;
    const CreatedTable* Table = nullptr;
    const CreatedTable* Referenced = nullptr;
    int32_t Attributes = 0;
    std::vector<CString> Columns, ReferencedColumns;
    bool Usable = true;
    CString Why;
  };
  // An exact name match is preferred over a case-insensitive one, even when the case-insensitive
  // match comes earlier in Created.
  auto findTable = [this](const CString& listed) -> const CreatedTable* {
    for (const auto& [page, t] : Created)
      if (t.ListedName == listed) return &t;
    for (const auto& [page, t] : Created)
      if (t.ListedName.CompareNoCase(listed) == 0) return &t;
    return nullptr;
  };
  // One relation per name and pair of tables: the rows of a relationship over several columns come together.
  std::vector<Relation> relations;
  for (const RelationshipRecord& record : Frame->WriterRelationships()) {
    if (StopRequested()) break;
    const CString text = Frame->WriterItemText(record.Id);
    RelationText r;
    if (text.IsEmpty() || !ParseRelationText(text, &r)) continue;
    Relation* rel = nullptr;
    // Relations are only added when no match exists, so at most one entry matches here.
    for (Relation& existing : relations)
      if (existing.Name == r.Name && existing.ListedTable == r.Table && existing.ListedReferenced == r.ReferencedTable)
        rel = &existing;
    if (!rel) {
      relations.push_back(Relation());
      rel = &relations.back();
      rel->Name = r.Name;
      rel->ListedTable = r.Table;
      rel->ListedReferenced = r.ReferencedTable;
      // Attributes come from the first record of each group.
      rel->Attributes = record.Attributes;
      rel->Table = findTable(r.Table);
      rel->Referenced = findTable(r.ReferencedTable);
      if (!rel->Table || !rel->Referenced) {
        // Between tables the user did not save (or hidden system tables) there is nothing to relate.
        auto chosen = [this](const CString& listed) {
          for (const TableEntry& t : ChosenTables)
            if (t.Name == listed) return true;
          return false;
        };
        // If either table was not chosen, the relation is discarded without a log line. If both
        // were chosen but one is missing, the relation is kept as unusable so that the reason gets
        // logged.
        if (!chosen(r.Table) || !chosen(r.ReferencedTable)) {
          relations.pop_back();
          continue;
        }
        rel->Usable = false;
        // When both tables are missing, only the listed table is named.
        rel->Why = CString(u"table \" ") + (rel->Table ? r.ReferencedTable : r.Table) + u" \" is not in the new database";
        continue;
      }
    }
    // Once a relation is unusable, its later rows are skipped, and Why keeps the first reason.
    if (!rel->Usable) continue;
    const CString c = rel->Table->ColumnByStoredName(r.Column);
    const CString rc = rel->Referenced->ColumnByStoredName(r.ReferencedColumn);
    if (c.IsEmpty() || rc.IsEmpty()) {
      rel->Usable = false;
      rel->Why = CString(u"column \" ") + (c.IsEmpty() ? r.Column : r.ReferencedColumn) + u" \" is not known";
      continue;
    }
    rel->Columns.push_back(c);
    rel->ReferencedColumns.push_back(rc);
  }
  for (const Relation& rel : relations) {
    if (StopRequested()) break;
    if (rel.Usable) {
      try {
        // The referenced table and its columns come first, then the listing table and its columns.
        Database.CreateRelation(BracketableName(Engine, rel.Name), rel.Referenced->Name, rel.Table->Name, rel.Attributes,
                                rel.ReferencedColumns, rel.Columns);
        ++Report.RelationsWritten;
        continue;
      } catch (const CException& e) {
        ++Report.RelationsDropped;
        Log(CString(u" Relationship \" ") + rel.Name + u" \" could not be created: " + ExceptionText(e) + u" ");
        continue;
      }
    }
    // Reached only for relations marked unusable while their rows were gathered.
    ++Report.RelationsDropped;
    Log(CString(u" Relationship \" ") + rel.Name + u" \" could not be created: " + rel.Why + u" ");
  }
}
