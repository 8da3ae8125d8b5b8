// The document, the view and the record pane: the row list and the query text, one of them visible.
#pragma once

#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "platform/cstring.h"

class CMainFrame;

// The document of the single-document frame; it holds no data.
class CKorvaneToolsZOVERUVudUduzDoc {
 public:
  bool OnNewDocument() { return true; }
  void Serialize() {}
};

// The row list. Rows and columns live here and the control shows them on demand (a virtual list), so a
// table of many rows fills quickly; the row view replaces columns and rows as a whole or appends rows.
class CRecordListCtrl : public wxListCtrl {
 public:
  CRecordListCtrl(wxWindow* parent, wxWindowID id);
  void SetColumns(const std::vector<CString>& names, int width);
  void AppendRow(std::vector<CString> cells);
  void ClearRows();
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  std::vector<std::vector<CString>> m_rows;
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
