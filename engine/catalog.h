// The user tables a file's object catalog names (the table whose definition is page 2), for the export tool
// and the tests; the application's own listing with its tree nodes is built on the same engine operations.
#pragma once

#include <vector>

#include "engine/mdb_parent.h"

struct CatalogTable {
  int TdefPage = 0;
  CString Name;
  // True when no catalog row names this definition and it was taken in as "Table %d".
  bool Unnamed = false;
};

// Positions of the catalog's columns (-1: not there).
struct CatalogColumns {
  int Id = -1;
  int Name = -1;
  int Type = -1;
  int Flags = -1;
};

// Finds the Id, Name, Type and Flags columns of the catalog (the table whose definition is page 2), which leaves
// that definition loaded. When it yields no Id or no Name column (a damaged catalog definition) the built-in
// catalog columns are installed instead, in both formats: real Jet 3 and Jet 4 catalogs share their layout. The
// Jet 4 stand-in has no Flags column.
CatalogColumns FindCatalogColumns(MdbParent& engine);

// Opens path, picks the engine (JetVersion::Unknown: automatic detection), hands it the page key, opens the
// file through it and scans every page; the scan's definition pages stay in TdefPages. Null when the file cannot
// be opened or its format not told. Release the engine with CloseEngine.
class MdbParent;
enum class JetVersion;
MdbParent* OpenAndScan(const CString& path, JetVersion version, CString* error);

// Local user tables of the catalog: live catalog rows of type 1 whose Id (low 24 bits) is a table-definition
// page found by the scan and that are not system objects (Flags bits 0x80000002; a name starting with "MSys"
// where Flags cannot be read). When page 2 yields no "Id" or "Name" column
// the built-in catalog columns read its rows. With withOrphans, definition pages that own data pages but that
// no catalog row names (a lost catalog page, a dropped table) follow as "Table %d".
std::vector<CatalogTable> ListCatalogTables(MdbParent& engine, bool withOrphans);

// Every table-definition page found by the scan, named "Table %d".
std::vector<CatalogTable> ListDefinitionPages(MdbParent& engine);

// Releases the scan's definition pages and deletes the engine.
void CloseEngine(MdbParent* engine);
