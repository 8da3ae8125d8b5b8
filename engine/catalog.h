// Opening and scanning a file with the engine of its format, and the catalog's column positions. The one listing
// of a file's tables is the application's (app/table_listing.cpp), which every caller runs.
#pragma once

#include "engine/mdb_parent.h"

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
enum class JetVersion;
MdbParent* OpenAndScan(const CString& path, JetVersion version, CString* error);

// Releases the scan's definition pages and deletes the engine.
void CloseEngine(MdbParent* engine);
