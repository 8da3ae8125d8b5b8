// Long values (memo and OLE): the 12-byte field in the row and the long-value rows it points to.
//
// Long-value field, little-endian:
//   0  u32  bits 0-29 the value's length, bit 31 inline, bit 30 one long-value row (neither: a chain of rows)
//   4  u32  pointer to the first long-value row: row number in the low byte, page in the upper three bytes
//   8  u32  not read
// An inline value follows the field. A row of a chain begins with the 4-byte pointer to the next row (0 ends
// the chain); the value's bytes are the rest of each row, concatenated.
#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/mdb_parent.h"
#include "engine/page_bytes.h"

namespace {

constexpr DWORD kInline = 0x80;
constexpr DWORD kSingleRow = 0x40;
constexpr DWORD kLengthMask = 0x3FFFFFFF;

BYTE* CopyWithZeros(const BYTE* from, size_t n, size_t zeros) {
  auto* data = static_cast<BYTE*>(std::malloc(n + zeros));
  if (!data) return nullptr;
  if (n) std::memcpy(data, from, n);
  std::memset(data + n, 0, zeros);
  return data;
}

}  // namespace

bool MdbParent::RowBoundsFor(int row, int* start, int* end) const {
  WORD count;
  std::memcpy(&count, PageBuffer + RowCountOffset(), 2);
  if (row >= count) return false;
  return RowBounds(row, start, end);
}

bool MdbParent::LoadLvalRow(DWORD pointer, int* start, int* end) {
  const DWORD page = pointer >> 8;
  const int row = static_cast<int>(pointer & 0xFF);
  if (page < 1 || page >= PageCount || !ReadPage(static_cast<int>(page))) return false;
  if (PageBuffer[0] != 1) return false;
  return RowBoundsFor(row, start, end);
}

bool MdbParent::ReadLongValueBytes(int page, int fieldOffset, std::vector<BYTE>* out, bool* complete) {
  out->clear();
  *complete = false;
  const int S = PageSize();
  if (!ReadPage(page) || fieldOffset < 0 || fieldOffset + 12 > S) return false;
  const DWORD head = ReadU32(PageBuffer + fieldOffset);
  DWORD pointer = ReadU32(PageBuffer + fieldOffset + 4);
  const DWORD kind = (head >> 24) & 0xC0;
  // No value can be longer than the file that holds it.
  const ULONGLONG length = std::min<ULONGLONG>(head & kLengthMask, FileLength);
  if (length == 0) {
    *complete = true;
    return true;
  }
  if (kind & kInline) {
    const ULONGLONG room = static_cast<ULONGLONG>(S - fieldOffset - 12);
    const size_t n = static_cast<size_t>(std::min(length, room));
    out->assign(PageBuffer + fieldOffset + 12, PageBuffer + fieldOffset + 12 + n);
    *complete = n == length;
    return true;
  }
  int s, t;
  if (kind == kSingleRow) {
    if (!LoadLvalRow(pointer, &s, &t)) return false;
    const size_t n = static_cast<size_t>(std::min<ULONGLONG>(length, static_cast<ULONGLONG>(t - s)));
    out->assign(PageBuffer + s, PageBuffer + s + n);
    *complete = n == length;
    return true;
  }
  // A chain of rows; a repeated pointer or more steps than the file has pages ends it.
  std::set<DWORD> visited;
  while (pointer != 0 && out->size() < length && visited.size() <= PageCount) {
    if (!visited.insert(pointer).second) break;
    if (!LoadLvalRow(pointer, &s, &t) || t - s < 4) break;
    const DWORD next = ReadU32(PageBuffer + s);
    const size_t want = static_cast<size_t>(length - out->size());
    const size_t n = std::min(want, static_cast<size_t>(t - s - 4));
    out->insert(out->end(), PageBuffer + s + 4, PageBuffer + s + 4 + n);
    pointer = next;
  }
  *complete = out->size() == length;
  return !out->empty();
}

CString& MdbParent::ReadMemoText(CString& out, int column, CellValue* cells, int page) {
  out.Empty();
  if (!cells || column < 0) return out;
  CellValue& cell = cells[column];
  const int source = cell.SourcePage > 0 ? cell.SourcePage : page;
  std::vector<BYTE> bytes;
  bool complete = false;
  if (ReadPage(source) && cell.PageOffset >= 0 && cell.PageOffset + 12 <= PageSize())
    cell.Length = static_cast<int32_t>(ReadU32(PageBuffer + cell.PageOffset) & kLengthMask);
  if (ReadLongValueBytes(source, cell.PageOffset, &bytes, &complete) && !bytes.empty())
    out = TextFromBytes(bytes.data(), static_cast<int>(bytes.size()));
  return out;
}

CString& MdbParent::ReadLvalRowText(CString& out, CellValue* cells, int column, WORD flags, int page, int row) {
  out.Empty();
  if (!cells || column < 0) return out;
  CellValue& cell = cells[column];
  if (page < 1 || static_cast<ULONGLONG>(page) > PageCount || !ReadPage(page)) return out;
  int s, t;
  if (!RowBoundsFor(row, &s, &t)) return out;
  // Rows of a chain begin with the link to the next row.
  if (flags != 0x4000) s += 4;
  if (s >= t) return out;
  FreeBuffer(cell.Data);
  cell.Length = t - s;
  cell.Data = CopyWithZeros(PageBuffer + s, static_cast<size_t>(t - s), 2);
  out = TextFromBytes(PageBuffer + s, t - s);
  return out;
}

