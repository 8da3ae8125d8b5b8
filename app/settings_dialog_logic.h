// The settings dialog's rules without its window: its controls' ids, the entries and defaults every opening
// shows, the help buttons' tooltips, and the keys it swallows. The OK checks are CRecoveryFrame::OnSettingsOk.
#pragma once

#include "platform/cstring.h"
#include "platform/win_types.h"

inline constexpr UINT IDD_FILE_SETTINGS = 351;
inline constexpr UINT IDB_HELP_BUTTON = 356;
inline constexpr UINT IDC_SHOW_SYSTEM_TABLES = 1000;
inline constexpr UINT IDC_SHOW_DELETED_RECORDS = 1001;
inline constexpr UINT IDC_BROWSE = 1002;
inline constexpr UINT IDC_SYSTEM_TABLES_HELP = 1003;
inline constexpr UINT IDC_RECOVERY_MODE_HELP = 1010;
inline constexpr UINT IDC_RECOVERY_MODE = 1024;
inline constexpr UINT IDC_FILE_PATH = 1025;
inline constexpr UINT IDC_FILE_VERSION = 1026;
inline constexpr UINT IDC_FILE_VERSION_HELP = 1027;
inline constexpr UINT IDC_DELETED_RECORDS_HELP = 1028;

// What every opening of the dialog shows.
struct FileSettingsDefaults {
  int ModeIndex = 0;
  int VersionIndex = 0;
  bool ShowSystemTables = false;
  bool ShowDeletedRecords = true;
  CString Path;
};

// The tooltip of a help button (empty for any other id).
CString HelpButtonTooltip(UINT id);

// The key filter the dialog and the About box share: Enter (13) and Esc (27) key presses become key 0, so
// neither presses OK nor cancels. Returns the key to pass on.
UINT FilterDialogKey(UINT message, UINT key);
