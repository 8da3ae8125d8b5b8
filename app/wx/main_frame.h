// CMainFrame: the main window: ribbon, caption bar, status bar with its progress control, the folder and log
// panes and the record view, over the behaviour of CMainFrameBase.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/ribbon/bar.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/recovery_frame.h"
#include "app/wx/object_tree.h"
#include "app/wx/panes.h"
#include "app/wx/record_view.h"

class CRibbonBarCls : public wxRibbonBar {
 public:
  explicit CRibbonBarCls(wxWindow* parent);
};

// The status bar; its progress control sits from x 270 to 250 pixels before the right edge.
class CRibbonStatusBarCls : public wxStatusBar {
 public:
  explicit CRibbonStatusBarCls(wxWindow* parent);
  wxGauge* ProgressCtrl = nullptr;

 private:
  void PlaceProgress();
};

// The bar under the ribbon that shows the current step.
class CCaptionBar : public wxPanel {
 public:
  explicit CCaptionBar(wxWindow* parent);
  void SetText(const wxString& text);
  wxString GetText() const { return m_text->GetLabel(); }

 private:
  wxStaticText* m_text;
};

class wxRibbonButtonBar;

class CMainFrame : public wxFrame, public CRecoveryFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;
  // Builds the window in the order the program starts it; false when a bar or a pane cannot be created.
  bool Create();

  CMainFrame* SetFilePane(CFileView* pane) { FilePane = pane; return this; }
  CMainFrame* SetOutputPane(COutputWnd* pane) { OutputPane = pane; return this; }
  CMainFrame* SetRecordView(CKorvaneToolsZOVERUVudUduzView* view) { RecordView = view; return this; }
  CFileView* GetFilePane() const { return FilePane; }
  COutputWnd* GetOutputPane() const { return OutputPane; }
  CKorvaneToolsZOVERUVudUduzView* GetRecordView() const { return RecordView; }
  CKorvaneListCtrl* GetLogList() const { return OutputPane ? OutputPane->GetLogList() : nullptr; }
  CObjectTree* GetObjectTree() const { return FilePane ? FilePane->GetTree() : nullptr; }
  CKorvaneStatic* GetRecordPane() const { return RecordView ? RecordView->GetRecordPane() : nullptr; }

  // The look commands 210 to 218: every look keeps the one visual style; the id is stored.
  void OnApplicationLook(UINT id);
  bool IsApplicationLookChecked(UINT id) const;

  // The progress control's state as the report messages left it (range bounds as given, position clamped).
  int ProgressLower = 0, ProgressUpper = 100, ProgressPos = 0;

  CRibbonBarCls* RibbonBar = nullptr;
  CRibbonStatusBarCls* StatusBar = nullptr;
  CCaptionBar* CaptionBar = nullptr;
  wxPanel* DockSite = nullptr;  // the area the panes dock in
  wxAuiManager DockManager;
  CFileView* FileView = nullptr;
  COutputWnd* OutputWnd = nullptr;
  CKorvaneToolsZOVERUVudUduzDoc Document;
  CFileView* FilePane = nullptr;
  COutputWnd* OutputPane = nullptr;
  CKorvaneToolsZOVERUVudUduzView* RecordView = nullptr;
  CKorvaneListCtrl* LogList = nullptr;
  CObjectTree* ObjectTree = nullptr;
  CKorvaneStatic* RecordPane = nullptr;
  wxRibbonButtonBar* RibbonButtons = nullptr;

 protected:
  // The recovery run's widgets.
  CXHtmlTreeCore* ObjectTreeCore() override;
  int RunSettingsDialog() override;
  void ShowProgressCtrl(bool show) override;
  void ShowRecordPane(bool rows) override;
  void SetQueryText(const CString& text) override;
  void LogListClear() override;
  void RedrawObjectTree() override;

  void ProgressSetPos(int pos) override;
  void ProgressSetRange(int lower, int upper) override;
  void CaptionBarSetText(const CString& text) override;
  void CaptionBarShow() override;
  void LogListAppend(const CString& text) override;
  int LogListCount() const override;
  CString LogListText(int row) const override;
  int ObjectTreeCount() const override;
  void ShowAboutBox() override;

 private:
  void InitRibbon();
  bool CreateDockingWindows();
  bool SetDockingWindowIcons(bool hiColorIcons);
  bool CreateCaptionBar();
  void UpdateGauge();
  void OnCloseWindow(wxCloseEvent& event);
};
