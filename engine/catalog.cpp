// Reading the object catalog into a list of user tables.
#include "engine/catalog.h"

#include <cstdlib>
#include <set>

#include "engine/format_probe.h"

namespace {

// Leading decimal integer of a display text (optional sign), 0 when there is none.
long long LeadingInteger(const CString& text) {
  std::string s = text.ToUtf8();
  return std::strtoll(s.c_str(), nullptr, 10);
}

}  // namespace

CatalogColumns FindCatalogColumns(MdbParent& e) {
  CatalogColumns c;
  c.Name = e.FindNameColumn(2);
  c.Id = e.FindIdColumn(2);
  c.Type = e.FindTypeColumn(2);
  c.Flags = e.FindFlagsColumn(2);
  if (c.Id >= 0 && c.Name >= 0) {
    e.ReadTableDef(2);
    return c;
  }
  e.SetDefaultCatalogColumns();
  c.Id = 0;
  c.Name = 2;
  c.Type = 3;
  c.Flags = e.IsJet3() ? 7 : -1;
  return c;
}

MdbParent* OpenAndScan(const CString& path, JetVersion version, CString* error) {
  CFile probe;
  CFileException fe;
  if (!probe.Open(path, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
    if (error) *error = fe.GetErrorMessage();
    return nullptr;
  }
  if (version == JetVersion::Unknown) version = DetectFormat(probe);
  const HeaderProbe header = ReadHeaderProbe(probe);
  probe.Close();
  MdbParent* engine = CreateEngine(version);
  if (!engine) {
    if (error) *error = u"the file's format cannot be told";
    return nullptr;
  }
  engine->PageKey = header.PageKey;
  if (!engine->OpenSourceFile(path)) {
    if (error) *error = u"the file cannot be opened";
    delete engine;
    return nullptr;
  }
  engine->TdefPages = engine->ScanPages();
  return engine;
}

std::vector<CatalogTable> ListCatalogTables(MdbParent& e, bool withOrphans) {
  std::vector<CatalogTable> tables;
  // Definition pages as the scan found them (PageOwners covers every scanned page).
  std::set<int> owners(e.PageOwners.begin(), e.PageOwners.end());

  const CatalogColumns cols = FindCatalogColumns(e);
  const int idCol = cols.Id, nameCol = cols.Name, typeCol = cols.Type, flagsCol = cols.Flags;

  std::set<int> named;  // every definition page some catalog row names, live or deleted
  std::set<int> taken;
  CString text;
  for (LONGLONG ordinal = 1; e.NextDataPage(2, ordinal); ++ordinal) {
    const int rows = e.RowsOnPage;
    for (int r = 0; r < rows; ++r) {
      CellValue* cells = e.CrackRowAt(r);
      if (!cells) continue;
      const bool deleted = cells[0].IsDeleted != 0;
      const int page = e.CurrentPage;
      const long long id = LeadingInteger(e.FormatValue(text, idCol, cells, page, 0)) & 0x00FFFFFF;
      CString name = e.FormatValue(text, nameCol, cells, page, 0);
      long long type = 1;
      if (typeCol >= 0) {
        CString t = e.FormatValue(text, typeCol, cells, page, 0);
        if (!t.Trim().IsEmpty()) type = LeadingInteger(t);
      }
      // System objects carry flag bits 0x80000002; without a readable Flags value the "MSys" prefix tells.
      bool system = name.Left(4) == u"MSys";
      if (flagsCol >= 0) {
        CString f = e.FormatValue(text, flagsCol, cells, page, 0);
        if (!f.Trim().IsEmpty()) system = (LeadingInteger(f) & 0x80000002LL) != 0;
      }
      e.FreeRow(cells);
      const int tdef = static_cast<int>(id);
      named.insert(tdef);
      if (deleted || (type & 0x7F) != 1) continue;
      if (system || name.IsEmpty() || name == u" ") continue;
      if (tdef < 2 || static_cast<ULONGLONG>(tdef) > e.PageCount) continue;
      if (!e.ReadPage(tdef) || e.PageBuffer[0] != 2) continue;
      if (!taken.insert(tdef).second) continue;
      tables.push_back({tdef, name, false});
    }
  }
  if (withOrphans) {
    for (const CatalogTable& t : ListDefinitionPages(e)) {
      if (t.TdefPage == 2 || named.count(t.TdefPage) || !owners.count(t.TdefPage)) continue;
      tables.push_back(t);
    }
  }
  return tables;
}

std::vector<CatalogTable> ListDefinitionPages(MdbParent& e) {
  std::vector<CatalogTable> tables;
  for (int i = 0; e.TdefPages && i < e.TdefPageCount; ++i) {
    CString name;
    name.Format("Table %d", e.TdefPages[i]);
    tables.push_back({e.TdefPages[i], name, true});
  }
  return tables;
}

void CloseEngine(MdbParent* engine) {
  if (!engine) return;
  engine->FreeBuffer(engine->TdefPages);
  engine->TdefPages = nullptr;
  delete engine;
}
