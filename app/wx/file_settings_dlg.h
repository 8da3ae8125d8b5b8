// CKorvaneFileSettingsDlg: the modal "Select File Path" dialog: the damaged file, the recovery mode, the format
// version and the two options. Its OK hands the choices to the frame (CRecoveryFrame::OnSettingsOk), which
// checks them, releases the previous engine and probes the file; the dialog closes only when that succeeded.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

class CRecoveryFrame;

class CKorvaneFileSettingsDlg : public wxDialog {
 public:
  CKorvaneFileSettingsDlg(wxWindow* parent, CRecoveryFrame* frame);
  ~CKorvaneFileSettingsDlg() override;

  void OnInitDialog();
  void OnBnClickedBrowse();
  void OnBnClickedOk();
  void OnBnClickedCancel();
  void OnBnClickedHelp(int id);

  wxChoice* ModeCombo = nullptr;
  wxChoice* VersionCombo = nullptr;
  wxButton* ModeHelpButton = nullptr;
  wxCheckBox* SystemTablesCheck = nullptr;
  wxCheckBox* DeletedRecordsCheck = nullptr;
  wxTextCtrl* PathEdit = nullptr;
  wxButton* VersionHelpButton = nullptr;
  wxButton* SystemTablesHelpButton = nullptr;
  wxButton* DeletedRecordsHelpButton = nullptr;
  wxButton* BrowseButton = nullptr;
  wxButton* OkButton = nullptr;
  wxButton* CancelButton = nullptr;

  // The dialog being shown, if any (tests drive it through this).
  static CKorvaneFileSettingsDlg* Active;

 private:
  wxButton* MakeHelpButton(int id, int x, int y);
  wxPoint Du(int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); }
  wxSize DuSize(int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); }
  CRecoveryFrame* m_frame;
};
