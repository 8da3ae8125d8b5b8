// The check-box tree without a window: items, records, smart check, input decisions, tooltips, colours.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/messages.h"
#include "treectrl/tree_rules.h"
#include "treectrl/tree_view_model.h"
#include "treectrl/xhtml_tree_data.h"

// Sizes of the widget that shows the tree (pixels).
struct TreeViewMetrics {
  int ClientWidth = 0;
  int ClientHeight = 0;
  int WindowWidth = 0;
  int ParentWidth = 0;
  int RowHeight = 0;     // height of the first visible item's rectangle
  int VisibleCount = 0;  // rows that fit fully in the client area
};

// The widget that shows the core's items; every call comes on the UI thread.
class ITreeView {
 public:
  virtual ~ITreeView() = default;
  virtual void ItemInserted(HTREEITEM item) = 0;
  virtual void AllItemsDeleted() = 0;
  // State image, text, selection look or colours of the item changed.
  virtual void ItemChanged(HTREEITEM item) = 0;
  virtual void ItemExpanded(HTREEITEM item, bool expanded) = 0;
  virtual void SelectionChanged(HTREEITEM item) = 0;
  // Colours or the enabled state of the whole control changed.
  virtual void ControlChanged() = 0;
  virtual void ScrollLeft() = 0;
  virtual void EnsureVisible(HTREEITEM item) = 0;
  virtual bool BuildCheckboxImages(int size, COLORREF background) = 0;
  virtual void DropCheckboxImages() = 0;
  virtual bool GetViewItemRect(HTREEITEM item, RECT* rect, bool textOnly) = 0;
  virtual TreeViewMetrics Metrics() = 0;
};

// System colours the defaults come from.
struct TreeSystemColors {
  COLORREF Window = RGB(255, 255, 255);
  COLORREF WindowText = RGB(0, 0, 0);
  COLORREF GrayText = RGB(109, 109, 109);
  COLORREF Highlight = RGB(0, 120, 215);
  COLORREF HighlightText = RGB(255, 255, 255);
};

// The tooltip control as the core keeps it: its maximum tip width and its tools (one per client row).
struct CXHtmlToolTip {
  struct Tool {
    UINT Id = 0;
    RECT Rect;
  };
  int MaxTipWidth = -1;
  std::vector<Tool> Tools;
};

// Colours one item is drawn in.
struct TreeItemColors {
  COLORREF Text = 0;
  COLORREF TextBack = 0;
  COLORREF Fill = 0;
  bool Enabled = true;
  bool Separator = false;
};

