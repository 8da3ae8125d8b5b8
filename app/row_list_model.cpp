// The row list's compact storage.
#include "app/row_list_model.h"

#include <algorithm>
#include <cstring>

namespace {

void PutLength(std::vector<char16_t>& out, size_t n) {
  out.push_back(static_cast<char16_t>(n & 0xFFFF));
  out.push_back(static_cast<char16_t>((n >> 16) & 0xFFFF));
}

size_t GetLength(const char16_t* p) { return static_cast<size_t>(p[0]) | (static_cast<size_t>(p[1]) << 16); }

}  // namespace

void CRowBatch::BeginRow(int64_t itemData) {
  m_rowStarts.push_back(m_text.size());
  m_itemData.push_back(itemData);
}

void CRowBatch::AddCell(std::u16string_view text) {
  PutLength(m_text, text.size());
  m_text.insert(m_text.end(), text.begin(), text.end());
}

void CRowBatch::DropRow() {
  if (m_rowStarts.empty()) return;
  m_text.resize(m_rowStarts.back());
  m_rowStarts.pop_back();
  m_itemData.pop_back();
}

void CRowBatch::Clear() {
  m_text.clear();
  m_rowStarts.clear();
  m_itemData.clear();
}

void CRowListModel::InsertColumn(int index, const CString& name, int width) {
  index = std::clamp(index, 0, GetColumnCount());
  m_columns.insert(m_columns.begin() + index, Column{name, width});
  Notify(Change::Columns);
}

bool CRowListModel::DeleteColumn(int index) {
  if (index < 0 || index >= GetColumnCount()) return false;
  m_columns.erase(m_columns.begin() + index);
  Notify(Change::Columns);
  return true;
}

void CRowListModel::SetColumns(std::vector<Column> columns) {
  m_columns = std::move(columns);
  Notify(Change::Columns);
}

std::u16string_view CRowListModel::CellText(int row, int column) const {
  if (row < 0 || row >= GetItemCount() || column < 0) return {};
  const Row& r = m_rows[static_cast<size_t>(row)];
  const char16_t* p = m_chunks[r.Chunk].Data.get() + r.Offset;
  const char16_t* end = p + r.Length;
  for (int c = 0; p + 2 <= end; ++c) {
    const size_t n = GetLength(p);
    if (c == column) return std::u16string_view(p + 2, std::min<size_t>(n, static_cast<size_t>(end - p - 2)));
    p += 2 + n;
  }
  return {};
}

void CRowListModel::Reserve(size_t n, uint32_t* chunk, uint32_t* offset) {
  if (m_chunks.empty() || m_chunks.back().Capacity - m_chunks.back().Used < n) {
    Chunk c;
    c.Capacity = std::max(kChunkUnits, n);
    c.Data.reset(new char16_t[c.Capacity]);
    m_chunks.push_back(std::move(c));
  }
  Chunk& c = m_chunks.back();
  *chunk = static_cast<uint32_t>(m_chunks.size() - 1);
  *offset = static_cast<uint32_t>(c.Used);
  c.Used += n;
}

void CRowListModel::StoreRow(const char16_t* block, size_t n, int64_t itemData, int at) {
  Row r;
  Reserve(n, &r.Chunk, &r.Offset);
  if (n) std::memcpy(m_chunks[r.Chunk].Data.get() + r.Offset, block, n * sizeof(char16_t));
  r.Length = static_cast<uint32_t>(n);
  r.ItemData = itemData;
  if (at < 0 || at >= GetItemCount()) {
    m_rows.push_back(r);
  } else {
    m_rows[static_cast<size_t>(at)] = r;
  }
}

std::vector<char16_t> CRowListModel::RowBlock(int row) const {
  const Row& r = m_rows[static_cast<size_t>(row)];
  const char16_t* p = m_chunks[r.Chunk].Data.get() + r.Offset;
  return std::vector<char16_t>(p, p + r.Length);
}

int CRowListModel::InsertItem(int row, const CString& text) {
  std::vector<char16_t> block;
  PutLength(block, static_cast<size_t>(text.GetLength()));
  block.insert(block.end(), text.str().begin(), text.str().end());
  const int at = std::clamp(row, 0, GetItemCount());
  Row placeholder;
  m_rows.insert(m_rows.begin() + at, placeholder);
  StoreRow(block.data(), block.size(), at, at);
  Notify(Change::Rows);
  return at;
}

bool CRowListModel::SetItemText(int row, int column, const CString& text) {
  if (row < 0 || row >= GetItemCount() || column < 0) return false;
  std::vector<char16_t> old = RowBlock(row), block;
  const char16_t* p = old.data();
  const char16_t* end = p + old.size();
  for (int c = 0; c <= column || p + 2 <= end; ++c) {
    std::u16string_view cell;
    if (p + 2 <= end) {
      const size_t n = std::min<size_t>(GetLength(p), static_cast<size_t>(end - p - 2));
      cell = std::u16string_view(p + 2, n);
      p += 2 + n;
    }
    if (c == column) cell = text;
    PutLength(block, cell.size());
    block.insert(block.end(), cell.begin(), cell.end());
  }
  StoreRow(block.data(), block.size(), m_rows[static_cast<size_t>(row)].ItemData, row);
  Notify(Change::Rows);
  return true;
}

bool CRowListModel::DeleteItem(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  const Row r = m_rows[static_cast<size_t>(row)];
  m_rows.erase(m_rows.begin() + row);
  // The block of the last stored row is given back at once.
  Chunk& c = m_chunks[r.Chunk];
  if (r.Chunk + 1 == m_chunks.size() && r.Offset + r.Length == c.Used) c.Used = r.Offset;
  Notify(Change::Rows);
  return true;
}

void CRowListModel::DeleteAllItems() {
  m_rows.clear();
  m_rows.shrink_to_fit();
  m_chunks.clear();
  Notify(Change::Rows);
}

void CRowListModel::AppendRows(const CRowBatch& batch) {
  const size_t count = batch.m_rowStarts.size();
  if (count == 0) return;
  m_rows.reserve(m_rows.size() + count);
  for (size_t i = 0; i < count; ++i) {
    const size_t start = batch.m_rowStarts[i];
    const size_t end = i + 1 < count ? batch.m_rowStarts[i + 1] : batch.m_text.size();
    StoreRow(batch.m_text.data() + start, end - start, batch.m_itemData[i], -1);
  }
  Notify(Change::Rows);
}

size_t CRowListModel::TextUnitsHeld() const {
  size_t n = 0;
  for (const Chunk& c : m_chunks) n += c.Capacity;
  return n;
}
