// The query and relationship listing: saved queries from the catalog, the rows of the query table grouped by
// query, and the relationships from the relationship table.
#include "app/app_state.h"
#include "app/recovery_frame.h"
#include "app/recovery_texts.h"
#include "engine/catalog.h"
#include "engine/mdb_parent.h"
#include "platform/ui_call.h"
#include "treectrl/xhtml_tree_core.h"

namespace {

constexpr int kCatalogPage = 2;
constexpr int kDefaultQueriesPage = 4;
constexpr int kDefaultRelationshipsPage = 5;

// The query table's fixed Jet 4 definition, for a definition that cannot be read whole.
std::vector<ColumnDef4> FixedQueryColumns() {
  // Name, type, column number, variable slot, flags, fixed offset, length, stored name length.
  static const BuiltInColumn kColumns[] = {
      {u"Attribute", 2, 1, 0, 0x13, 4, 1, 18},         {u"Expression", 12, 5, 3, 0x12, 1024, 0, 20},
      {u"Flag", 3, 6, 4, 0x13, 5, 2, 8},               {u"LvExtra", 4, 7, 4, 0x13, 7, 4, 14},
      {u"Name1", 10, 3, 1, 0x12, 0xFE00, 510, 10},     {u"Name2", 10, 4, 2, 0x12, 0xFE00, 510, 10},
      {u"ObjectId", 4, 0, 0, 0x13, 0, 4, 16},          {u"Order", 9, 2, 0, 0x12, 0xFE00, 510, 10},
  };
  return MakeColumns<ColumnDef4>(kColumns, sizeof kColumns / sizeof kColumns[0]);
}

// The Order cell: a binary value, shown as "0x" and its bytes in hex, that numbers the rows of one role of a
// query (most significant byte first). Decimal text reads as its decimal value.
uint32_t OrderValue(const CString& text) {
  CString t = text;
  t.Trim();
  if (t.GetLength() < 2 || t[0] != u'0' || (t[1] != u'x' && t[1] != u'X'))
    return static_cast<uint32_t>(DecimalValue(t));
  uint32_t value = 0;
  for (int i = 2; i < t.GetLength(); ++i) {
    const char16_t c = t[i];
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else break;
    value = (value << 4) | static_cast<uint32_t>(digit);  // a longer value keeps its last four bytes
  }
  return value;
}

}  // namespace

CellValue* CRecoveryFrame::CrackListedRow(int row) {
  ++CatalogCount;
  SetProgressPos(CatalogCount + 1);
  CellValue* cells = Engine->CrackRowAt(row);
  if (!cells) {
    --CatalogCount;
    return nullptr;
  }
  if (cells[0].IsDeleted && !ShowDeleted()) {
    Engine->FreeRow(cells);
    return nullptr;
  }
  return cells;
}

void CRecoveryFrame::ListQueries() {
  MdbParent* e = Engine;
  HiddenQueries.clear();
  if (!e) return;
  CXHtmlTreeCore* tree = ObjectTreeCore();
  CurrentTable = kCatalogPage;
  int unnamed = 0;
  bool rootInserted = false;
  CString text;
  for (LONGLONG ordinal = 1;; ++ordinal) {
    if (StopRequested.load()) break;
    if (!e->NextDataPage(kCatalogPage, ordinal)) break;
    if (e->CurrentPage < 0 || static_cast<ULONGLONG>(e->CurrentPage) > e->PageCount) break;
    // The lookups run again for each page; a damaged catalog definition falls back to the built-in columns.
    const CatalogColumns columns = FindCatalogColumns(*e);
    const int nameColumn = columns.Name, idColumn = columns.Id, typeColumn = columns.Type,
              flagsColumn = columns.Flags;
    e->RowsOnPage = static_cast<WORD>(e->GetPageRowCount(e->CurrentPage));
    CatalogCount = -1;
    for (int row = 0; row < e->RowsOnPage && !StopRequested.load(); ++row) {
      CellValue* cells = CrackListedRow(row);
      if (!cells) continue;
      const int page = e->CurrentPage;
      CString name = *GetCellText(&text, nameColumn, cells, page);
      name.Trim();
      const int type = DecimalValue(*GetCellText(&text, typeColumn, cells, page));
      const int id = DecimalValue(*GetCellText(&text, idColumn, cells, page));
      const int flags = DecimalValue(*GetCellText(&text, flagsColumn, cells, page));
      e->FreeRow(cells);
      if (type != 5) continue;
      // A hidden query (a form's or report's record source) gets no node; Save still writes it.
      if (flags == 3) {
        if (!name.IsEmpty()) HiddenQueries.push_back({id, name});
        continue;
      }
      if (!rootInserted) {
        QueriesRoot = InsertNode(kNodeQueries, TVI_ROOT);
        auto* root = new TreeItemData;
        root->Kind = kNodeObjectRoot;
        AttachData(QueriesRoot, root);
        rootInserted = true;
      }
      if (!QueriesRoot) continue;
      if (name.IsEmpty()) name.Format("Query_%d", ++unnamed);
      const HTREEITEM node = InsertNode(name, QueriesRoot);
      tree->SetCheck(node, TRUE);
      auto* data = new TreeItemData;
      data->Kind = kNodeQuery;
      data->Id = id;
      data->Name = name;
      AttachData(node, data);
    }
  }
}

