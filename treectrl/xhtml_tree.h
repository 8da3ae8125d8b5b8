// CXHtmlTree: the check-box tree control on wxWidgets, a thin shell over CXHtmlTreeCore.
//
// Creating it in a parent window (as the folder pane does):
//   auto* tree = new CXHtmlTree(pane, IDC_OBJECT_TREE);        // or: CXHtmlTree t; t.Create(pane, id);
//   tree->Initialize(TRUE, TRUE);                               // own check boxes and tooltips
//   tree->SetSmartCheck(TRUE).SetShowImages(TRUE).SetReadOnly(FALSE);
//   tree->NotifyWnd = frameHwnd;   // receives WM_TREE_ITEM_CLICKED (wParam TVHT_ONITEMLABEL, lParam the item)
//   tree->MainWnd = frameHwnd;     // receives WM_TREE_ITEM_RCLICKED (NotifyWnd when left null)
//   tree->ParentWnd = paneHwnd;    // receives the WM_XHTMLTREE_* registered messages and WM_NOTIFY
// The HWNDs are message targets (platform/messages.h: RegisterMessageTarget). Item handles are HTREEITEM values
// of the control's own, given out in insertion order and never reused; IntFromHandle turns one into an int.
//
// Threads: every operation below may be called from a worker (the scan thread inserting items): with a UI
// dispatcher installed (InstallBlockingWxUiDispatcher, or the application's own) it runs on the UI thread while the
// worker waits, so the widget and the item map are only touched there. Never call from a worker while the UI
// thread is blocked waiting for that worker.
#pragma once

#include <wx/treectrl.h>

#include <memory>
#include <unordered_map>

#include "treectrl/xhtml_tree_core.h"

class wxImageList;

class CXHtmlTree : public wxTreeCtrl, private ITreeView {
 public:
  CXHtmlTree();
  CXHtmlTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~CXHtmlTree() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  // Set-up.
  CXHtmlTree& Initialize(BOOL checkBoxes, BOOL toolTips) { m_core.Initialize(checkBoxes, toolTips); return *this; }
  CXHtmlTree& SetSmartCheck(BOOL on) { m_core.SetSmartCheck(on); return *this; }
  CXHtmlTree& SetShowImages(BOOL on) { m_core.SetShowImages(on); return *this; }
  CXHtmlTree& SetReadOnly(BOOL on) { m_core.SetReadOnly(on); return *this; }
  // Themed check boxes (the platform's renderer) or classic ones (wx's generic renderer); rebuilds the images.
  void SetThemed(bool themed);
  // The normal image list (not owned), as TVSIL_NORMAL.
  void SetNormalImageList(wxImageList* images);

