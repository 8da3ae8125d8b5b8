// Helpers of the tree tests: a message recorder and a core wired to recorders as its receivers.
#pragma once

#include <vector>

#include "platform/messages.h"
#include "treectrl/xhtml_tree_core.h"

struct SeenMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HTREEITEM item;  // the item of a TreeNotifyRecord or NMTREEVIEW, else null
};

class MessageRecorder : public CMessageTarget {
 public:
  MessageRecorder() : hwnd(RegisterMessageTarget(this)) {}
  ~MessageRecorder() override { UnregisterMessageTarget(hwnd); }
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    HTREEITEM item = nullptr;
    if (message == WM_NOTIFY) {
      item = reinterpret_cast<const NMTREEVIEW*>(lParam)->itemNew.hItem;
    } else if (message >= 0xC000) {
      item = reinterpret_cast<const TreeNotifyRecord*>(wParam)->hItem;
    }
    seen.push_back({message, wParam, lParam, item});
    return answer;
  }
  int Count(UINT message) const {
    int n = 0;
    for (const auto& m : seen) n += m.message == message;
    return n;
  }
  std::vector<SeenMessage> Of(UINT message) const {
    std::vector<SeenMessage> out;
    for (const auto& m : seen) {
      if (m.message == message) out.push_back(m);
    }
    return out;
  }
  HWND hwnd;
  std::vector<SeenMessage> seen;
  LRESULT answer = 0;
};

// A core set up as the folder pane sets up the object tree, with recorders for its frame and its parent.
struct TreeFixture {
  TreeFixture() {
    tree.Initialize(TRUE, TRUE);
    tree.SetSmartCheck(TRUE).SetShowImages(TRUE).SetReadOnly(FALSE);
    tree.NotifyWnd = frame.hwnd;
    tree.ParentWnd = parent.hwnd;
  }
  HTREEITEM Add(const char16_t* text, HTREEITEM parentItem = TVI_ROOT, HTREEITEM after = TVI_LAST) {
    return tree.InsertItem(text, 0, 0, parentItem, after);
  }
  HTREEITEM AddDisabled(const char16_t* text, HTREEITEM parentItem) {
    TVINSERTSTRUCT ins;
    ins.hParent = parentItem;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = text;
    XHTMLTREEDATA model;
    model.Enabled = 0;
    return tree.InsertItemWithData(&ins, &model);
  }
  int Image(HTREEITEM item) { return tree.Model().GetStateImage(item); }
  const XHTMLTREEDATA& Rec(HTREEITEM item) { return *tree.GetItemDataStruct(item); }

  MessageRecorder frame;
  MessageRecorder parent;
  CXHtmlTreeCore tree;
};