// Every public operation may be called from any thread: off the UI thread (with a UI dispatcher installed)
// it runs on the UI thread while the caller waits, so the items, the map and the widget change only there.
class CXHtmlTreeCore : public CMessageTarget {
 public:
  CXHtmlTreeCore();
  ~CXHtmlTreeCore() override;
  CXHtmlTreeCore(const CXHtmlTreeCore&) = delete;
  CXHtmlTreeCore& operator=(const CXHtmlTreeCore&) = delete;

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override { return 0; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  void SetView(ITreeView* view) { m_view = view; }

  // Set-up.
  CXHtmlTreeCore& Initialize(BOOL checkBoxes, BOOL toolTips);
  CXHtmlTreeCore& SetSmartCheck(BOOL on);
  CXHtmlTreeCore& SetShowImages(BOOL on);
  CXHtmlTreeCore& SetReadOnly(BOOL on);
  // Width of the normal image list's images, 0 when the tree has none.
  void SetNormalImageWidth(int width) { m_normalImageWidth = width; }

  // Items.
  HTREEITEM InsertItem(const char16_t* text, int image = 0, int selectedImage = 0, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM insertAfter = TVI_LAST);
  HTREEITEM InsertItemWithData(const TVINSERTSTRUCT* insert, const XHTMLTREEDATA* model);
  XHTMLTREEDATA* GetItemDataStruct(HTREEITEM item);
  CString GetItemText(HTREEITEM item, BOOL = FALSE);
  BOOL SetItemText(HTREEITEM item, const char16_t* text);
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  DWORD_PTR GetItemData(HTREEITEM item);
  UINT GetItemState(HTREEITEM item, UINT mask);
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  int GetItemImage(HTREEITEM item);
  BOOL IsSeparator(HTREEITEM item);
  HTREEITEM GetRootItem();
  HTREEITEM GetParentItem(HTREEITEM item);
  HTREEITEM GetChildItem(HTREEITEM item);
  HTREEITEM GetNextSiblingItem(HTREEITEM item);
  HTREEITEM GetPrevSiblingItem(HTREEITEM item);
  HTREEITEM GetNextVisibleItem(HTREEITEM item);
  HTREEITEM GetPrevVisibleItem(HTREEITEM item);
  HTREEITEM GetSelectedItem();
  HTREEITEM GetDropHilightItem();
  BOOL ItemHasChildren(HTREEITEM item);
  UINT GetCount();
  size_t GetRecordCount();
  BOOL DeleteAllItems();
  void DeleteItemData();
  BOOL SelectItem(HTREEITEM item);
  // Drop-highlight target (TVGN_DROPHILITE); null clears it.
  BOOL SelectDropTarget(HTREEITEM item);
  BOOL Expand(HTREEITEM item, UINT code);
  void ExpandBranch(HTREEITEM item);
  void CollapseBranch(HTREEITEM item);
  void CollapseAll();

  // Check boxes.
  BOOL CreateCheckboxImages();
  int GetStateImageIndex(HTREEITEM item);
  CXHtmlTreeCore& SetCheck(HTREEITEM item, BOOL check = TRUE);
  BOOL GetCheck(HTREEITEM item);
  void SetItemCheckState(HTREEITEM item, BOOL check);
  void SetCheckSubtree(HTREEITEM item, BOOL check);
  int UpdateParentCheckCount(HTREEITEM item, int delta);
  int AddChildCount(HTREEITEM item, int delta);

  // Called on the UI thread after each SetCheck that was carried out (the program's and the user's toggles),
  // with the item and its new value; the items below it changed with it.
  std::function<void(HTREEITEM item, BOOL check)> CheckObserver;

  // Notifications.
  LRESULT SendRegisteredMessage(UINT message, HTREEITEM item, LPARAM lParam);

  // Input. A press runs defaultProcessing where the tree-view would do its own handling of it (the widget's
  // selection change and expand button); without one the core does the tree-view's part itself.
  void OnLButtonDown(HTREEITEM item, UINT hitFlags, const std::function<void()>& defaultProcessing = {});
  void OnRButtonDown(HTREEITEM item, UINT hitFlags, const std::function<void()>& defaultProcessing = {});
  BOOL OnClick(HTREEITEM item, UINT hitFlags);
  // The result: 1 keeps the tree-view from expanding or collapsing the item.
  LRESULT OnDblclk(HTREEITEM item, UINT hitFlags);
  LRESULT OnSelchanging(HTREEITEM newItem);
  LRESULT OnSelchanged(HTREEITEM oldItem, HTREEITEM newItem);
  // WM_KEYDOWN with a virtual key or WM_CHAR with a character; TRUE when consumed.
  BOOL PreTranslateMessage(UINT message, UINT key);
  // The widget changed the selection or an item's expansion itself (user input).
  void OnViewSelectionChanged(HTREEITEM newItem);
  void OnViewItemExpanded(HTREEITEM item, bool expanded);

  // Tooltips.
  void UpdateToolTips();
  int GetTipWidth();
  BOOL PrepareToolTip(HTREEITEM item, UINT hitFlags, int clientRight, CString* text);
  // Fills tip with the text to show (cut); returns TRUE only for tool id 0.
  BOOL OnToolTipText(UINT toolId, HTREEITEM item, UINT hitFlags, int clientRight, CString* tip);

  // Drawing and colours.
  void SetDefaultColors();
  static COLORREF DarkenColor(COLORREF color) { return ::DarkenColor(color); }
  BOOL EnableWindow(BOOL enable);
  BOOL IsWindowEnabled();
  TreeItemColors GetItemColors(HTREEITEM item);
  int GetImageWidth(HTREEITEM item);
  BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly);
  void SetItemTextRight(HTREEITEM item, int right);
  void OnSize() { FirstDraw = 1; }
  // The first item paint after creation, Initialize or a resize.
  void OnFirstDraw(bool hasNormalImageList);

  // Options and colours (0/1 flags; kNoColor = not set).
  int ReadOnly = 0;
  int SmartCheck = 0;
  int CheckBoxes = 0;
  int SelectFollowsCheck = 1;
  int ToolTips = 0;
  int ShowImages = 1;
  int Busy = 0;
  int FirstDraw = 1;
  HTREEITEM LastSelChanged = nullptr;
  int CheckImageSize = 16;
  int ToolCount = 0;
  bool StateImages = false;
  std::unique_ptr<CXHtmlToolTip> ToolTipCtrl;
  COLORREF OwnBackColor = kNoColor;
  COLORREF OwnTextColor = kNoColor;
  COLORREF BackColor = 0;
  COLORREF TextColor = 0;
  COLORREF DisabledTextColor = 0;
  COLORREF HighlightColor = 0;
  COLORREF HighlightTextColor = 0;
  COLORREF SeparatorColor = 0;
  TreeSystemColors SysColors;

  // Receivers: NotifyWnd gets WM_TREE_ITEM_CLICKED; MainWnd WM_TREE_ITEM_RCLICKED (NotifyWnd when null);
  // the parent (else the owner) the registered messages and the selection notification.
  HWND NotifyWnd = nullptr;
  HWND MainWnd = nullptr;
  HWND ParentWnd = nullptr;
  HWND OwnerWnd = nullptr;
  UINT CtrlId = 0;

  // The tree-view part, for tests and the widget (UI thread only).
  CTreeViewModel& Model() { return m_model; }

 private:
  BOOL TvSelect(HTREEITEM item);
  BOOL TvExpand(HTREEITEM item, UINT code);
  void TvSetStateImage(HTREEITEM item, int index);
  void TvSetState(HTREEITEM item, UINT state, UINT mask);
  void NotifySelChanged(HTREEITEM oldItem, HTREEITEM newItem);
  HWND NotifyTarget() const { return ParentWnd ? ParentWnd : OwnerWnd; }

  HWND m_hWnd = nullptr;
  ITreeView* m_view = nullptr;
  CTreeViewModel m_model;
  std::unordered_map<HTREEITEM, std::unique_ptr<XHTMLTREEDATA>> m_map;
  int m_normalImageWidth = 0;
  bool m_enabled = true;
};
