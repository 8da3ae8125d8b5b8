// CMainFrameBase: report messages, commands and close of the main frame.
#include "app/main_frame_base.h"

#include <cstdlib>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/log_file.h"
#include "engine/mdb_parent.h"
#include "platform/cfile.h"
#include "platform/prompter.h"
#include "platform/ui_queue.h"

CMainFrameBase::CMainFrameBase() {
  GetApp().SetRunning(0);
  m_hWnd = RegisterMessageTarget(this);
}

CMainFrameBase::~CMainFrameBase() {
  StopRequested.store(1);
  Worker.Join();
  UnregisterMessageTarget(m_hWnd);
}

LRESULT CMainFrameBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PROGRESS_SETPOS: return OnProgressSetPos(wParam, lParam);
    case WM_PROGRESS_SETRANGE: return OnProgressSetRange(wParam, lParam);
    case WM_SHOW_CAPTION_TEXT: return OnShowCaptionText(wParam, lParam);
    case WM_ADD_LOG_LINE: return OnAddLogLine(wParam, lParam);
    default: return 0;  // default processing: nothing to show
  }
}

LRESULT CMainFrameBase::OnProgressSetPos(WPARAM wParam, LPARAM) {
  int pos = static_cast<int>(wParam);
  if (pos > 0) ProgressSetPos(pos);
  return 1;
}

LRESULT CMainFrameBase::OnProgressSetRange(WPARAM wParam, LPARAM lParam) {
  ProgressSetPos(0);
  ProgressSetRange(static_cast<int>(wParam), static_cast<int>(lParam));
  return 1;
}

LRESULT CMainFrameBase::OnShowCaptionText(WPARAM, LPARAM) {
  CString text = CaptionText;
  CaptionBarSetText(text);
  return 1;
}

LRESULT CMainFrameBase::OnAddLogLine(WPARAM, LPARAM) {
  LogListAppend(LogLine);
  return 1;
}

void CMainFrameBase::RegisterCoalescedReports(UiCallQueue& queue) {
  queue.SetCoalesced(WM_PROGRESS_SETPOS, 1, [](WPARAM wParam, LPARAM) { return static_cast<int>(wParam) <= 0; });
}

int CMainFrameBase::Inform(const CString& text) {
  return Prompter().MessageBox(text, kAppTitle, MB_OK | MB_ICONINFORMATION);
}

void CMainFrameBase::OnSaveLog() {
  CKorvaneAppState& app = GetApp();
  if (app.IsRunning() == 1) {
    Inform(kTextStopToContinue);
    return;
  }
  if (ObjectTreeCount() == 0) {
    Inform(kTextSelectFile);
    return;
  }
  app.SetRunning(1);
  CString path;
  SaveFileRequest request;
  request.FilterText = u"Text Files (*.TXT)";
  request.FilterPattern = u"*.txt";
  request.DefaultExt = u"txt";
  Prompter().ChooseSaveFile(request, &path);

  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary, &error)) {
    app.SetRunning(0);
    Inform(kTextInvalidLogPath);
    return;
  }
  int count = LogListCount();
  try {
    WriteLogRows(file, count, [this](int row) { return LogListText(row); });
    file.Close();
  } catch (const CFileException& e) {
    // A failed write must not leave the program busy for good, nor pass for a saved log.
    file.Abort();
    app.SetRunning(0);
    Inform(CString(kTextLogWriteFailed) + e.GetErrorMessage());
    return;
  }
  if (count > 0) {
    LogLine = kTextLogSaved;
    SendMessage(m_hWnd, WM_ADD_LOG_LINE, 0, 0);
    app.SetRunning(0);
    Inform(kTextLogSaved);
  } else {
    app.SetRunning(0);
  }
}

void CMainFrameBase::OnOpenHelp() { Prompter().OpenAddress(kHelpAddress); }

void CMainFrameBase::OnShowAbout() { ShowAboutBox(); }

void CMainFrameBase::OnViewCaptionBar() { CaptionBarShow(); }

void CMainFrameBase::DestroyEngine() {
  if (Engine) {
    try {
      delete Engine;
    } catch (...) {
    }
    Engine = nullptr;
  }
}

void CMainFrameBase::OnClose() {
  if (GetApp().IsRunning() == 1) {
    Inform(kTextStopToClose);
    return;
  }
  if (Prompter().MessageBox(kTextCloseQuestion, kAppTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  StopRequested.store(1);
  // Stop clears Running without waiting: a worker told to stop may still be using the engine, the page list
  // and the tree's item data. Let it finish before anything of it is freed.
  Worker.Join();
  ClearObjectTree();
  if (DefinitionPages) {
    try {
      if (Engine) {
        Engine->FreeBuffer(DefinitionPages);
      } else {
        std::free(DefinitionPages);
      }
      DefinitionPages = nullptr;
    } catch (...) {
    }
  }
  DestroyEngine();
  LogLine = kTextClosed;
  SendMessage(m_hWnd, WM_ADD_LOG_LINE, 0, 0);
  EndProcess(kCloseExitCode);
}

void CMainFrameBase::EndProcess(int exitCode) { std::_Exit(exitCode); }
