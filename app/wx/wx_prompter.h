// CWxPrompter: the prompter over wx message dialogs, the save-file dialog and xdg-open.
#pragma once

#include "platform/prompter.h"

class CWxPrompter : public CPrompter {
 public:
  int MessageBox(const CString& text, const CString& caption, UINT type) override;
  bool ChooseSaveFile(const SaveFileRequest& request, CString* path) override;
  // Starts xdg-open with the address as its one argument (no shell in between).
  bool OpenAddress(const CString& address) override;
};
