// Paints the check-box state images with the platform's renderer (themed) or wx's generic one (classic),
// and the wx dispatcher that runs a worker's calls on the UI thread.
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

#include <exception>
#include <future>
#include <memory>

#include "treectrl/xhtml_tree.h"

bool BuildCheckboxImageList(wxWindow* window, wxImageList* list, int size, COLORREF background, bool themed) {
  if (!window || !list || size <= 0) return false;
  list->RemoveAll();
  wxRendererNative& renderer = themed ? wxRendererNative::Get() : wxRendererNative::GetGeneric();
  const wxColour back(GetRValue(background), GetGValue(background), GetBValue(background));
  // Images past the end of the table keep the background fill only.
  bool ended = false;
  for (int i = 0; i < kCheckboxImageCount; ++i) {
    wxBitmap bitmap(size, size, 24);
    if (!bitmap.IsOk()) return false;
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(back));
      dc.Clear();
      if (!kCheckboxImages[i].Label) ended = true;
      const CheckboxLook look = CheckboxLookForImage(i, themed);
      if (!ended && look.Drawn) {
        int flags = 0;
        if (look.Checked) flags |= wxCONTROL_CHECKED;
        if (look.Mixed) flags = (flags & ~wxCONTROL_CHECKED) | wxCONTROL_UNDETERMINED;
        if (look.Disabled) flags |= wxCONTROL_DISABLED;
        if (look.Hot) flags |= wxCONTROL_CURRENT;
        renderer.DrawCheckBox(window, dc, wxRect(1, 1, size - 2, size - 2), flags);
      }
    }
    list->Add(bitmap);
  }
  return true;
}

void InstallBlockingWxUiDispatcher() {
  SetUiThread();
  SetUiDispatcher([](const std::function<void()>& call) {
    if (!wxTheApp) return;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The caller waits below, so the call may refer to its stack.
    wxTheApp->CallAfter([&call, done] {
      try {
        call();
        done->set_value();
      } catch (...) {
        done->set_exception(std::current_exception());
      }
    });
    finished.get();
  });
}
