// The state one run of the recovered-database writer shares between its steps: the output database and its
// recordset, the frame it reports to, and what it created under which name.
#pragma once

#include <map>
#include <unordered_set>
#include <vector>

#include "engine/mdb_parent.h"
#include "engine/writer/writer_frame.h"
#include "platform/dao.h"

// A table as it was created in the new database.
struct CreatedTable {
  int32_t TdefPage = 0;
  CString ListedName;   // the name the listing gave it
  CString Name;         // its name in the new database
  std::vector<CString> StoredColumns;   // the column names as the damaged file stores them
  std::vector<int> ColumnNumbers;       // the columns' numbers, same order
  std::vector<CString> Columns;         // the columns' names in the new database, same order

  // The new name of a column given by its number, or by its stored name; empty when the table has none.
  CString ColumnByNumber(int number) const;
  CString ColumnByStoredName(const CString& stored) const;
};

class WriterRun {
 public:
  WriterRun(MdbParent& engine, CWriterFrame* frame, WriteReport& report)
      : Engine(engine), Frame(frame), Report(report), Database(), Recordset(&Database) {}

  bool StopRequested() const {
    return Engine.Frame && Engine.Frame->StopRequested.load(std::memory_order_relaxed) != 0;
  }
  void Log(const CString& text) {
    if (Frame) Frame->WriterLogRow(text);
  }
  void Message(const CString& text) {
    if (Frame) Frame->WriterMessageBox(text);
  }
  // The tables this run was asked to write.
  std::vector<TableEntry> ChosenTables;

  // Creates the table of entry i; true when it exists in the new database, with its final name in *created.
  bool CreateRecoveredTable(const TableEntry& entry, int index, CreatedTable* created);
  // Copies the table's rows; false when a stop request ends the table loop.
  bool CopyTableRows(const TableEntry& entry, const CreatedTable& created);
  void CreateRecoveredQueries();
  void CreateRecoveredIndexes();
  void CreateRecoveredRelations();

  MdbParent& Engine;
  CWriterFrame* Frame;
  WriteReport& Report;
  CDaoDatabase Database;
  CDaoRecordset Recordset;
  // Tables created in this run, by definition page (a page listed twice keeps its first table).
  std::map<int32_t, CreatedTable> Created;
};

// The five names of a relationship node's text: "RELATION : n ||TABLES : t->rt ||FIELDS : c->rc \n".
struct RelationText {
  CString Name, Table, ReferencedTable, Column, ReferencedColumn;
};
// False when the text does not give three parts and two "->" splits.
bool ParseRelationText(const CString& text, RelationText* out);
// Text of a caught exception for the log.
CString ExceptionText(const CException& e);
// The DAO error number of a caught exception, 0 when it carries none.
long DaoErrorCode(const CException& e);
// A name as the new database takes it in brackets: without the characters Jet refuses and without NULs.
CString BracketableName(MdbParent& engine, const CString& name);
