// The installed prompter and its silent default.
#include "platform/prompter.h"

#include <atomic>

namespace {

class SilentPrompter : public CPrompter {
 public:
  int MessageBox(const CString&, const CString&, UINT) override { return IDCANCEL; }
  bool ChooseSaveFile(const SaveFileRequest&, CString* path) override {
    if (path) path->Empty();
    return false;
  }
  bool OpenAddress(const CString&) override { return false; }
};

SilentPrompter g_silent;
std::atomic<CPrompter*> g_prompter{nullptr};

}  // namespace

CPrompter& Prompter() {
  CPrompter* p = g_prompter.load();
  return p ? *p : g_silent;
}

CPrompter* SetPrompter(CPrompter* prompter) { return g_prompter.exchange(prompter); }

CString WithDefaultExtension(const CString& path, const CString& ext) {
  if (path.IsEmpty() || ext.IsEmpty()) return path;
  int slash = path.ReverseFind(u'/');
  CString name = path.Mid(slash + 1);
  if (name.IsEmpty()) return path;
  int dot = name.ReverseFind(u'.');
  if (dot > 0 && dot < name.GetLength() - 1) return path;
  if (dot == name.GetLength() - 1) return path + ext;
  return path + u"." + ext;
}
