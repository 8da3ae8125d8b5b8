// The view, the record pane, the row list and the query text.
#include "app/wx/record_view.h"

#include "app/app_texts.h"
#include "app/wx/main_frame.h"
#include "app/wx/wx_text.h"

CRecordListCtrl::CRecordListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SIMPLE | wxVSCROLL) {}

void CRecordListCtrl::SetColumns(const std::vector<CString>& names, int width) {
  ClearRows();
  DeleteAllColumns();
  for (size_t i = 0; i < names.size(); ++i) InsertColumn(static_cast<long>(i), ToWx(names[i]), wxLIST_FORMAT_LEFT, width);
}

void CRecordListCtrl::AppendRow(std::vector<CString> cells) {
  m_rows.push_back(std::move(cells));
  SetItemCount(static_cast<long>(m_rows.size()));
}

void CRecordListCtrl::ClearRows() {
  m_rows.clear();
  SetItemCount(0);
  Refresh();
}

wxString CRecordListCtrl::OnGetItemText(long item, long column) const {
  if (item < 0 || static_cast<size_t>(item) >= m_rows.size()) return wxString();
  const std::vector<CString>& row = m_rows[static_cast<size_t>(item)];
  if (column < 0 || static_cast<size_t>(column) >= row.size()) return wxString();
  return ToWx(row[static_cast<size_t>(column)]);
}

CKorvaneStatic::CKorvaneStatic(wxWindow* parent)
    : wxPanel(parent, IDC_RECORD_PANE, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      NormalFont(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_SWISS).FaceName("Arial")),
      BoldFont(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Bold()) {
  RecordList = new CRecordListCtrl(this, IDC_RECORD_LIST);
  RecordList->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 1500);
  wxItemAttr header;
  header.SetFont(BoldFont);
  RecordList->SetHeaderAttr(header);
  QueryText = new wxTextCtrl(this, IDC_QUERY_TEXT, wxString(), wxPoint(0, 0), wxSize(0, 0),
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL | wxCLIP_SIBLINGS);
  QueryText->SetFont(NormalFont);
  QueryText->Show();
  RecordList->Hide();
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    wxSize s = e.GetSize();
    if (QueryText) QueryText->SetSize(0, 0, s.x, s.y);
    if (RecordList) RecordList->SetSize(0, 0, s.x, s.y);
  });
}

CKorvaneToolsZOVERUVudUduzView::CKorvaneToolsZOVERUVudUduzView(CMainFrame* frame, wxWindow* parent)
    : wxPanel(parent, wxID_ANY) {
  m_recordPane = new CKorvaneStatic(this);
  frame->SetRecordView(this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { m_recordPane->SetSize(0, 0, e.GetSize().x, e.GetSize().y); });
}
