// CRecoveryFrame: the recovery run of the main frame without widgets: Open and Stop, the header probe, the scan
// thread, the table, query and relationship listings into the object tree, the row view and the query SQL. The
// window class derives from it and supplies the widgets; a headless frame (headless_recovery.h) runs it on the
// tree control's display-free core. Workers reach the widgets only through the UI thread (CallOnUiThread, the
// frame's report messages and the tree core, which runs every call there).
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/main_frame_base.h"
#include "app/query_sql.h"
#include "app/recovery_types.h"
#include "app/row_list_model.h"
#include "engine/jet_records.h"
#include "platform/cfile.h"
#include "treectrl/tree_types.h"

class CXHtmlTreeCore;
struct CellValue;

// What the settings dialog hands over when OK is pressed.
struct FileSettingsChoice {
  CString Path;
  int ModeIndex = 0;     // 0 "Standard Mode", 1 "Advanced Mode"
  int VersionIndex = 0;  // 0 "Auto Detect", 1 "Access 97", 2 "Access(2000-2010)"
  bool ShowSystemTables = false;
  bool ShowDeletedRecords = true;
};

class CRecoveryFrame : public CMainFrameBase {
 public:
  CRecoveryFrame();
  ~CRecoveryFrame() override;

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- Open, Stop, settings OK (UI thread) -------------------------------------------------------------------
  void OnOpenDatabase() override;
  void OnStopProcess() override;
  // The Stop command is enabled exactly while a run goes on.
  bool OnUpdateStopProcess() const;
  // The settings dialog's OK: checks, releases the previous engine, probes the file. True: the dialog closes.
  bool OnSettingsOk(const FileSettingsChoice& choice);
  // Reads the header through ProbeFile and creates the engine; FALSE (the user told) when detection refuses.
  BOOL OpenDatabase(const CString& path, int versionChoice);

  // ---- scan thread ---------------------------------------------------------------------------------------------
  // Thread entries; the parameter is the frame. The scan answers 0 when the source cannot be opened, else 1.
  static UINT ScanThreadProc(void* frame);
  static UINT LoadRowsThreadProc(void* frame);
  void ClearObjectTree() override;

  // ---- table listing --------------------------------------------------------------------------------------------
  BOOL ScanDefinitionPages();
  BOOL ListTables();
  BOOL ListTablesAdvanced();
  CString* GetCellText(CString* out, int column, CellValue* row, int page);
  bool LoadTableDef(int tdefPage);

  // ---- queries and relationships -------------------------------------------------------------------------------
  void ListQueries();
  void ReadQueryDefinitions();
  void ListRelationships();
  // Rebuilds the query's SQL, shows it in the query text and returns it.
  CString BuildQuerySql(std::vector<QueryRow> rows, int objectId);

  // ---- row view --------------------------------------------------------------------------------------------------
  LRESULT OnTreeItemClicked(WPARAM hitFlags, LPARAM item);
  void SetupRowColumns();
  void FillRows();
  // Empties the row list: every row, then every column it has.
  void ClearRowsList();
  int InsertRow(int row, const CString& text);
  void SetRowCell(int row, int column, const CString& text);
  // Rows and columns of the row list (UI-thread copies, safe from any thread).
  int RowListCount();
  CString RowListText(int row, int column);

