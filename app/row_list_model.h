// CRowListModel: the row list's columns and rows as compact text (one block of UTF-16 per row, cells
// length-prefixed), so that a table of a million rows costs little more than its text. It lives on the UI
// thread; the row loader hands it whole batches of rows. The widget that shows it reads cells on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/cstring.h"

// Rows built off the UI thread, appended in one go.
class CRowBatch {
 public:
  // Starts a row with its item data; cells follow with AddCell.
  void BeginRow(int64_t itemData);
  void AddCell(std::u16string_view text);
  // Drops the row begun last (a row removed again).
  void DropRow();
  size_t RowCount() const { return m_rowStarts.size(); }
  size_t TextUnits() const { return m_text.size(); }
  void Clear();

 private:
  friend class CRowListModel;
  std::vector<char16_t> m_text;      // per cell: length (2 units, low first), then the characters
  std::vector<size_t> m_rowStarts;   // where each row's cells begin in m_text
  std::vector<int64_t> m_itemData;
};

class CRowListModel {
 public:
  struct Column {
    CString Name;
    int Width = 0;
  };
  // What changed, for the widget: the columns (and so everything), or the row count.
  enum class Change { Columns, Rows };
  std::function<void(Change)> OnChanged;

  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  const Column& GetColumn(int index) const { return m_columns[static_cast<size_t>(index)]; }
  void InsertColumn(int index, const CString& name, int width);
  bool DeleteColumn(int index);
  // Replaces every column at once (one change for the widget).
  void SetColumns(std::vector<Column> columns);

  int GetItemCount() const { return static_cast<int>(m_rows.size()); }
  // The text of a cell; empty for a cell the row does not have.
  std::u16string_view CellText(int row, int column) const;
  CString GetItemText(int row, int column) const { return CString(CellText(row, column)); }
  int64_t GetItemData(int row) const { return m_rows[static_cast<size_t>(row)].ItemData; }
  // A row with its first cell at the end (the index is ignored beyond the end); returns its index.
  int InsertItem(int row, const CString& text);
  // Sets one cell of a row (the row's text block is rebuilt).
  bool SetItemText(int row, int column, const CString& text);
  bool DeleteItem(int row);
  void DeleteAllItems();
  void AppendRows(const CRowBatch& batch);

  // UTF-16 units held for row text (for tests and the benchmark).
  size_t TextUnitsHeld() const;

 private:
  struct Row {
    uint32_t Chunk = 0;
    uint32_t Offset = 0;
    uint32_t Length = 0;  // units of the row's block
    int64_t ItemData = 0;
  };
  // Room for n units; returns the chunk index and the offset where they go.
  void Reserve(size_t n, uint32_t* chunk, uint32_t* offset);
  void StoreRow(const char16_t* block, size_t n, int64_t itemData, int at);
  std::vector<char16_t> RowBlock(int row) const;
  void Notify(Change c) {
    if (OnChanged) OnChanged(c);
  }

  static constexpr size_t kChunkUnits = 1 << 20;
  struct Chunk {
    std::unique_ptr<char16_t[]> Data;
    size_t Capacity = 0;
    size_t Used = 0;
  };
  std::vector<Column> m_columns;
  std::vector<Row> m_rows;
  std::vector<Chunk> m_chunks;
};
