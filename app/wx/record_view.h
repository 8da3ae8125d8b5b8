// The document, the view and the record pane: the row list and the query text, one of them visible.
#pragma once

#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "app/row_list_model.h"
#include "platform/cstring.h"

class CMainFrame;

// The document of the single-document frame; it holds no data.
class CKorvaneToolsZOVERUVudUduzDoc {
 public:
  bool OnNewDocument() { return true; }
  void Serialize() {}
};

// The row list: a virtual list over the row view's model (CRowListModel), which holds the rows and columns as
// compact text; the control asks for the cells it shows, so a table of a million rows fills without delay.
class CRecordListCtrl : public wxListCtrl {
 public:
  CRecordListCtrl(wxWindow* parent, wxWindowID id);
  ~CRecordListCtrl() override;
  // Shows model (not owned; null shows nothing) and follows its changes.
  void SetModel(CRowListModel* model);
  int GetRowCount() const;
  // Takes the model's columns and row count (the model calls it after every change).
  void SyncColumns();
  void SyncRows();

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  CRowListModel* m_model = nullptr;
};

class CKorvaneStatic : public wxPanel {
 public:
  explicit CKorvaneStatic(wxWindow* parent);
  CRecordListCtrl* RecordList = nullptr;
  wxTextCtrl* QueryText = nullptr;
  wxFont NormalFont;
  wxFont BoldFont;
};

class CKorvaneToolsZOVERUVudUduzView : public wxPanel {
 public:
  CKorvaneToolsZOVERUVudUduzView(CMainFrame* frame, wxWindow* parent);
  CKorvaneStatic* GetRecordPane() const { return m_recordPane; }

 private:
  CKorvaneStatic* m_recordPane = nullptr;
};
