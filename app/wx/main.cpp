// The varazi executable: the global objects in their start-up order, then the wx entry point.
#include <wx/app.h>

#include "app/app_texts.h"
#include "app/wx/korvane_app.h"

// Built by a static initialiser, before the entry point runs.
CSingleInstanceMutex theInstanceMutex(kInstanceMutexName);

wxIMPLEMENT_APP_NO_MAIN(CKorvaneToolsZOVERUVudUduzApp);

int main(int argc, char** argv) {
  int code = wxEntry(argc, argv);
  // A refused start (another instance, for one) is a normal end.
  if (CKorvaneToolsZOVERUVudUduzApp::StartRefused) return 0;
  return code;
}