int MdbParent::GetLvalNextPage(int page) {
  if (!ReadPage(page)) return 0;
  WORD low;
  std::memcpy(&low, PageBuffer + (IsJet3() ? 13 : 21), 2);
  return static_cast<int>((static_cast<DWORD>(page) & 0xFFFF0000u) | low);
}

void MdbParent::ReadLongBinary(int column, CellValue* cells, int page) {
  if (!cells || column < 0) return;
  CellValue& cell = cells[column];
  const int source = cell.SourcePage > 0 ? cell.SourcePage : page;
  std::vector<BYTE> bytes;
  bool complete = false;
  const bool ok = ReadLongValueBytes(source, cell.PageOffset, &bytes, &complete);
  FreeBuffer(cell.Data);
  cell.Data = nullptr;
  cell.Length = 0;
  cell.PageOffset = 0;
  if (!ok || bytes.empty()) return;
  // The object's bytes are Data[PageOffset, Length): exactly the value, nothing around it.
  cell.Data = CopyWithZeros(bytes.data(), bytes.size(), 1);
  if (cell.Data) cell.Length = static_cast<int32_t>(bytes.size());
}

int MdbParent::ReadLvalChainFirst(CellValue* cells, int column, WORD flags, int page, int row) {
  if (!cells || column < 0) return -1;
  CellValue& cell = cells[column];
  FreeBuffer(cell.Data);
  cell.Data = nullptr;
  cell.Length = 0;
  LongValueCursor = nullptr;
  if (!ReadLvalChainPart(cells, column, flags, page, row)) return -1;
  // Follow the links from the first row on; each row is appended after the previous ones.
  std::set<DWORD> visited{static_cast<DWORD>(page) << 8 | static_cast<DWORD>(row & 0xFF)};
  int s, t;
  DWORD next = 0;
  if (ReadPage(page) && RowBoundsFor(row, &s, &t) && t - s >= 4) std::memcpy(&next, PageBuffer + s, 4);
  while (next != 0 && visited.size() <= PageCount && visited.insert(next).second) {
    const int nextPage = static_cast<int>(next >> 8), nextRow = static_cast<int>(next & 0xFF);
    if (!ReadLvalChainPart(cells, column, flags, nextPage, nextRow)) break;
    if (!ReadPage(nextPage) || !RowBoundsFor(nextRow, &s, &t) || t - s < 4) break;
    std::memcpy(&next, PageBuffer + s, 4);
  }
  cell.PageOffset = 0;
  return 0;
}

bool MdbParent::ReadLvalChainPart(CellValue* cells, int column, WORD, int page, int row) {
  if (!cells || column < 0) return false;
  CellValue& cell = cells[column];
  int s, t;
  if (page < 1 || static_cast<ULONGLONG>(page) >= PageCount || !ReadPage(page) || PageBuffer[0] != 1) return false;
  if (!RowBoundsFor(row, &s, &t) || t - s < 4) return false;
  const size_t n = static_cast<size_t>(t - s - 4);
  const size_t have = cell.Data ? static_cast<size_t>(cell.Length) : 0;
  auto* grown = static_cast<BYTE*>(std::realloc(cell.Data, have + n + 1));
  if (!grown) return false;
  std::memcpy(grown + have, PageBuffer + s + 4, n);
  grown[have + n] = 0;
  cell.Data = grown;
  cell.Length = static_cast<int32_t>(have + n);
  LongValueCursor = grown + have + n;
  return true;
}

CString& MdbParent::GetCellMemoText(CString& out, int tdefPage, int row, int column) {
  out = u"Empty";
  LONGLONG i = -1;
  bool found = false;
  for (LONGLONG ordinal = 1; !found && NextDataPage(tdefPage, ordinal); ++ordinal) {
    for (int j = 0; j < RowsOnPage; ++j) {
      if (++i != row) continue;
      CellValue* cells = CrackRowAt(j);
      out.Empty();
      if (cells && column >= 0 && column < ColumnListSize()) ReadMemoText(out, column, cells, CurrentPage);
      FreeRow(cells);
      found = true;
      break;
    }
  }
  if (i < row) out = u"Rowexceeded";
  return out;
}

void MdbParent::GetCellBytes(LongValueData* out, int tdefPage, int row, int column, const CString&) {
  if (!out) return;
  out->Length = 0;
  out->Data = nullptr;
  LONGLONG i = -1;
  bool found = false;
  for (LONGLONG ordinal = 1; !found && NextDataPage(tdefPage, ordinal); ++ordinal) {
    for (int j = 0; j < RowsOnPage; ++j) {
      if (++i != row) continue;
      found = true;
      CellValue* cells = CrackRowAt(j);
      if (cells && column >= 0 && column < ColumnListSize()) {
        ReadLongBinary(column, cells, CurrentPage);
        const CellValue& c = cells[column];
        if (c.Data && c.Length > c.PageOffset) {
          out->Length = c.Length - c.PageOffset;
          out->Data = CopyWithZeros(c.Data + c.PageOffset, static_cast<size_t>(out->Length), 0);
          if (!out->Data) out->Length = 0;
        }
      }
      FreeRow(cells);
      break;
    }
  }
}
