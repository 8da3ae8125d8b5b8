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
