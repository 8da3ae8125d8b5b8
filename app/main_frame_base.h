// CMainFrameBase: the main frame's behaviour without widgets: the report messages, the commands Save log,
// Help, About and Caption Bar, the release of the engine, and the close handler. The window class derives
// from it and supplies the widget operations.
#pragma once

#include <cstdint>

#include "platform/cstring.h"
#include "platform/frame_core.h"
#include "platform/messages.h"
#include "platform/worker_thread.h"

class MdbParent;
class UiCallQueue;

class CMainFrameBase : public CMainFrameCore, public CMessageTarget {
 public:
  // Registers the frame as a message target and clears the application's Running flag.
  CMainFrameBase();
  // Waits for a worker still running, then unregisters.
  ~CMainFrameBase() override;
  CMainFrameBase(const CMainFrameBase&) = delete;
  CMainFrameBase& operator=(const CMainFrameBase&) = delete;

  // The handle under which workers and the engine send to the frame.
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The frame's message map for messages (commands come through the On... members).
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnProgressSetPos(WPARAM wParam, LPARAM lParam);
  LRESULT OnProgressSetRange(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowCaptionText(WPARAM wParam, LPARAM lParam);
  LRESULT OnAddLogLine(WPARAM wParam, LPARAM lParam);

  // Commands. Open, Stop and Save come with the recovery workflow and the writer.
  virtual void OnOpenDatabase() {}
  virtual void OnStopProcess() {}
  virtual void OnSaveRecovered() {}
  void OnSaveLog();
  void OnOpenHelp();
  void OnShowAbout();
  void OnViewCaptionBar();
  // WM_CLOSE: refuses while Running, asks, then releases everything and ends the process.
  void OnClose();
  // Deletes the engine (exceptions ignored) and clears Engine.
  void DestroyEngine();

  // Makes worker sends of WM_PROGRESS_SETPOS cheap: pending positions are coalesced, the bar still ends
  // where the last one puts it, and positions of 0 or below (which change nothing) are dropped.
  static void RegisterCoalescedReports(UiCallQueue& queue);

  CString CaptionText;                // shown by WM_SHOW_CAPTION_TEXT
  CString LogLine;                    // appended by WM_ADD_LOG_LINE
  MdbParent* Engine = nullptr;        // the open engine, owned by the frame
  int32_t* DefinitionPages = nullptr; // the page scan's table-definition pages (engine heap block)
  // The one worker (scan, row load, save). Whoever frees what a worker uses waits for it through Worker.Join.
  WorkerThread Worker;

 protected:
  // Widget operations the window supplies; all run on the UI thread.
  virtual void ProgressSetPos(int pos) = 0;
  virtual void ProgressSetRange(int lower, int upper) = 0;
  virtual void CaptionBarSetText(const CString& text) = 0;
  virtual void CaptionBarShow() = 0;
  virtual void LogListAppend(const CString& text) = 0;
  virtual int LogListCount() const = 0;
  virtual CString LogListText(int row) const = 0;
  virtual int ObjectTreeCount() const = 0;
  virtual void ShowAboutBox() = 0;
  // Releases the tree's item data (the workflow's listing fills it).
  virtual void ClearObjectTree() {}
  // Ends the process at once, without destructors or exit handlers.
  virtual void EndProcess(int exitCode);

  // An information box with the application title as caption.
  int Inform(const CString& text);

 private:
  HWND m_hWnd = nullptr;
};
