// The settings dialog's tooltips, key filter and OK checks.
#include "app/settings_dialog_logic.h"

#include <unistd.h>

#include "app/app_state.h"
#include "app/recovery_frame.h"
#include "app/recovery_texts.h"
#include "engine/mdb_parent.h"

CString HelpButtonTooltip(UINT id) {
  switch (id) {
    case IDC_RECOVERY_MODE_HELP: return kTipRecoveryMode;
    case IDC_FILE_VERSION_HELP: return kTipFileVersion;
    case IDC_SYSTEM_TABLES_HELP: return kTipSystemTables;
    case IDC_DELETED_RECORDS_HELP: return kTipDeletedRecords;
    default: return CString();
  }
}

UINT FilterDialogKey(UINT message, UINT key) {
  constexpr UINT kKeyDown = 0x0100;
  if (message == kKeyDown && (key == 13 || key == 27)) return 0;
  return key;
}

bool CRecoveryFrame::OnSettingsOk(const FileSettingsChoice& choice) {
  CKorvaneAppState& app = GetApp();
  // 1, 2. The path as typed or browsed; it must exist.
  const CString path = choice.Path;
  if (path.IsEmpty() || ::access(path.ToUtf8().c_str(), F_OK) == -1) {
    Inform(kTextInvalidFilePath);
    return false;
  }
  // 3, 4.
  app.DatabasePath = path;
  app.RecoveryMode = choice.ModeIndex == 1 ? 2 : 1;
  const int versionChoice = choice.VersionIndex;

  // 5. A worker told to stop may still read through the engine: it ends before the engine's file closes.
  if (Worker.IsAlive()) Worker.Join();
  if (Engine && Engine->DbFile.IsOpen()) Engine->DbFile.Close();
  if (ProbeFile.IsOpen()) ProbeFile.Close();
  if (!ProbeFile.Open(path, CFile::modeRead | CFile::shareExclusive)) {
    if (ProbeFile.IsOpen()) ProbeFile.Close();
    Inform(kTextFileInUse);
    return false;
  }
  // 6 to 8. The previous engine, its rows and its page list go.
  if (Engine) {
    ClearRowsList();
    ReleaseDefinitionPages();
  }
  DestroyEngine();
  TableIdMap.clear();
  // 9, 10.
  if (!OpenDatabase(path, versionChoice)) return false;
  ProbeFile.Close();
  app.ShowDeletedRecords = choice.ShowDeletedRecords ? 1 : 0;
  app.ShowSystemTables = choice.ShowSystemTables ? 1 : 0;
  return true;
}
