// The settings dialog's window: controls at their dialog-unit places, defaults, Browse, OK and the key filter.
#include "app/wx/file_settings_dlg.h"

#include <wx/filedlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/recovery_frame.h"
#include "app/recovery_texts.h"
#include "app/settings_dialog_logic.h"
#include "app/wx/wx_text.h"

CKorvaneFileSettingsDlg* CKorvaneFileSettingsDlg::Active = nullptr;

CKorvaneFileSettingsDlg::CKorvaneFileSettingsDlg(wxWindow* parent, CRecoveryFrame* frame)
    : wxDialog(parent, IDD_FILE_SETTINGS, ToWx(kSettingsCaption), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_frame(frame) {
  SetClientSize(DuSize(395, 146));
  // In tab order.
  BrowseButton = new wxButton(this, IDC_BROWSE, "...", Du(359, 20), DuSize(20, 16));
  PathEdit = new wxTextCtrl(this, IDC_FILE_PATH, wxString(), Du(97, 21), DuSize(257, 15));
  OkButton = new wxButton(this, wxID_OK, "OK", Du(139, 127), DuSize(50, 16));
  CancelButton = new wxButton(this, wxID_CANCEL, "Cancel", Du(194, 127), DuSize(50, 16));
  new wxStaticBox(this, wxID_ANY, "File settings", Du(7, 9), DuSize(380, 112));
  new wxStaticText(this, wxID_ANY, "Select file for recovery:", Du(15, 24), DuSize(76, 8));
  SystemTablesCheck = new wxCheckBox(this, IDC_SHOW_SYSTEM_TABLES, "Show System Tables", Du(97, 84), DuSize(81, 10));
  DeletedRecordsCheck = new wxCheckBox(this, IDC_SHOW_DELETED_RECORDS, "Show Deleted Records", Du(97, 104), DuSize(88, 10));
  SystemTablesHelpButton = MakeHelpButton(IDC_SYSTEM_TABLES_HELP, 212, 82);
  DeletedRecordsHelpButton = MakeHelpButton(IDC_DELETED_RECORDS_HELP, 212, 102);
  ModeHelpButton = MakeHelpButton(IDC_RECOVERY_MODE_HELP, 212, 42);
  VersionHelpButton = MakeHelpButton(IDC_FILE_VERSION_HELP, 212, 62);
  VersionCombo = new wxChoice(this, IDC_FILE_VERSION, Du(97, 63), DuSize(109, 12));
  ModeCombo = new wxChoice(this, IDC_RECOVERY_MODE, Du(97, 43), DuSize(109, 12));
  new wxStaticText(this, wxID_ANY, "Select file version:", Du(15, 66), DuSize(60, 8));
  new wxStaticText(this, wxID_ANY, "Select Recovery Mode:", Du(15, 45), DuSize(75, 8));
  SetDefaultItem(OkButton);

  BrowseButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedBrowse(); });
  OkButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); });
  CancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedCancel(); });
  for (wxButton* b : {ModeHelpButton, VersionHelpButton, SystemTablesHelpButton, DeletedRecordsHelpButton})
    b->Bind(wxEVT_BUTTON, [this, b](wxCommandEvent&) { OnBnClickedHelp(b->GetId()); });
  // Enter does not press OK and Esc does not cancel: only the buttons (or the close box) end the dialog.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
    constexpr UINT kKeyDown = 0x0100;
    const UINT key = e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER ? 13
                     : e.GetKeyCode() == WXK_ESCAPE                                    ? 27
                                                                                       : 1;
    if (FilterDialogKey(kKeyDown, key) == 0) return;
    e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnBnClickedCancel(); });
  OnInitDialog();
  Active = this;
}

CKorvaneFileSettingsDlg::~CKorvaneFileSettingsDlg() {
  if (Active == this) Active = nullptr;
}

wxButton* CKorvaneFileSettingsDlg::MakeHelpButton(int id, int x, int y) {
  auto* b = new wxButton(this, id, "?", Du(x, y), DuSize(16, 16), wxBU_EXACTFIT);
  b->SetToolTip(ToWx(HelpButtonTooltip(static_cast<UINT>(id))));
  return b;
}

void CKorvaneFileSettingsDlg::OnInitDialog() {
  const FileSettingsDefaults defaults;
  ModeCombo->Clear();
  for (const char16_t* t : kModeTexts) ModeCombo->Append(ToWx(t));
  ModeCombo->SetSelection(defaults.ModeIndex);
  VersionCombo->Clear();
  for (const char16_t* t : kVersionTexts) VersionCombo->Append(ToWx(t));
  VersionCombo->SetSelection(defaults.VersionIndex);
  DeletedRecordsCheck->SetValue(defaults.ShowDeletedRecords);
  SystemTablesCheck->SetValue(defaults.ShowSystemTables);
  PathEdit->SetValue(ToWx(defaults.Path));
}

void CKorvaneFileSettingsDlg::OnBnClickedBrowse() {
  wxBusyCursor wait;
  wxFileDialog dlg(this, wxFileSelectorPromptStr, wxString(), wxString(), "Ms Access Files (*.mdb;*.accdb)|*.mdb;*.accdb",
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dlg.ShowModal() == wxID_OK) PathEdit->SetValue(dlg.GetPath());
}

void CKorvaneFileSettingsDlg::OnBnClickedOk() {
  FileSettingsChoice choice;
  choice.Path = FromWx(PathEdit->GetValue());
  choice.ModeIndex = ModeCombo->GetSelection();
  choice.VersionIndex = VersionCombo->GetSelection();
  choice.ShowSystemTables = SystemTablesCheck->GetValue();
  choice.ShowDeletedRecords = DeletedRecordsCheck->GetValue();
  if (m_frame && m_frame->OnSettingsOk(choice)) EndModal(wxID_OK);
}

void CKorvaneFileSettingsDlg::OnBnClickedCancel() { EndModal(wxID_CANCEL); }

void CKorvaneFileSettingsDlg::OnBnClickedHelp(int id) {
  if (wxWindow* b = FindWindow(id)) b->SetToolTip(ToWx(HelpButtonTooltip(static_cast<UINT>(id))));
}
