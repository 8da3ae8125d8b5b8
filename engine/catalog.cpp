// Opening and scanning a file, and the catalog's column positions.
#include "engine/catalog.h"

#include "engine/format_probe.h"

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

void CloseEngine(MdbParent* engine) {
  if (!engine) return;
  engine->FreeBuffer(engine->TdefPages);
  engine->TdefPages = nullptr;
  delete engine;
}