  // ---- state -----------------------------------------------------------------------------------------------------
  std::vector<TableEntry> TableList;
  std::vector<CString> TableNames;
  // Ids of the catalog rows taken in, parallel to TableNames; grows with the list (no fixed bound).
  std::vector<int32_t> CatalogIds;
  int CatalogCount = -1;
  std::map<int, int> TableIdMap;
  int MSysQueriesId = 0;
  int MSysRelationshipsId = 0;
  int CurrentTable = 0;
  HTREEITEM TablesRoot = nullptr;
  HTREEITEM QueriesRoot = nullptr;
  HTREEITEM RelationshipsRoot = nullptr;
  std::vector<TreeItemData*> RelationshipItems;
  std::vector<QueryRow> QueryRows;
  std::map<int, std::vector<QueryRow>> QueryRowsById;
  std::map<int, std::vector<QueryRow>>::iterator QueryIter;
  CQuerySqlBuilder QuerySql;  // holds QueryRowsByAttribute
  std::vector<QueryDefText> QueryTexts;
  HTREEITEM SelectedItem = nullptr;
  struct RowsTableInfo {
    int TableId = 0;
    CString Name;
  } RowsTable;
  CFile ProbeFile;
  // The row list's content (UI thread only).
  CRowListModel RowList;
  // Rows a batch of the row loader holds at most before it goes to the list.
  size_t RowBatchRows = 8192;

 protected:
  // Widget operations the window supplies; all run on the UI thread.
  virtual CXHtmlTreeCore* ObjectTreeCore() = 0;
  // Runs the settings dialog modally (its OK calls OnSettingsOk); IDOK or IDCANCEL.
  virtual int RunSettingsDialog() = 0;
  virtual void ShowProgressCtrl(bool show) = 0;
  // rows: the row list shows and the query text hides; otherwise the other way round.
  virtual void ShowRecordPane(bool rows) = 0;
  virtual void SetQueryText(const CString& text) = 0;
  virtual void LogListClear() = 0;
  virtual void RedrawObjectTree() {}

  // Report helpers usable from any thread.
  void SendLog(const CString& text);
  void SendCaption(const CString& text);
  void AddLogRow(const CString& text);
  void SetProgressRange(int total);
  void SetProgressPos(int pos);
  int InformAnyThread(const CString& text);
  void ShowProgressAnyThread(bool show);

 private:
  UINT RunScan();
  UINT RunRowLoad();
  // Starts a worker once the previous one (told to stop, or finishing) has ended.
  bool StartWorker(UINT (*proc)(void*));
  // Takes in one cracked catalog row (releases it). fromCandidate: the catalog-shaped table's rows.
  void TakeInCatalogRow(CellValue* cells, int nameColumn, int idColumn, int typeColumn, int flagsColumn,
                        bool fromCandidate);
  // Frees the page scan's definition pages (the engine's list too when it is the same block).
  void ReleaseDefinitionPages();
  void InsertTableNodes();
  // Appends the definitions with live rows that no catalog row names as "Table %d"; returns how many.
  int ListUnnamedDefinitions();
  // True when the table of this definition page has a row not marked deleted.
  bool HasLiveRows(int tdefPage);
  // The duplicate test of the entry just appended to the table list: the same name and id listed already drops
  // it (false); a name another id holds gets "_Copy" until it is free.
  bool KeepLastUnlessDuplicate();
  // Definition pages the catalog on page 2 names as system objects.
  std::unordered_set<int> CatalogSystemPages();
  HTREEITEM InsertNode(const CString& text, HTREEITEM parent);
  void AttachData(HTREEITEM node, TreeItemData* data);
  int HeaderColumnCount() const;
  bool ShowDeleted() const;
  // Row `row` of the current page for the query and relationship listings, counted in CatalogCount with its
  // progress step; null for a row that cannot be cracked (not counted) or that is marked deleted while deleted
  // records are hidden.
  CellValue* CrackListedRow(int row);

  // Every item-data record the listings made (owned here; the tree holds their addresses).
  std::unordered_set<TreeItemData*> m_itemData;
  // The taken-in names, for the duplicate test (name -> position in TableNames).
  std::unordered_map<CString, size_t> m_nameIndex;
  // Definition pages the catalog on page 2 names as hidden system objects.
  std::unordered_set<int> m_systemIds;
  // Every id a catalog row of this listing names, live or deleted, listed or not.
  std::unordered_set<int> m_namedIds;
  // Data columns the row list shows for the loaded table (the deleted mark goes after them).
  int m_shownColumns = 0;
};
