// CPrompter: the questions the program puts to the user and the things it opens outside itself
// (message boxes, the save-file picker, web addresses), behind one interface so tests can answer them.
#pragma once

#include "platform/cstring.h"
#include "platform/win_types.h"

// Message-box types and answers, with the usual numbers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a save-file dialog asks for.
struct SaveFileRequest {
  CString FilterText;     // the filter's display text, e.g. "Text Files (*.TXT)"
  CString FilterPattern;  // its pattern, e.g. "*.txt"
  CString DefaultExt;     // added to a name typed without an extension
  CString SuggestedPath;  // folder and file name the dialog opens with; empty: none
  // True: picking an existing file asks first whether to replace it. False: it is picked without a question;
  // the caller then must not replace it.
  bool AskBeforeReplacing = true;
};

class CPrompter {
 public:
  virtual ~CPrompter() = default;
  // Shows a modal message box and returns the button pressed (IDOK, IDYES, IDNO, ...).
  virtual int MessageBox(const CString& text, const CString& caption, UINT type) = 0;
  // Runs a save-file dialog with one filter (display text and pattern), opened on the suggested path. A name
  // without an extension gets the default extension. False (path emptied) when cancelled.
  virtual bool ChooseSaveFile(const SaveFileRequest& request, CString* path) = 0;
  // Hands an address (web page, mailto:) to the desktop's default handler; false when it could not start.
  virtual bool OpenAddress(const CString& address) = 0;
};

// The prompter in force; without one installed every question is answered IDCANCEL / cancelled / false.
CPrompter& Prompter();
// Installs a prompter (null restores the silent default); returns the previous one (null for the default).
CPrompter* SetPrompter(CPrompter* prompter);

// path unchanged when its file name has an extension, else path + "." + ext (nothing added for an empty ext).
CString WithDefaultExtension(const CString& path, const CString& ext);
