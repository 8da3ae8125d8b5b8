// CKorvaneAboutDlg: the About box: banner, title, three links, a notice line and OK; it can be dragged by
// any point of its surface, and Enter and Esc do nothing.
#pragma once

#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

class CKorvaneAboutDlg : public wxDialog {
 public:
  explicit CKorvaneAboutDlg(wxWindow* parent);

  wxFont TitleFont;
  wxHyperlinkCtrl* WebsiteLink = nullptr;
  wxHyperlinkCtrl* SupportMailLink = nullptr;
  wxHyperlinkCtrl* SalesMailLink = nullptr;
  wxStaticText* NoticeText = nullptr;
  wxStaticText* TitleText = nullptr;

  void OnBnClickedOk(wxCommandEvent& event);

 private:
  wxRect DialogRect(int x, int y, int w, int h);
  void StartDrag(wxMouseEvent& event);
  void OnDragMotion(wxMouseEvent& event);
  void EndDrag(wxMouseEvent& event);
  wxHyperlinkCtrl* AddLink(int id, const char* prefix, const char* target, const char* tooltip, wxRect rect);

  wxPoint m_dragOffset;
};
