// On-disk records of table-definition pages and the in-memory records the reader hands out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cstring.h"
#include "platform/win_types.h"

#pragma pack(push, 1)

// First 8 bytes of every table-definition page.
//   0  byte  PageType   2 for a table definition
//   1  byte  -          carried
//   2  u16   -          carried
//   4  u32   NextPage   next page of the definition chain, 0 ends it
struct JetTdefPageHeader {
  BYTE PageType;
  BYTE Unknown1;
  WORD Unknown2;
  DWORD NextPage;
};
static_assert(sizeof(JetTdefPageHeader) == 8);

// Jet 3 table header, copied from page offset 8 (35 bytes).
//   8 TdefLength, 12 RowCount, 16 AutoNumber, 20 TableType, 21 MaxColumns, 23 VarColumnCount,
//   25 ColumnCount, 27 IndexCount, 31 RealIndexCount, 35 UsedPagesMap (4), 39 FreePagesMap
// Real-index entries (8 bytes each) follow at page offset 43, then the column descriptors.
struct JetTdefHeader3 {
  DWORD TdefLength;
  DWORD RowCount;
  DWORD AutoNumber;
  BYTE TableType;
  WORD MaxColumns;
  WORD VarColumnCount;
  WORD ColumnCount;
  DWORD IndexCount;
  DWORD RealIndexCount;
  BYTE UsedPagesMap[4];
  DWORD FreePagesMap;
};
static_assert(sizeof(JetTdefHeader3) == 35);

// Jet 4 table header, copied from page offset 8 (55 bytes).
//   8 TdefLength, 12 -, 16 RowCount, 20 AutoNumber, 24 - (16), 40 TableType, 41 MaxColumns,
//   43 VarColumnCount, 45 ColumnCount, 47 IndexCount, 51 RealIndexCount, 55 UsedPagesMap (4), 59 FreePagesMap
// Real-index entries (12 bytes each) follow at page offset 63, then the column descriptors.
struct JetTdefHeader4 {
  DWORD TdefLength;
  DWORD Unknown12;
  DWORD RowCount;
  DWORD AutoNumber;
  BYTE Unknown24[16];
  BYTE TableType;
  WORD MaxColumns;
  WORD VarColumnCount;
  WORD ColumnCount;
  DWORD IndexCount;
  DWORD RealIndexCount;
  BYTE UsedPagesMap[4];
  DWORD FreePagesMap;
};
static_assert(sizeof(JetTdefHeader4) == 55);

// Jet 3 column descriptor (18 bytes).
//   0 Type, 1 ColumnNumber (null-mask bit, sort key), 3 VarColumnNumber, 5 - (4), 9 - (4),
//   13 Flags (bit 0 fixed length), 14 FixedOffset, 16 Length
struct JetColumnDesc3 {
  BYTE Type;
  WORD ColumnNumber;
  WORD VarColumnNumber;
  BYTE Unknown5[4];
  BYTE Unknown9[4];
  BYTE Flags;
  WORD FixedOffset;
  WORD Length;
};
static_assert(sizeof(JetColumnDesc3) == 18);

// Jet 4 column descriptor (25 bytes).
//   0 Type, 1 - (4), 5 ColumnNumber (null-mask bit), 7 VarColumnNumber, 9 ColumnIndex (sort key),
//   11 Precision, 12 Scale, 13 -, 14 -, 15 Flags (bit 0 fixed length), 16 -, 17 - (4), 21 FixedOffset, 23 Length
struct JetColumnDesc4 {
  BYTE Type;
  DWORD Unknown1;
  WORD ColumnNumber;
  WORD VarColumnNumber;
  WORD ColumnIndex;
  BYTE Precision;
  BYTE Scale;
  BYTE Unknown13;
  BYTE Unknown14;
  BYTE Flags;
  BYTE Unknown16;
  DWORD Unknown17;
  WORD FixedOffset;
  WORD Length;
};
static_assert(sizeof(JetColumnDesc4) == 25);

