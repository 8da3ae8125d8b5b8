// CKorvaneToolsZOVERUVudUduzApp: the application object: start-up in its fixed order, the single-instance
// test, the settings key, the command line, and the state the whole run shares.
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>

#include "app/app_state.h"
#include "platform/single_instance.h"

class CMainFrame;

class CKorvaneToolsZOVERUVudUduzApp : public wxApp, public CKorvaneAppState {
 public:
  CKorvaneToolsZOVERUVudUduzApp();
  bool OnInit() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  // True when the start ended on purpose (another instance, a file that cannot be opened): a normal exit.
  // Process-wide, as the application object is gone when the entry point returns.
  static inline bool StartRefused = false;
  CMainFrame* MainFrame = nullptr;

 private:
  wxString m_fileToOpen;
};

// The single-instance guard, taken by a static initialiser when the process starts.
extern CSingleInstanceMutex theInstanceMutex;
