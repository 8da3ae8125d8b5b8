// The docking panes: the folder pane CFileView with the object tree, and the log pane COutputWnd with the
// log list CKorvaneListCtrl.
#pragma once

#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include "app/wx/object_tree.h"
#include "platform/cstring.h"

class CMainFrame;

// The log list: one column without header; rows live here and the control shows them on demand, so long
// runs stay fast.
class CKorvaneListCtrl : public wxListCtrl {
 public:
  CKorvaneListCtrl(wxWindow* parent, wxWindowID id);
  // Inserts a row at the end (the list is not scrolled).
  void AppendRow(const CString& text);
  // Deletes every row.
  void DeleteAllRows();
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  const CString& GetRowText(int row) const { return m_rows[static_cast<size_t>(row)]; }

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  std::vector<CString> m_rows;
};

class CFileView : public wxPanel {
 public:
  CFileView(CMainFrame* frame, wxWindow* parent);
  // The tree goes first: it still reads the image list while it is destroyed.
  ~CFileView() override;
  CObjectTree* GetTree() const { return m_tree; }
  // Places the tree one pixel inside the client area.
  void AdjustLayout();

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSetFocus(wxFocusEvent& event);

  CObjectTree* m_tree = nullptr;
  wxImageList m_images;
};

class COutputWnd : public wxPanel {
 public:
  COutputWnd(CMainFrame* frame, wxWindow* parent);
  CKorvaneListCtrl* GetLogList() const { return m_list; }

 private:
  CKorvaneListCtrl* m_list = nullptr;
};
