// The About box.
#include "app/wx/about_dlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>

#include "app/app_texts.h"
#include "app/wx/wx_text.h"
#include "platform/prompter.h"
#include "res/images.h"

namespace {
constexpr const char* kWebsite = "https://www.korvanetools.com";
constexpr const char* kSupportMail = "support@korvanetools.com";
constexpr const char* kSalesMail = "sales@korvanetools.com";
constexpr const char* kNotice = "Copyright (C) KorvaneTools. All rights reserved.";
}  // namespace

CKorvaneAboutDlg::CKorvaneAboutDlg(wxWindow* parent)
    : wxDialog(parent, IDD_ABOUT_BOX, wxString(), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      TitleFont(wxFontInfo(wxSize(0, 15)).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Weight(600)) {
  SetClientSize(DialogRect(0, 0, 262, 190).GetSize());

  auto* banner = new wxStaticBitmap(this, wxID_ANY, LoadResBitmap(IDB_ABOUT_BANNER), DialogRect(0, 0, 263, 52).GetPosition());
  auto* ok = new wxButton(this, wxID_OK, "OK", DialogRect(93, 166, 50, 14).GetPosition(), DialogRect(93, 166, 50, 14).GetSize());
  ok->SetDefault();
  NoticeText = new wxStaticText(this, IDC_NOTICE_TEXT, wxString(), DialogRect(50, 130, 200, 15).GetPosition(),
                                DialogRect(50, 130, 200, 15).GetSize());
  TitleText = new wxStaticText(this, IDC_PRODUCT_TITLE, wxString(), DialogRect(62, 60, 182, 12).GetPosition(),
                               DialogRect(62, 60, 182, 12).GetSize());
  auto* rule = new wxStaticText(this, wxID_ANY, wxString(76, '_'), DialogRect(18, 154, 225, 8).GetPosition(),
                                DialogRect(18, 154, 225, 8).GetSize(), wxST_NO_AUTORESIZE);

  WebsiteLink = AddLink(IDC_WEBSITE_LINK, "", kWebsite, "Company website", DialogRect(84, 78, 101, 14));
  SupportMailLink = AddLink(IDC_SUPPORT_MAIL_LINK, "mailto:", kSupportMail, "Support email address", DialogRect(83, 90, 90, 14));
  SalesMailLink = AddLink(IDC_SALES_MAIL_LINK, "mailto:", kSalesMail, "Sales email address", DialogRect(83, 103, 81, 14));

  NoticeText->SetLabel(kNotice);
  NoticeText->SetFont(TitleFont);
  TitleText->SetLabel(ToWx(kAppTitle));
  TitleText->SetFont(TitleFont);
  SetTitle(ToWx(kAppTitle));

  Bind(wxEVT_BUTTON, &CKorvaneAboutDlg::OnBnClickedOk, this, wxID_OK);
  // Enter and Esc do nothing.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    int key = e.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return;
    e.Skip();
  });
  // Every point of the surface drags the window, the texts and the picture included.
  for (wxWindow* w : std::initializer_list<wxWindow*>{this, banner, NoticeText, TitleText, rule}) {
    w->Bind(wxEVT_LEFT_DOWN, &CKorvaneAboutDlg::StartDrag, this);
    w->Bind(wxEVT_MOTION, &CKorvaneAboutDlg::OnDragMotion, this);
    w->Bind(wxEVT_LEFT_UP, &CKorvaneAboutDlg::EndDrag, this);
  }
  CentreOnScreen();
}

wxRect CKorvaneAboutDlg::DialogRect(int x, int y, int w, int h) {
  return wxRect(ConvertDialogToPixels(wxPoint(x, y)), ConvertDialogToPixels(wxSize(w, h)));
}

wxHyperlinkCtrl* CKorvaneAboutDlg::AddLink(int id, const char* prefix, const char* target, const char* tooltip, wxRect rect) {
  auto* link = new wxHyperlinkCtrl(this, id, target, wxString(prefix) + target, rect.GetPosition(), wxDefaultSize,
                                   wxHL_ALIGN_LEFT | wxBORDER_NONE);
  link->SetToolTip(tooltip);
  link->Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent& e) { Prompter().OpenAddress(FromWx(e.GetURL())); });
  return link;
}

void CKorvaneAboutDlg::OnBnClickedOk(wxCommandEvent&) { EndModal(wxID_OK); }

void CKorvaneAboutDlg::StartDrag(wxMouseEvent& event) {
  wxWindow* source = static_cast<wxWindow*>(event.GetEventObject());
  wxPoint screen = source->ClientToScreen(event.GetPosition());
  m_dragOffset = screen - GetPosition();
  if (!HasCapture()) CaptureMouse();
}

void CKorvaneAboutDlg::OnDragMotion(wxMouseEvent& event) {
  if (!HasCapture() || !event.Dragging()) return;
  wxWindow* source = static_cast<wxWindow*>(event.GetEventObject());
  Move(source->ClientToScreen(event.GetPosition()) - m_dragOffset);
}

void CKorvaneAboutDlg::EndDrag(wxMouseEvent&) {
  if (HasCapture()) ReleaseMouse();
}
