// CKorvaneAppState: what the application object holds for the whole run (recovery settings, the current
// look and the Running flag), without any window, so the workflow and the tests reach it alike.
#pragma once

#include <atomic>

#include "platform/cstring.h"
#include "platform/settings_store.h"

class CKorvaneAppState {
 public:
  CKorvaneAppState() = default;
  virtual ~CKorvaneAppState() = default;

  // Running is 1 while a scan, a row load, a save or a log save runs. Atomic: workers clear it, the UI
  // thread reads it.
  void SetRunning(int value) { Running.store(value); }
  int IsRunning() const { return Running.load(); }

  int AppLook = 0;          // current look command id (210 to 218), set when the main frame is built
  int HiColorIcons = 1;     // the log pane's small icon: 1 the high-colour one
  std::atomic<int> Running{0};
  int RecoveryMode = 0;     // 1 standard, 2 advanced
  int FileVersion = 0;      // 3 Jet 3, 4 Jet 4 / ACE
  int ShowDeletedRecords = 0;
  int ShowSystemTables = 0;
  CString DatabasePath;
};

// The application's state: the one registered by SetAppState, or a built-in instance when none is.
CKorvaneAppState& GetApp();
void SetAppState(CKorvaneAppState* state);

// The settings store of the program: key "QuorinMDBVaraziv17.0", the application title as sub-key.
CSettingsStore AppSettingsStore();
// "ApplicationLook" in "BCGWorkspace", 215 when missing.
int ReadAppLook(const CSettingsStore& store);
bool WriteAppLook(const CSettingsStore& store, int look);
