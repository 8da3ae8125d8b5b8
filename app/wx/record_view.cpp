// The view, the record pane, the row list and the query text.
#include "app/wx/record_view.h"

#include "app/app_texts.h"
#include "app/wx/main_frame.h"
#include "app/wx/wx_text.h"

CRecordListCtrl::CRecordListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SIMPLE | wxVSCROLL) {}

CRecordListCtrl::~CRecordListCtrl() {
  // Clearing the callback stops the model from calling back into this destroyed control.
  if (m_model) m_model->OnChanged = nullptr;
}

void CRecordListCtrl::SetModel(CRowListModel* model) {
  // The previous model loses its callback before the new one is attached, so a model that was
  // swapped out no longer drives this control.
  if (m_model) m_model->OnChanged = nullptr;
  m_model = model;
  if (m_model) {
    m_model->OnChanged = [this](CRowListModel::Change c) {
      // A column change rebuilds the columns and then the rows; any other change only resyncs the
      // row count.
      if (c == CRowListModel::Change::Columns) SyncColumns();
      SyncRows();
    };
  }
  // The initial sync shows the new model at once; with a null model, the list is left with no
  // columns and no rows.
  SyncColumns();
  SyncRows();
}

int CRecordListCtrl::GetRowCount() const { return m_model ? m_model->GetItemCount() : 0; }

void CRecordListCtrl::SyncColumns() {
  // The item count goes to 0 first so the control asks for no cells while its columns are being
  // replaced. This also removes the placeholder column that CKorvaneStatic inserted.
  SetItemCount(0);
  DeleteAllColumns();
  if (!m_model) return;
  for (int i = 0; i < m_model->GetColumnCount(); ++i) {
    const CRowListModel::Column& c = m_model->GetColumn(i);
    InsertColumn(i, ToWx(c.Name), wxLIST_FORMAT_LEFT, c.Width);
  }
}

void CRecordListCtrl::SyncRows() {
  const long count = m_model ? m_model->GetItemCount() : 0;
  // SetItemCount is called only when the count changed; Refresh always runs so changed cell texts
  // are redrawn.
  if (count != GetItemCount()) SetItemCount(count);
  Refresh();
}

wxString CRecordListCtrl::OnGetItemText(long item, long column) const {
  if (!m_model) return wxString();
  const std::u16string_view text = m_model->CellText(static_cast<int>(item), static_cast<int>(column));
  // The model's text view is copied into a CString before conversion.
  return ToWx(CString(text));
}

CKorvaneStatic::CKorvaneStatic(wxWindow* parent)
    : wxPanel(parent, IDC_RECORD_PANE, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      NormalFont(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_SWISS).FaceName("Arial")),
      BoldFont(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Bold()) {
  RecordList = new CRecordListCtrl(this, IDC_RECORD_LIST);
  // This placeholder column stays until SetModel rebuilds the columns from the model.
  RecordList->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 1500);
  wxItemAttr header;
  header.SetFont(BoldFont);
  RecordList->SetHeaderAttr(header);
  QueryText = new wxTextCtrl(this, IDC_QUERY_TEXT, wxString(), wxPoint(0, 0), wxSize(0, 0),
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL | wxCLIP_SIBLINGS);
  QueryText->SetFont(NormalFont);
  // The query text starts visible and the row list hidden; ShowRecordPane switches between them.
  QueryText->Show();
  RecordList->Hide();
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    wxSize s = e.GetSize();
    if (QueryText) QueryText->SetSize(0, 0, s.x, s.y);
    // Both children always fill the pane, so switching between them needs no further layout.
    if (RecordList) RecordList->SetSize(0, 0, s.x, s.y);
  });
}

CKorvaneToolsZOVERUVudUduzView::CKorvaneToolsZOVERUVudUduzView(CMainFrame* frame, wxWindow* parent)
    : wxPanel(parent, wxID_ANY) {
  m_recordPane = new CKorvaneStatic(this);
  frame->SetRecordView(this);
  // The record pane fills the view.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { m_recordPane->SetSize(0, 0, e.GetSize().x, e.GetSize().y); });
}
