// The Save command: the choice of tables and queries from the object tree, the save worker around the
// recovered-database writer, and what the writer reads and does through the frame.
#include <filesystem>
#include <map>
#include <stdexcept>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/recovery_frame.h"
#include "app/save_texts.h"
#include "engine/mdb_parent.h"
#include "platform/exceptions.h"
#include "platform/prompter.h"
#include "platform/ui_call.h"
#include "treectrl/xhtml_tree_core.h"

// ---- the choice from the tree ------------------------------------------------------------------------------------

// A table is written unless the user unchecked it. Its box alone cannot tell: with smart check a table's box
// shows unchecked also when only its "INDEXES" branch was unchecked (that branch holds all its descendants), and
// the tree keeps nothing else. So the frame notes the user's last setting of each table's own box (directly or
// through "Tables"), and a table is left out only when that was an uncheck and its box still shows unchecked. A
// box that shows checked or mixed is always written (also after the user checked something below an unchecked
// table), and the boxes below a table never leave it out.
void CRecoveryFrame::OnTableCheck(HTREEITEM item, BOOL check) {
  CXHtmlTreeCore* tree = ObjectTreeCore();
  if (!tree || !item || !TablesRoot) return;
  auto note = [&](HTREEITEM table) {
    if (check) {
      m_uncheckedTables.erase(table);
    } else {
      m_uncheckedTables.insert(table);
    }
  };
  if (item == TablesRoot) {
    for (HTREEITEM c = tree->GetChildItem(TablesRoot); c; c = tree->GetNextSiblingItem(c)) note(c);
  } else if (tree->GetParentItem(item) == TablesRoot) {
    note(item);
  }
}

static bool ShowsChecked(CXHtmlTreeCore* tree, HTREEITEM node) {
  const int look = tree->GetStateImageIndex(node) & ~kDisabledImageOffset;
  return look == kChecked || look == kMixed;
}

std::vector<TableEntry> CRecoveryFrame::ChosenTables() {
  CXHtmlTreeCore* tree = ObjectTreeCore();
  std::vector<TableEntry> chosen;
  if (!tree || !TablesRoot) return chosen;
  // The chosen nodes' (page, name) pairs; TableList decides the order and keeps a name listed twice twice.
  std::map<std::pair<int32_t, std::u16string>, int> wanted;
  for (HTREEITEM c = tree->GetChildItem(TablesRoot); c; c = tree->GetNextSiblingItem(c)) {
    const auto* data = reinterpret_cast<const TreeItemData*>(tree->GetItemData(c));
    if (!data || data->Kind != kNodeTable) continue;
    if (!ShowsChecked(tree, c) && CallOnUiThread([&] { return m_uncheckedTables.count(c) != 0; })) continue;
    ++wanted[{data->Id, tree->GetItemText(c).str()}];
  }
  for (const TableEntry& entry : TableList) {
    auto it = wanted.find({entry.TdefPage, entry.Name.str()});
    if (it == wanted.end() || it->second == 0) continue;
    --it->second;
    chosen.push_back(entry);
  }
  return chosen;
}

std::vector<QueryDefText> CRecoveryFrame::ChosenQueryTexts(int* skipped, bool checkedOnly) {
  CXHtmlTreeCore* tree = ObjectTreeCore();
  std::vector<QueryDefText> texts;
  if (skipped) *skipped = 0;
  if (!tree) return texts;
  // Every node goes in at the top, so the listing order is the tree's from the bottom.
  std::vector<HTREEITEM> nodes;
  if (QueriesRoot) {
    for (HTREEITEM c = tree->GetChildItem(QueriesRoot); c; c = tree->GetNextSiblingItem(c)) nodes.insert(nodes.begin(), c);
  }
  auto add = [&](int id, const CString& name) {
    auto rows = QueryRowsById.find(id);
    if (rows == QueryRowsById.end() || rows->second.empty()) {
      if (skipped) ++*skipped;
      return;
    }
    // A builder of its own: the query text pane and the clicked query's state stay as they are.
    CQuerySqlBuilder builder;
    CString sql = builder.BuildQuerySql(rows->second, id);
    texts.push_back({name, sql, builder.Connect});
  };
  for (HTREEITEM node : nodes) {
    const auto* data = reinterpret_cast<const TreeItemData*>(tree->GetItemData(node));
    if (!data || data->Kind != kNodeQuery || (checkedOnly && !tree->GetCheck(node))) continue;
    add(data->Id, data->Name);
  }
  // Hidden queries belong to the forms and reports that use them; the user has no box for them.
  for (const auto& [id, name] : HiddenQueries) add(id, name);
  return texts;
}

// ---- the command -------------------------------------------------------------------------------------------------

