// Start-up of the application.
#include "app/wx/korvane_app.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/tooltip.h>

#include "app/app_texts.h"
#include "app/wx/main_frame.h"
#include "app/wx/ui_dispatcher_wx.h"
#include "app/wx/wx_prompter.h"
#include "app/wx/wx_text.h"
#include "platform/cfile.h"
#include "platform/prompter.h"

namespace {
CWxPrompter g_prompter;
}

CKorvaneToolsZOVERUVudUduzApp::CKorvaneToolsZOVERUVudUduzApp() { SetAppState(this); }

void CKorvaneToolsZOVERUVudUduzApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  parser.AddParam("file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool CKorvaneToolsZOVERUVudUduzApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  if (!wxApp::OnCmdLineParsed(parser)) return false;
  if (parser.GetParamCount() > 0) m_fileToOpen = parser.GetParam(0);
  return true;
}

bool CKorvaneToolsZOVERUVudUduzApp::OnInit() {
  SetAppName(ToWx(kAppTitle));
  SetAppDisplayName(ToWx(kAppTitle));
  SetPrompter(&g_prompter);
  // The framework's part: standard command-line handling (--help and the rest).
  if (!wxApp::OnInit()) {
    StartRefused = true;
    return false;
  }
  wxInitAllImageHandlers();

  // The settings key is fixed by AppSettingsStore; then the single-instance test.
  if (theInstanceMutex.IsAnotherInstanceRunning()) {
    Prompter().MessageBox(kTextAnotherInstance, kAppTitle, MB_OK | MB_ICONINFORMATION);
    StartRefused = true;
    return false;
  }
  wxToolTip::Enable(true);

  // A document named on the command line: the empty document reads nothing from it, but it must open.
  if (!m_fileToOpen.empty()) {
    CFile probe;
    if (!probe.Open(FromWx(m_fileToOpen), CFile::modeRead | CFile::shareDenyNone)) {
      Prompter().MessageBox(FromWx(m_fileToOpen + "\nCannot open the document."), kAppTitle, MB_OK | MB_ICONINFORMATION);
      StartRefused = true;
      return false;
    }
  }

  InstallAppUiDispatcher();
  MainFrame = new CMainFrame();
  if (!MainFrame->Create()) {
    MainFrame->Destroy();
    MainFrame = nullptr;
    StartRefused = true;
    return false;
  }
  SetTopWindow(MainFrame);
  MainFrame->wxFrame::Show(true);
  MainFrame->Maximize(true);
  return true;
}

int CKorvaneToolsZOVERUVudUduzApp::OnExit() {
  UninstallAppUiDispatcher();
  SetPrompter(nullptr);
  return wxApp::OnExit();
}
