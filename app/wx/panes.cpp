// The folder pane and the log pane.
#include "app/wx/panes.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/app_texts.h"
#include "app/wx/main_frame.h"
#include "app/wx/wx_text.h"
#include "res/images.h"

// The list is a virtual report list: the control holds only a count and asks OnGetItemText for
// each visible cell.
CKorvaneListCtrl::CKorvaneListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxHSCROLL | wxVSCROLL) {
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
}

void CKorvaneListCtrl::AppendRow(const CString& text) {
  m_rows.push_back(text);
  // Updating the count after the push is what makes the new row appear; the scroll position stays
  // as it was.
  SetItemCount(static_cast<long>(m_rows.size()));
}

void CKorvaneListCtrl::DeleteAllRows() {
  m_rows.clear();
  SetItemCount(0);
  Refresh();
}

wxString CKorvaneListCtrl::OnGetItemText(long item, long column) const {
  // A request for a column other than 0, or for a row outside m_rows, gets an empty string.
  if (column != 0 || item < 0 || static_cast<size_t>(item) >= m_rows.size()) return wxString();
  return ToWx(m_rows[static_cast<size_t>(item)]);
}

CFileView::CFileView(CMainFrame* frame, wxWindow* parent)
    : wxPanel(parent, ID_VIEW_FOLDERLIST, wxDefaultPosition, wxSize(200, 200), wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE),
      m_images(16, 16, true, 0) {
  m_tree = CreateObjectTree(this, IDC_OBJECT_TREE);
  // Pixels of kMaskColour become transparent.
  m_images.Add(LoadResBitmap(IDB_TREE_IMAGES), kMaskColour);
  // The tree's notifications go to the frame's window handle.
  SetUpObjectTree(m_tree, &m_images, frame->GetSafeHwnd());
  // This registration is what CreateDockingWindows checks through FilePane.
  frame->SetFilePane(this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    AdjustLayout();
    e.Skip();
  });
  Bind(wxEVT_PAINT, &CFileView::OnPaint, this);
  Bind(wxEVT_SET_FOCUS, &CFileView::OnSetFocus, this);
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
  AdjustLayout();
}

CFileView::~CFileView() {
  if (m_tree) m_tree->Destroy();
  m_tree = nullptr;
}

void CFileView::AdjustLayout() {
  if (!m_tree) return;
  wxSize client = GetClientSize();
  // With a 200 by 200 client area, the tree sits at (1, 1) and is 198 by 198; the one-pixel margin
  // is where OnPaint draws the border. The max calls keep the size from going negative.
  m_tree->SetSize(1, 1, std::max(client.x - 2, 0), std::max(client.y - 2, 0));
}

void CFileView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // The tree's rectangle, grown by one pixel, is the border line drawn around it.
  wxRect r = m_tree->GetRect().Inflate(1);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r);
}

// Focus given to the pane passes straight to the tree.
void CFileView::OnSetFocus(wxFocusEvent&) { m_tree->SetFocus(); }

COutputWnd::COutputWnd(CMainFrame* frame, wxWindow* parent)
    : wxPanel(parent, ID_VIEW_OUTPUT, wxDefaultPosition, wxSize(100, 100), wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
  m_list = new CKorvaneListCtrl(this, IDC_LOG_LIST);
  // One column, 1500 pixels wide, keeps long log lines uncut; its label is never seen because the
  // list has no header.
  m_list->InsertColumn(0, "rtrt", wxLIST_FORMAT_LEFT, 1500);
  m_list->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  frame->SetOutputPane(this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // The list fills the pane's new size. Skip is not called, so the default size handling does
    // not run.
    m_list->SetSize(0, 0, e.GetSize().x, e.GetSize().y);
    m_list->Refresh();
    Refresh();
  });
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
}
