// Message boxes, the save dialog and opening addresses with wx.
#include "app/wx/wx_prompter.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/wx/wx_text.h"

int CWxPrompter::MessageBox(const CString& text, const CString& caption, UINT type) {
  long style = (type & MB_YESNO) ? wxYES_NO : wxOK;
  if (type & MB_ICONQUESTION) style |= wxICON_QUESTION;
  if (type & MB_ICONINFORMATION) style |= wxICON_INFORMATION;
  wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxMessageDialog dlg(owner, ToWx(text), ToWx(caption), style | wxCENTRE);
  switch (dlg.ShowModal()) {
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_OK: return IDOK;
    default: return IDCANCEL;
  }
}

bool CWxPrompter::ChooseSaveFile(const SaveFileRequest& request, CString* path) {
  path->Empty();
  wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxString folder, name;
  if (!request.SuggestedPath.IsEmpty()) {
    const wxFileName suggested(ToWx(request.SuggestedPath));
    folder = suggested.GetPath();
    name = suggested.GetFullName();
  }
  long style = wxFD_SAVE;
  if (request.AskBeforeReplacing) style |= wxFD_OVERWRITE_PROMPT;
  wxFileDialog dlg(owner, wxFileSelectorPromptStr, folder, name,
                   ToWx(request.FilterText) + "|" + ToWx(request.FilterPattern), style);
  if (dlg.ShowModal() != wxID_OK) return false;
  CString chosen = FromWx(dlg.GetPath());
  CString withExt = WithDefaultExtension(chosen, request.DefaultExt);
  // The dialog asked about the name as typed; ask again when the added extension names an existing file.
  if (request.AskBeforeReplacing && !(withExt == chosen) && wxFileName::FileExists(ToWx(withExt))) {
    wxMessageDialog ask(owner, ToWx(withExt) + " already exists.\nDo you want to replace it?", dlg.GetTitle(),
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    if (ask.ShowModal() != wxID_YES) return false;
  }
  *path = withExt;
  return true;
}

bool CWxPrompter::OpenAddress(const CString& address) {
  wxString target = ToWx(address);
  const wchar_t* argv[] = {L"xdg-open", target.wc_str(), nullptr};
  return wxExecute(argv, wxEXEC_ASYNC) > 0;
}