  // Items.
  HTREEITEM InsertItem(const char16_t* text, int image = 0, int selectedImage = 0, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM insertAfter = TVI_LAST) {
    return m_core.InsertItem(text, image, selectedImage, parent, insertAfter);
  }
  HTREEITEM InsertItemWithData(const TVINSERTSTRUCT* insert, const XHTMLTREEDATA* model) {
    return m_core.InsertItemWithData(insert, model);
  }
  XHTMLTREEDATA* GetItemDataStruct(HTREEITEM item) { return m_core.GetItemDataStruct(item); }
  CString GetItemText(HTREEITEM item, BOOL flag = FALSE) { return m_core.GetItemText(item, flag); }
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data) { return m_core.SetItemData(item, data); }
  DWORD_PTR GetItemData(HTREEITEM item) { return m_core.GetItemData(item); }
  UINT GetItemState(HTREEITEM item, UINT mask) { return m_core.GetItemState(item, mask); }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask) { return m_core.SetItemState(item, state, mask); }
  BOOL IsSeparator(HTREEITEM item) { return m_core.IsSeparator(item); }
  HTREEITEM GetRootItem() { return m_core.GetRootItem(); }
  HTREEITEM GetParentItem(HTREEITEM item) { return m_core.GetParentItem(item); }
  HTREEITEM GetChildItem(HTREEITEM item) { return m_core.GetChildItem(item); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) { return m_core.GetNextSiblingItem(item); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) { return m_core.GetPrevSiblingItem(item); }
  HTREEITEM GetSelectedItem() { return m_core.GetSelectedItem(); }
  BOOL ItemHasChildren(HTREEITEM item) { return m_core.ItemHasChildren(item); }
  UINT GetCount() { return m_core.GetCount(); }
  // Empties the tree and frees every record (wx declares this one without a result).
  void DeleteAllItems() override { m_core.DeleteAllItems(); }
  BOOL SelectItem(HTREEITEM item) { return m_core.SelectItem(item); }
  BOOL SelectDropTarget(HTREEITEM item) { return m_core.SelectDropTarget(item); }
  BOOL Expand(HTREEITEM item, UINT code) { return m_core.Expand(item, code); }
  void ExpandBranch(HTREEITEM item) { m_core.ExpandBranch(item); }
  void CollapseBranch(HTREEITEM item) { m_core.CollapseBranch(item); }
  void CollapseAll() { m_core.CollapseAll(); }

  // Check boxes.
  CXHtmlTree& SetCheck(HTREEITEM item, BOOL check = TRUE) { m_core.SetCheck(item, check); return *this; }
  BOOL GetCheck(HTREEITEM item) { return m_core.GetCheck(item); }
  int GetStateImageIndex(HTREEITEM item) { return m_core.GetStateImageIndex(item); }

  // Colours and enabling.
  BOOL EnableWindow(BOOL enable) { return m_core.EnableWindow(enable); }
  static COLORREF DarkenColor(COLORREF color) { return CXHtmlTreeCore::DarkenColor(color); }

  // Receivers of the notifications (see the head of this file).
  HWND& NotifyWnd;
  HWND& MainWnd;
  HWND& ParentWnd;

  CXHtmlTreeCore& Core() { return m_core; }
  // The wx item that shows an item, and back (invalid / null when there is none).
  wxTreeItemId ToWx(HTREEITEM item) const;
  HTREEITEM FromWx(const wxTreeItemId& id) const;

 private:
  void BindEvents();
  void HitTestAt(const wxPoint& pos, HTREEITEM* item, UINT* flags);
  void RunDefault(wxEvent& event);
  void ApplyLook(HTREEITEM item);
  void ReadSystemColours();

  void OnLeftDown(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnSelChanging(wxTreeEvent& event);
  void OnSelChanged(wxTreeEvent& event);
  void OnExpandedOrCollapsed(wxTreeEvent& event);
  void OnGetToolTip(wxTreeEvent& event);

  // ITreeView
  void ItemInserted(HTREEITEM item) override;
  void AllItemsDeleted() override;
  void ItemChanged(HTREEITEM item) override;
  void ItemExpanded(HTREEITEM item, bool expanded) override;
  void SelectionChanged(HTREEITEM item) override;
  void ControlChanged() override;
  void ScrollLeft() override;
  void EnsureVisible(HTREEITEM item) override;
  bool BuildCheckboxImages(int size, COLORREF background) override;
  void DropCheckboxImages() override;
  bool GetViewItemRect(HTREEITEM item, RECT* rect, bool textOnly) override;
  TreeViewMetrics Metrics() override;

  CXHtmlTreeCore m_core;
  std::unordered_map<HTREEITEM, wxTreeItemId> m_toWx;
  std::unordered_map<void*, HTREEITEM> m_fromWx;
  wxTreeItemId m_hiddenRoot;
  std::unique_ptr<wxImageList> m_stateImages;
  bool m_themed = true;
  bool m_syncing = false;    // the control itself is changing the widget: its events are not user input
  bool m_inDefault = false;  // a press is being handed to the widget's own handling
};

// Builds the 17 check-box images (size by size, on the background colour) from the state-image table.
bool BuildCheckboxImageList(wxWindow* window, wxImageList* list, int size, COLORREF background, bool themed);

// Installs a plain UI dispatcher that runs a worker's call on the wx main loop and waits for it; call on the UI
// thread. For programs without their own dispatcher (the control's tests); the application installs its queue,
// which also coalesces progress, and must not call this.
void InstallBlockingWxUiDispatcher();
