// Row copy: every recovered row of a table goes into the new table through the recordset, one field at a time,
// with the progress on the status bar and a log row per table. A value, a row or a table the new database
// refuses is counted and logged; the rest goes on.
#include <vector>

#include "engine/writer/writer_run.h"
#include "platform/messages.h"

namespace {

constexpr int kProgressStep = 100;

int HexDigit(char16_t ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
  if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
  return -1;
}

// The bytes of a Binary value's "0x..." text; false when the text is not that.
bool HexBytes(const CString& text, std::vector<BYTE>* out) {
  const int n = text.GetLength();
  if (n < 2 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X') || (n - 2) % 2 != 0) return false;
  out->clear();
  out->reserve(static_cast<size_t>((n - 2) / 2));
  for (int i = 2; i < n; i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<BYTE>(hi << 4 | lo));
  }
  return true;
}

}  // namespace

bool WriterRun::CopyTableRows(const TableEntry& entry, const CreatedTable& created) {
  MdbParent& e = Engine;
  const bool jet3 = e.IsJet3();
  WrittenTable& report = Report.Tables.back();
  const CString& name = created.Name;

  if (jet3 && StopRequested()) return false;
  try {
    Recordset.Open(AFX_DAO_USE_DEFAULT_TYPE, CString(u"SELECT * FROM [") + name + u"]", 0);
  } catch (const CException& ex) {
    ++Report.TablesDropped;
    Log(CString(u" Rows of table \" ") + name + u" \" could not be written: " + ExceptionText(ex) + u" ");
    return true;
  }
  const ULONGLONG total = e.CountRows(entry.TdefPage);
  SendMessage(e.NotifyWnd, WM_PROGRESS_SETRANGE, 0, static_cast<LPARAM>(static_cast<int32_t>(total + 1)));
  SendMessage(e.NotifyWnd, WM_PROGRESS_SETPOS, 0, 0);
  if (!jet3 && StopRequested()) return false;
  Log(CString(u"Inserting Data into  Table \" ") + name + u" \" ");

  const bool withDeleted = e.Frame && e.Frame->ShowDeletedRecords != 0;
  const int columns = std::min(e.ColumnCount(), static_cast<int>(created.Columns.size()));
  std::vector<BYTE> types(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) types[static_cast<size_t>(c)] = static_cast<BYTE>(e.ColumnType(c));
  CString firstFieldError;
  CString firstRowError;
  ULONGLONG rows = 0;
  CString text;
  std::vector<BYTE> bytes;
  for (LONGLONG ordinal = 1;; ++ordinal) {
    if (!e.NextDataPage(entry.TdefPage, ordinal)) {
      SendMessage(e.NotifyWnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(static_cast<int32_t>(total + 1)), 0);
      break;
    }
    const int slots = e.RowsOnPage;
    for (int slot = 0; slot < slots; ++slot) {
      if (StopRequested()) break;
      if (rows % kProgressStep == 0)
        SendMessage(e.NotifyWnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(static_cast<int32_t>(rows + 1)), 0);
      ++rows;
      CellValue* cells = nullptr;
      try {
        cells = e.CrackRowAt(slot);
        if (!cells) continue;
        if (!withDeleted && cells[0].IsDeleted) {
          e.FreeRow(cells);
          continue;
        }
        Recordset.AddNew();
        int skipped = 0;
        for (int c = 0; c < columns; ++c) {
          if (StopRequested()) break;
          const int type = types[static_cast<size_t>(c)];
          e.FormatValue(text, c, cells, e.CurrentPage, 1);
          if (type == 1 ? text == u"0" : (text == u" " || text.IsEmpty())) {
            ++skipped;
            continue;
          }
          const CString& field = created.Columns[static_cast<size_t>(c)];
          CellValue& cell = cells[c];
          try {
            if (type == 11) {
              // The object's bytes are Data[PageOffset] to Data[Length - 1]; none at all leaves the field Null.
              if (cell.Data && cell.Length > 0 && cell.Length > cell.PageOffset && cell.PageOffset >= 0)
                Recordset.SetFieldValue(field, COleVariant(cell.Data + cell.PageOffset,
                                                           static_cast<size_t>(cell.Length - cell.PageOffset)));
            } else if (type == 9 && HexBytes(text, &bytes)) {
              Recordset.SetFieldValue(field, COleVariant(bytes.data(), bytes.size()));
            } else {
              Recordset.SetFieldValue(field, COleVariant(text));
            }
          } catch (const CException& ex) {
            ++report.FieldsDropped;
            if (firstFieldError.IsEmpty()) firstFieldError = CString(u"column \" ") + field + u" \": " + ExceptionText(ex);
          }
          if (cell.Data) {
            e.FreeBuffer(cell.Data);
            cell.Data = nullptr;
          }
        }
        // A row with no value at all is not added (the next AddNew drops it).
        if (skipped != columns) {
          Recordset.Update();
          ++report.Rows;
        }
      } catch (const CException& ex) {
        ++report.RowsDropped;
        if (firstRowError.IsEmpty()) firstRowError = ExceptionText(ex);
      }
      e.FreeRow(cells);
    }
  }
  try {
    Recordset.Close();
  } catch (const CException& ex) {
    if (firstRowError.IsEmpty()) firstRowError = ExceptionText(ex);
  }
  if (jet3)
    SendMessage(e.NotifyWnd, WM_PROGRESS_SETRANGE, 0, static_cast<LPARAM>(static_cast<int32_t>(total + 1)));
  else
    SendMessage(e.NotifyWnd, WM_PROGRESS_SETPOS, static_cast<WPARAM>(static_cast<int32_t>(total + 1)), 0);

  CString line;
  line.Format(" %llu rows written into", static_cast<unsigned long long>(report.Rows));
  Log(line + u" \" " + name + u" \" ");
  if (report.RowsDropped) {
    line.Format(" %llu rows of table", static_cast<unsigned long long>(report.RowsDropped));
    Log(line + u" \" " + name + u" \" could not be written: " + firstRowError + u" ");
  }
  if (report.FieldsDropped) {
    line.Format(" %llu values of table", static_cast<unsigned long long>(report.FieldsDropped));
    Log(line + u" \" " + name + u" \" could not be written (first: " + firstFieldError + u") ");
  }
  return true;
}