void CRecoveryFrame::OnSaveRecovered() {
  CKorvaneAppState& app = GetApp();
  if (app.IsRunning() == 1) {
    Inform(kTextStopToContinue);
    return;
  }
  // Nothing scanned: no engine, or its file is not open (a settings OK whose scan could not open the file).
  if (!Engine || !Engine->DbFile.IsOpen() || !TablesRoot || ObjectTreeCount() == 0) {
    Inform(kTextSelectFile);
    return;
  }
  // A worker told to stop, or finishing its last message, ends before the save starts.
  if (Worker.IsAlive()) Worker.Join();
  app.SetRunning(1);
  SaveFileRequest request;
  request.FilterText = kSaveFilterText;
  request.FilterPattern = kSaveFilterPattern;
  request.DefaultExt = kSaveExtension;
  request.SuggestedPath = SuggestedSavePath(m_scannedPath);
  // An existing file is never replaced: the writer then writes under its repaired name and says so.
  request.AskBeforeReplacing = false;
  CString path;
  if (!Prompter().ChooseSaveFile(request, &path) || path.IsEmpty()) {
    app.SetRunning(0);
    Inform(kTextSaveInvalidPath);
    return;
  }
  int skipped = 0;
  std::vector<QueryDefText> queries = ChosenQueryTexts(&skipped);
  if (!StartSave(path, ChosenTables(), std::move(queries), skipped)) app.SetRunning(0);
}

bool CRecoveryFrame::StartSave(const CString& path, std::vector<TableEntry> tables, std::vector<QueryDefText> queries,
                               int queriesSkipped) {
  CKorvaneAppState& app = GetApp();
  MdbParent* e = Engine;
  if (!e) return false;
  if (Worker.IsAlive()) Worker.Join();
  m_savePath = path;
  m_saveTables = std::move(tables);
  m_saveQueriesSkipped = queriesSkipped;
  m_tableProgressRange = 0;
  QueryTexts = std::move(queries);
  LastSave = SaveOutcome();
  LastSaveText.Empty();
  StopRequested.store(0);
  e->Frame = this;
  e->NotifyWnd = GetSafeHwnd();
  app.SetRunning(1);
  ShowProgressCtrl(true);
  ProgressSetPos(0);
  LogLine = kTextSavingInto + path;
  SendMessage(GetSafeHwnd(), WM_ADD_LOG_LINE, 0, 0);
  if (!StartWorker(&CRecoveryFrame::SaveThreadProc)) {
    app.SetRunning(0);
    ShowProgressCtrl(false);
    return false;
  }
  return true;
}

UINT CRecoveryFrame::SaveThreadProc(void* frame) { return static_cast<CRecoveryFrame*>(frame)->RunSave(); }

UINT CRecoveryFrame::RunSave() {
  MdbParent* e = Engine;
  SaveOutcome outcome;
  outcome.RequestedPath = m_savePath;
  outcome.QueriesSkipped = m_saveQueriesSkipped;
  e->LastWrite = WriteReport();
  try {
    outcome.Created = e->WriteRecoveredDatabase(m_savePath, m_saveTables, static_cast<int>(m_saveTables.size()));
  } catch (const CException& ex) {  // CDaoException, CFileException, CMemoryException
    outcome.Threw = true;
    outcome.Error = ex.GetErrorMessage();
  } catch (const std::exception& ex) {
    outcome.Threw = true;
    outcome.Error = CString(ex.what());
  } catch (...) {
    outcome.Threw = true;
    outcome.Error = u"unknown error";
  }
  // A writer that failed part-way leaves the tree disabled.
  WriterEnableTree(true);
  outcome.Report = e->LastWrite;
  std::error_code ec;
  outcome.FileExists = std::filesystem::is_regular_file(outcome.WrittenPath().ToUtf8(), ec);
  const CString text = SaveEndText(outcome);
  CallOnUiThread([&] {
    LastSave = outcome;
    LastSaveText = text;
  });
  SendCaption(m_scannedPath);
  GetApp().SetRunning(0);
  ShowProgressAnyThread(false);
  if (outcome.Created && !outcome.Threw && !outcome.Report.Stopped && outcome.FileExists) {
    CString saved;
    saved.Format(kTextSavedAs, outcome.WrittenPath().ToUtf8().c_str());
    SendLog(saved);
  }
  SendLog(text);
  InformAnyThread(text);
  return outcome.Created && !outcome.Threw ? 1 : 0;
}

LRESULT CRecoveryFrame::OnTableProgress(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TABLEPROGRESS_SETRANGE) {
    m_tableProgressRange = static_cast<int>(lParam);
    return 0;
  }
  const int total = m_tableProgressRange > 0 ? m_tableProgressRange : static_cast<int>(m_saveTables.size());
  const int pos = static_cast<int>(wParam);
  if (pos < 0 || pos >= total) return 0;
  CString text;
  text.Format(kTextSavingTableOf, pos + 1, total);
  CaptionBarSetText(text);
  return 0;
}

// ---- what the writer reads and does through the frame ------------------------------------------------------------

std::vector<RelationshipRecord> CRecoveryFrame::WriterRelationships() {
  std::vector<RelationshipRecord> out;
  for (const TreeItemData* d : RelationshipItems) out.push_back({d->Id, d->Attributes});
  return out;
}

CString CRecoveryFrame::WriterItemText(int32_t item) {
  CXHtmlTreeCore* tree = ObjectTreeCore();
  if (!tree || item == 0) return CString();
  return tree->GetItemText(HandleFromInt(item));
}

void CRecoveryFrame::WriterEnableTree(bool enable) {
  if (CXHtmlTreeCore* tree = ObjectTreeCore()) tree->EnableWindow(enable ? TRUE : FALSE);
}

void CRecoveryFrame::WriterMessageBox(const CString& text) {
  CallOnUiThread([&] { Prompter().MessageBox(text, kAppTitle, MB_OK); });
}