// One column entry of a real index (3 bytes): the indexed column's position in descriptor order
// (0xFFFF ends the list) and its sort order.
struct JetIndexColumn {
  WORD ColumnNumber;
  BYTE Order;
};
static_assert(sizeof(JetIndexColumn) == 3);

// Logical-index entries: RealIndexNumber (u32 at 4 / 8) and IndexType (byte at 19 / 23; bit 0 primary key,
// bit 1 foreign key) are read, the rest is carried.
struct JetLogicalIndex3 {
  BYTE Unknown0[4];
  DWORD RealIndexNumber;
  BYTE Unknown8[11];
  BYTE IndexType;
};
static_assert(sizeof(JetLogicalIndex3) == 20);

struct JetLogicalIndex4 {
  BYTE Unknown0[8];
  DWORD RealIndexNumber;
  BYTE Unknown12[11];
  BYTE IndexType;
  BYTE Unknown24[4];
};
static_assert(sizeof(JetLogicalIndex4) == 28);

#pragma pack(pop)

// A column name as recovered: the stored length in bytes (or the generated name's character count) and the text.
struct ColumnName {
  WORD NameLength = 0;
  CString Name;
};

struct ColumnDef3 {
  JetColumnDesc3 Desc{};
  ColumnName Name;
};

struct ColumnDef4 {
  JetColumnDesc4 Desc{};
  ColumnName Name;
};

// One decoded value of a row. Data is a heap block released through MdbParent::FreeBuffer.
struct CellValue {
  BYTE* Data;
  int32_t Length;
  BYTE IsNull;
  BYTE IsFixed;
  int32_t PageOffset;
  WORD ColumnIndex;
  BYTE IsDeleted;
  // The data page the row's bytes were cracked from (a moved row lives on another page than the walk's).
  int32_t SourcePage;
};

// Result of MdbParent::GetCellBytes: a byte count and a heap block owned by the caller.
struct LongValueData {
  int32_t Length = 0;
  BYTE* Data = nullptr;
};

// Column list of one real index.
struct RealIndexDef {
  std::vector<JetIndexColumn> Columns;
};

// One index of a table as listed and re-created.
struct IndexInfo {
  CString Name;
  int32_t TdefPage = 0;
  CString ColumnList;
  BYTE IsPrimary = 0;
  BYTE IsForeignKey = 0;
  BYTE IsUnique = 0;
  // The indexed columns by their column numbers, in index order (the list text names them by stored name).
  std::vector<int> ColumnNumbers;
};

// A table chosen for writing: its definition page and name.
struct TableEntry {
  int32_t TdefPage = 0;
  CString Name;
};

// Name and SQL text of a query for the writer.
struct QueryDefText {
  CString Name;
  CString Sql;
  CString Connect;  // a pass-through query's connection string
};

// A column the engine knows without reading its descriptor (the catalog's, the query table's).
struct BuiltInColumn {
  const char16_t* Name;
  BYTE Type;
  WORD ColumnNumber;
  WORD VarColumnNumber;
  BYTE Flags;
  WORD FixedOffset;
  WORD Length;
  WORD NameLength;
};

// Column records (ColumnDef3 or ColumnDef4) for built-in columns; descriptor fields not given are 0.
template <typename Def>
std::vector<Def> MakeColumns(const BuiltInColumn* columns, size_t count) {
  std::vector<Def> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const BuiltInColumn& c = columns[i];
    Def def;
    def.Desc.Type = c.Type;
    def.Desc.ColumnNumber = c.ColumnNumber;
    def.Desc.VarColumnNumber = c.VarColumnNumber;
    def.Desc.Flags = c.Flags;
    def.Desc.FixedOffset = c.FixedOffset;
    def.Desc.Length = c.Length;
    def.Name.Name = c.Name;
    def.Name.NameLength = c.NameLength;
    out.push_back(std::move(def));
  }
  return out;
}
