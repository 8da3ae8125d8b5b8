// Records of the recovery run: the item data of object-tree nodes, the rows of the query table, the query texts
// handed to the writer, and the decimal reading of rendered values.
#pragma once

#include <cstdint>

#include "engine/jet_records.h"
#include "platform/cstring.h"
#include "platform/win_types.h"

// Node kinds of the object tree.
constexpr BYTE kNodeQuery = 1;
constexpr BYTE kNodeRelationship = 2;
constexpr BYTE kNodeObjectRoot = 3;  // "QUERIES" and "RELATIONSHIPS"
constexpr BYTE kNodeTable = 4;

// Item data of an object-tree node, owned by the frame (deleted by ClearObjectTree).
struct TreeItemData {
  BYTE Kind = 0;
  int32_t Id = 0;          // table: definition page; query: catalog id; relationship: its node's handle
  int32_t Attributes = 0;  // relationship: grbit
  CString Name;            // query: its name
};

// One row of the query table (MSysQueries).
struct QueryRow {
  int Attribute = 0;
  CString Expression;
  int Flag = 0;
  int LvExtra = 0;
  CString Name1;
  CString Name2;
  int ObjectId = 0;
  uint32_t Order = 0;  // the row's place among the query's rows of its Attribute
};

// The value of the optional sign and the decimal digits at the start of text (after leading white space);
// 0 when there are none. Values beyond 32 bits keep their low 32 bits.
int DecimalValue(const CString& text);