void CRecoveryFrame::ReadQueryDefinitions() {
  QueryRows.clear();
  QueryRowsById.clear();
  MdbParent* e = Engine;
  if (StopRequested.load() || !e) return;
  CurrentTable = MSysQueriesId < 1 ? kDefaultQueriesPage : MSysQueriesId;
  LoadTableDef(CurrentTable);
  const bool jet3 = e->IsJet3();
  if (!jet3 && e->Columns4.size() != 8) {
    e->TdefHeader4.ColumnCount = 8;
    e->Columns4 = FixedQueryColumns();
  }
  SetupRowColumns();
  FillRows();

  // The list's rows, read on the UI thread in one go.
  std::vector<std::vector<CString>> rows = CallOnUiThread([this] {
    std::vector<std::vector<CString>> out(static_cast<size_t>(RowList.GetItemCount()));
    for (int r = 0; r < RowList.GetItemCount(); ++r)
      for (int c = 0; c < 8; ++c) out[static_cast<size_t>(r)].push_back(RowList.GetItemText(r, c));
    return out;
  });
  for (const std::vector<CString>& cell : rows) {
    if (StopRequested.load()) break;
    QueryRow q;
    if (!jet3) {
      if (DecimalValue(cell[0]) == 255) continue;
      q.Attribute = DecimalValue(cell[0]);
      q.Expression = cell[1];
      q.Flag = DecimalValue(cell[2]);
      q.LvExtra = DecimalValue(cell[3]);
      q.Name1 = cell[4];
      q.Name2 = cell[5];
      q.ObjectId = DecimalValue(cell[6]);
      q.Order = OrderValue(cell[7]);
    } else {
      if (DecimalValue(cell[6]) == 255) continue;
      q.ObjectId = DecimalValue(cell[0]);
      q.Attribute = DecimalValue(cell[1]);
      q.Order = OrderValue(cell[2]);
      q.Name1 = cell[3];
      q.Name2 = cell[4];
      q.Expression = cell[5];
      q.Flag = DecimalValue(cell[6]);
    }
    QueryRows.push_back(q);
    QueryRowsById[q.ObjectId].push_back(q);
  }
  ClearRowsList();
}

void CRecoveryFrame::ListRelationships() {
  MdbParent* e = Engine;
  if (!e) return;
  CXHtmlTreeCore* tree = ObjectTreeCore();
  const int table = MSysRelationshipsId >= 2 ? MSysRelationshipsId : kDefaultRelationshipsPage;
  bool rootInserted = false;
  CString text;
  for (LONGLONG ordinal = 1;; ++ordinal) {
    if (!e->NextDataPage(table, ordinal)) break;
    if (e->CurrentPage < 0 || static_cast<ULONGLONG>(e->CurrentPage) > e->PageCount) break;
    const int column = e->FindColumn(table, u"szColumn");
    const int grbit = e->FindColumn(table, u"grbit");
    const int object = e->FindColumn(table, u"szObject");
    const int referencedColumn = e->FindColumn(table, u"szReferencedColumn");
    const int referencedObject = e->FindColumn(table, u"szReferencedObject");
    const int relationship = e->FindColumn(table, u"szRelationship");
    e->RowsOnPage = static_cast<WORD>(e->GetPageRowCount(e->CurrentPage));
    CatalogCount = -1;
    for (int row = 0; row < e->RowsOnPage; ++row) {
      CellValue* cells = CrackListedRow(row);
      if (!cells) continue;
      const int page = e->CurrentPage;
      auto cell = [&](int c) {
        CString t = *GetCellText(&text, c, cells, page);
        t.Trim();
        return t;
      };
      const CString sColumn = cell(column), sGrbit = cell(grbit), sObject = cell(object),
                    sReferencedColumn = cell(referencedColumn), sReferencedObject = cell(referencedObject),
                    sRelationship = cell(relationship);
      e->FreeRow(cells);
      if (sColumn.IsEmpty() || sObject.IsEmpty() || sReferencedColumn.IsEmpty() || sReferencedObject.IsEmpty() ||
          sRelationship.IsEmpty())
        continue;
      if (!rootInserted) {
        RelationshipsRoot = InsertNode(kNodeRelationships, TVI_ROOT);
        auto* root = new TreeItemData;
        root->Kind = kNodeObjectRoot;
        AttachData(RelationshipsRoot, root);
        rootInserted = true;
      }
      const CString nodeText = CString(u"RELATION : ") + sRelationship + u" ||" + u"TABLES : " + sObject + u"->" +
                               sReferencedObject + u" ||" + u"FIELDS : " + sColumn + u"->" + sReferencedColumn + u" \n";
      const HTREEITEM node = InsertNode(nodeText, RelationshipsRoot);
      auto* data = new TreeItemData;
      data->Kind = kNodeRelationship;
      data->Attributes = DecimalValue(sGrbit);
      data->Id = static_cast<int32_t>(IntFromHandle(node));
      RelationshipItems.push_back(data);
      AttachData(node, data);
      tree->SetCheck(node, TRUE);
    }
  }
}
