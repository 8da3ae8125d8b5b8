// Items, records, smart check and colours of the check-box tree.
#include "treectrl/xhtml_tree_core.h"

#include <algorithm>

#include "platform/ui_call.h"

// Message numbers are obtained by name once, at static initialisation. SendRegisteredMessage sends
// them with a TreeNotifyRecord pointer as wParam and a per-message value as lParam.
const UINT WM_XHTMLTREE_CHECKBOX_CLICKED = RegisterWindowMessage(u"WM_XHTMLTREE_CHECKBOX_CLICKED");
const UINT WM_XHTMLTREE_ITEM_EXPANDED = RegisterWindowMessage(u"WM_XHTMLTREE_ITEM_EXPANDED");
const UINT WM_XHTMLTREE_DISPLAY_TOOLTIP = RegisterWindowMessage(u"WM_XHTMLTREE_DISPLAY_TOOLTIP");
const UINT WM_XHTMLTREE_INIT_TOOLTIP = RegisterWindowMessage(u"WM_XHTMLTREE_INIT_TOOLTIP");

// The core registers itself as a message target. Its handle becomes hwndFrom in notifications and
// TreeWnd in every record. The colours are filled from SysColors so they are usable before
// Initialize.
CXHtmlTreeCore::CXHtmlTreeCore() : m_hWnd(RegisterMessageTarget(this)) { SetDefaultColors(); }

CXHtmlTreeCore::~CXHtmlTreeCore() { UnregisterMessageTarget(m_hWnd); }

// Resets the whole control. Busy stays 1 throughout, so GetItemDataStruct sees no records while
// items are deleted. SmartCheck is forced to 0, so SetSmartCheck must come after this call.
CXHtmlTreeCore& CXHtmlTreeCore::Initialize(BOOL checkBoxes, BOOL toolTips) {
  CallOnUiThread([&] {
    Busy = 1;
    DeleteAllItems();
    ToolTipCtrl.reset();
    if (m_view) m_view->DropCheckboxImages();
    StateImages = false;
    CheckBoxes = checkBoxes ? 1 : 0;
    ToolTips = toolTips ? 1 : 0;
    SmartCheck = 0;
    SelectFollowsCheck = 1;
    CheckImageSize = 16;
    FirstDraw = 1;
    // Colours are reset before the check-box images are built, because BuildCheckboxImages draws
    // on BackColor.
    SetDefaultColors();
    if (toolTips) ToolTipCtrl = std::make_unique<CXHtmlToolTip>();
    if (checkBoxes) CreateCheckboxImages();
    Busy = 0;
  });
  return *this;
}

CXHtmlTreeCore& CXHtmlTreeCore::SetSmartCheck(BOOL on) {
  CallOnUiThread([&] { SmartCheck = on ? 1 : 0; });
  return *this;
}

CXHtmlTreeCore& CXHtmlTreeCore::SetShowImages(BOOL on) {
  CallOnUiThread([&] { ShowImages = on ? 1 : 0; });
  return *this;
}

CXHtmlTreeCore& CXHtmlTreeCore::SetReadOnly(BOOL on) {
  CallOnUiThread([&] { ReadOnly = on ? 1 : 0; });
  return *this;
}

HTREEITEM CXHtmlTreeCore::InsertItem(const char16_t* text, int image, int selectedImage, HTREEITEM parent,
                                     HTREEITEM insertAfter) {
  TVINSERTSTRUCT ins;
  ins.hParent = parent;
  ins.hInsertAfter = insertAfter;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = text;
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  return InsertItemWithData(&ins, nullptr);
}

// A null insert returns null without going to the UI thread. Only four fields are copied from the
// model record; the check counts start from the record's defaults.
HTREEITEM CXHtmlTreeCore::InsertItemWithData(const TVINSERTSTRUCT* insert, const XHTMLTREEDATA* model) {
  if (!insert) return nullptr;
  return CallOnUiThread([&]() -> HTREEITEM {
    auto record = std::make_unique<XHTMLTREEDATA>();
    if (model) {
      record->Checked = model->Checked;
      record->Enabled = model->Enabled;
      record->Separator = model->Separator;
      record->DrawState = model->DrawState;
    }
    record->TreeWnd = m_hWnd;
    TVINSERTSTRUCT ins = *insert;
    // kNoImageIndex is what GetImageWidth later looks for when it moves the text rectangle left.
    if (!ShowImages) ins.item.iImage = ins.item.iSelectedImage = kNoImageIndex;
    // TVI_ROOT becomes null, so top-level items skip both the inherit-check rule and the ancestor
    // loop below.
    HTREEITEM parent = (ins.hParent == TVI_ROOT) ? nullptr : ins.hParent;
    // Smart check means a checked item has everything below it checked: a plain item inserted under a
    // checked parent joins it checked instead of turning the parent (a freshly listed table) unchecked.
    if (SmartCheck && CheckBoxes && !record->Checked && record->Enabled && !record->Separator && parent &&
        GetCheck(parent)) {
      record->Checked = 1;
    }
    // A checked image shows only while check boxes are on. A disabled item uses the image
    // kDisabledImageOffset further on.
    int index = (record->Checked && CheckBoxes) ? kChecked : kUnchecked;
    if (!record->Enabled) index += kDisabledImageOffset;
    ins.item.mask |= TVIF_STATE;
    ins.item.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(index));
    ins.item.stateMask = TVIS_STATEIMAGEMASK;
    const CString text = (ins.item.mask & TVIF_TEXT) ? CString(ins.item.pszText) : CString();
    HTREEITEM item = m_model.Insert(ins.hParent, ins.hInsertAfter, text, ins.item.iImage, ins.item.iSelectedImage,
                                    ins.item.state);
    // When the model refuses the item, the unique_ptr frees the new record as the lambda returns.
    if (!item) return nullptr;
    if (ins.item.mask & TVIF_PARAM) m_model.Find(item)->data = static_cast<DWORD_PTR>(ins.item.lParam);
    const bool checked = record->Checked != 0;
    // The record goes into the map before ItemInserted, so the view can already read it.
    m_map[item] = std::move(record);
    if (m_view) m_view->ItemInserted(item);
    // Each ancestor gains one descendant, and delta carries the checked items upward, including
    // ancestors whose own flag flips. Example: a leaf P that is checked gets a checked child. P's
    // counts become 1/1, P stays checked, and delta 1 passes on, so P's parent gains one
    // descendant and one checked item.
    if (SmartCheck) {
      int delta = checked ? 1 : 0;
      for (HTREEITEM a = parent; a; a = m_model.GetParent(a)) {
        AddChildCount(a, 1);
        delta = UpdateParentCheckCount(a, delta);
      }
    }
    return item;
  });
}

// This is not dispatched to the UI thread. It returns null while Busy is set. The pointer is owned
// by the map and lives until DeleteAllItems or DeleteItemData.
XHTMLTREEDATA* CXHtmlTreeCore::GetItemDataStruct(HTREEITEM item) {
  if (!item || Busy) return nullptr;
  auto it = m_map.find(item);
  return it == m_map.end() ? nullptr : it->second.get();
}

// The flag argument is ignored.
CString CXHtmlTreeCore::GetItemText(HTREEITEM item, BOOL) {
  return CallOnUiThread([&] {
    const CTreeViewModel::Item* i = m_model.Find(item);
    return i ? i->text : CString();
  });
}

BOOL CXHtmlTreeCore::SetItemText(HTREEITEM item, const char16_t* text) {
  return CallOnUiThread([&]() -> BOOL {
    CTreeViewModel::Item* i = m_model.Find(item);
    if (!i) return FALSE;
    i->text = CString(text);
    if (m_view) m_view->ItemChanged(item);
    return TRUE;
  });
}

BOOL CXHtmlTreeCore::SetItemData(HTREEITEM item, DWORD_PTR data) {
  return CallOnUiThread([&]() -> BOOL {
    CTreeViewModel::Item* i = m_model.Find(item);
    if (!i) return FALSE;
    i->data = data;
    return TRUE;
  });
}

DWORD_PTR CXHtmlTreeCore::GetItemData(HTREEITEM item) {
  return CallOnUiThread([&]() -> DWORD_PTR {
    const CTreeViewModel::Item* i = m_model.Find(item);
    return i ? i->data : 0;
  });
}

UINT CXHtmlTreeCore::GetItemState(HTREEITEM item, UINT mask) {
  return CallOnUiThread([&] { return m_model.GetState(item) & mask; });
}

// An item the model does not know yields FALSE and no repaint.
BOOL CXHtmlTreeCore::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  return CallOnUiThread([&]() -> BOOL {
    if (!m_model.Exists(item)) return FALSE;
    TvSetState(item, state, mask);
    return TRUE;
  });
}

// Unknown items report image 0.
int CXHtmlTreeCore::GetItemImage(HTREEITEM item) {
  return CallOnUiThread([&] {
    const CTreeViewModel::Item* i = m_model.Find(item);
    return i ? i->image : 0;
  });
}

// Yields 0 when there is no record, including while Busy is set.
BOOL CXHtmlTreeCore::IsSeparator(HTREEITEM item) {
  return CallOnUiThread([&]() -> BOOL {
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    return r ? r->Separator : 0;
  });
}

HTREEITEM CXHtmlTreeCore::GetRootItem() {
  return CallOnUiThread([&] { return m_model.GetRoot(); });
}
HTREEITEM CXHtmlTreeCore::GetParentItem(HTREEITEM item) {
  return CallOnUiThread([&] { return m_model.GetParent(item); });
}
HTREEITEM CXHtmlTreeCore::GetChildItem(HTREEITEM item) {
  // A null item yields null without asking the model.
  return CallOnUiThread([&]() -> HTREEITEM { return item ? m_model.GetChild(item) : nullptr; });
}
HTREEITEM CXHtmlTreeCore::GetNextSiblingItem(HTREEITEM item) {
  return CallOnUiThread([&] { return m_model.GetNextSibling(item); });
}
HTREEITEM CXHtmlTreeCore::GetPrevSiblingItem(HTREEITEM item) {
  return CallOnUiThread([&] { return m_model.GetPrevSibling(item); });
}
HTREEITEM CXHtmlTreeCore::GetNextVisibleItem(HTREEITEM item) {
  return CallOnUiThread([&] { return m_model.GetNextVisible(item); });
}
HTREEITEM CXHtmlTreeCore::GetPrevVisibleItem(HTREEITEM item) {
  return CallOnUiThread([&] { return m_model.GetPrevVisible(item); });
}
HTREEITEM CXHtmlTreeCore::GetSelectedItem() {
  return CallOnUiThread([&] { return m_model.Selection(); });
}
HTREEITEM CXHtmlTreeCore::GetDropHilightItem() {
  return CallOnUiThread([&] { return m_model.DropHighlight(); });
}
BOOL CXHtmlTreeCore::ItemHasChildren(HTREEITEM item) {
  return CallOnUiThread([&]() -> BOOL { return m_model.HasChildren(item) ? TRUE : FALSE; });
}
UINT CXHtmlTreeCore::GetCount() {
  return CallOnUiThread([&] { return static_cast<UINT>(m_model.Count()); });
}
// Counts records in the map, kept apart from the model's item count that GetCount reports.
size_t CXHtmlTreeCore::GetRecordCount() {
  return CallOnUiThread([&] { return m_map.size(); });
}

// SelectItem and CollapseAll run while the records still exist, so Expand can still update them
// and send expansion messages. The view hears AllItemsDeleted before the records are freed. Busy
// is saved and restored, so a call from Initialize keeps it at 1.
BOOL CXHtmlTreeCore::DeleteAllItems() {
  return CallOnUiThread([&]() -> BOOL {
    SelectItem(nullptr);
    CollapseAll();
    const int saved = Busy;
    Busy = 1;
    m_model.DeleteAll();
    if (m_view) m_view->AllItemsDeleted();
    DeleteItemData();
    Busy = saved;
    return TRUE;
  });
}

// Busy is raised during the clear so that GetItemDataStruct returns null instead of touching
// records being freed.
void CXHtmlTreeCore::DeleteItemData() {
  CallOnUiThread([&] {
    const int saved = Busy;
    Busy = 1;
    m_map.clear();
    Busy = saved;
  });
}

BOOL CXHtmlTreeCore::SelectItem(HTREEITEM item) {
  return CallOnUiThread([&]() -> BOOL {
    HTREEITEM current = m_model.Selection();
    // Reselecting the current item returns TRUE and sends no notification.
    if (item == current) return TRUE;
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    if (r && r->Enabled) {
      // The control tells its parent first; the parent reflects the notification back to the control,
      // which then keeps the tree-view's own notification of the same change from the owner.
      if (IsWindow(NotifyTarget()) && OnSelchanged(nullptr, item) == 0) NotifySelChanged(nullptr, item);
      return TvSelect(item);
    }
    // Null, unknown or disabled items leave the selection as it was. TvSelect(current) returns
    // TRUE at once because the item equals the old selection.
    if (current) return TvSelect(current);
    return TRUE;
  });
}

BOOL CXHtmlTreeCore::SelectDropTarget(HTREEITEM item) {
  return CallOnUiThread([&]() -> BOOL {
    HTREEITEM old = m_model.DropHighlight();
    m_model.SetDropHighlight(item);
    // Both the previous and the new highlight are repainted, so clearing with null also repaints
    // the old one.
    if (m_view) {
      if (old) m_view->ItemChanged(old);
      if (m_model.DropHighlight()) m_view->ItemChanged(m_model.DropHighlight());
    }
    return TRUE;
  });
}

BOOL CXHtmlTreeCore::Expand(HTREEITEM item, UINT code) {
  return CallOnUiThread([&]() -> BOOL {
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    // The record's Expanded flag changes only for enabled items that have children and a record.
    // HasBeenExpanded, once set, is never cleared here.
    if (item && m_model.HasChildren(item) && r && r->Enabled) {
      const int old = r->Expanded;
      if (code == TVE_COLLAPSE || code == TVE_COLLAPSERESET) {
        r->Expanded = 0;
      } else if (code == TVE_EXPAND) {
        r->Expanded = 1;
      } else if (code == TVE_TOGGLE) {
        r->Expanded = old ? 0 : 1;
      }
      if (r->Expanded) r->HasBeenExpanded = 1;
      if (r->Expanded != old) SendRegisteredMessage(WM_XHTMLTREE_ITEM_EXPANDED, item, r->Expanded);
    }
    // The model's expansion is applied by TvExpand after the record check, whatever that check
    // decided.
    return TvExpand(item, code);
  });
}

void CXHtmlTreeCore::ExpandBranch(HTREEITEM item) {
  CallOnUiThread([&] {
    // Walks depth first, expanding each parent before its children. Leaves end the recursion.
    if (!item || !m_model.HasChildren(item)) return;
    Expand(item, TVE_EXPAND);
    const std::vector<HTREEITEM> children = m_model.Children(item);
    for (HTREEITEM c : children) ExpandBranch(c);
  });
}

void CXHtmlTreeCore::CollapseBranch(HTREEITEM item) {
  CallOnUiThread([&] {
    if (!item || !m_model.HasChildren(item)) return;
    Expand(item, TVE_COLLAPSE);
    const std::vector<HTREEITEM> children = m_model.Children(item);
    // front() relies on the HasChildren check above. When the first child is a leaf, none of the
    // children are descended into.
    if (!m_model.HasChildren(children.front())) return;
    for (HTREEITEM c : children) CollapseBranch(c);
  });
}

void CXHtmlTreeCore::CollapseAll() {
  CallOnUiThread([&] {
    // An empty tree is left untouched. Otherwise every top-level branch is collapsed, the root is
    // selected and the view scrolls back to the left edge.
    if (m_model.Count() == 0) return;
    const std::vector<HTREEITEM> top = m_model.Children(TVI_ROOT);
    for (HTREEITEM t : top) CollapseBranch(t);
    SelectItem(m_model.GetRoot());
    if (m_view) m_view->ScrollLeft();
  });
}

// ---- check boxes ----

BOOL CXHtmlTreeCore::CreateCheckboxImages() {
  // StateImages is set even when there is no view or building fails; the result reports only the
  // build.
  return CallOnUiThread([&]() -> BOOL {
    StateImages = true;
    return (m_view && m_view->BuildCheckboxImages(CheckImageSize, BackColor)) ? TRUE : FALSE;
  });
}

int CXHtmlTreeCore::GetStateImageIndex(HTREEITEM item) {
  return CallOnUiThread([&]() -> int {
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    if (!r) return 0;
    int index;
    // With smart check, an item that has descendants shows their state. Example: 3 descendants
    // with 1 checked gives kMixed; 3 of 3 gives kChecked; 0 gives kUnchecked.
    if (SmartCheck && r->DescendantCount != 0) {
      index = r->CheckedCount == 0 ? kUnchecked : (r->CheckedCount == r->DescendantCount ? kChecked : kMixed);
    } else {
      index = r->Checked ? kChecked : kUnchecked;
    }
    if (!r->Enabled) index += kDisabledImageOffset;
    return index;
  });
}

CXHtmlTreeCore& CXHtmlTreeCore::SetCheck(HTREEITEM item, BOOL check) {
  CallOnUiThread([&] {
    // Nothing happens, not even the message or the observer, for a null item, with check boxes
    // off, or for an unknown, disabled or separator item.
    if (!item || !CheckBoxes) return;
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    if (!r || !r->Enabled || r->Separator) return;
    const int value = check ? 1 : 0;
    const int old = r->Checked;
    r->Checked = value;
    // This image is drawn from the counts as they were before the change. SetCheckSubtree redraws
    // the item once it has reset them.
    TvSetStateImage(item, GetStateImageIndex(item));
    // Unchecking a mixed item (its own flag already 0) must still clear the checked items below it.
    if (SmartCheck && (value != old || (!value && r->CheckedCount != 0))) {
      // Items that turn checked or unchecked: the descendants that change and the item when it changes.
      int delta = value ? r->DescendantCount - r->CheckedCount + (1 - old) : -(r->CheckedCount + old);
      // Example: checking an unchecked item with 4 descendants, 1 of them checked, gives delta 4 −
      // 1 + 1 = 4. Unchecking a checked item with 2 checked descendants gives −3.
      SetCheckSubtree(item, value);
      for (HTREEITEM a = m_model.GetParent(item); a; a = m_model.GetParent(a)) delta = UpdateParentCheckCount(a, delta);
    }
    // The message and the observer fire even when the value did not change.
    SendRegisteredMessage(WM_XHTMLTREE_CHECKBOX_CLICKED, item, value);
    if (CheckObserver) CheckObserver(item, value);
  });
  return *this;
}

BOOL CXHtmlTreeCore::GetCheck(HTREEITEM item) {
  return CallOnUiThread([&]() -> BOOL {
    if (!CheckBoxes || !item) return FALSE;
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    if (!r) return FALSE;
    // With smart check and descendants the item's own flag is ignored. It counts as checked only
    // when every descendant is checked.
    if (!SmartCheck || r->DescendantCount == 0) return r->Checked ? TRUE : FALSE;
    return (r->CheckedCount != 0 && r->CheckedCount == r->DescendantCount) ? TRUE : FALSE;
  });
}

// Sets one item's flag, counts and image without touching ancestors or sending notifications.
// Disabled and unknown items are skipped.
void CXHtmlTreeCore::SetItemCheckState(HTREEITEM item, BOOL check) {
  CallOnUiThread([&] {
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    if (!r || !r->Enabled) return;
    if (r->Separator) {
      // Separators get state image 0, which means no check box, and keep their flag.
      TvSetStateImage(item, 0);
      return;
    }
    r->Checked = check ? 1 : 0;
    int index;
    if (check) {
      r->CheckedCount = std::max(r->DescendantCount, 0);
      index = kChecked;
    } else {
      r->CheckedCount = 0;
      index = kUnchecked;
    }
    // Keeps the disabled-offset bits of the image the item shows now.
    index |= m_model.GetStateImage(item) & kDisabledImageOffset;
    TvSetStateImage(item, index);
  });
}

void CXHtmlTreeCore::SetCheckSubtree(HTREEITEM item, BOOL check) {
  CallOnUiThread([&] {
    // Covers the item and every descendant, the item first. A child with children is set inside
    // its own recursion and set again just after it.
    SetItemCheckState(item, check);
    const std::vector<HTREEITEM> children = m_model.Children(item);
    for (HTREEITEM c : children) {
      if (m_model.HasChildren(c)) SetCheckSubtree(c, check);
      SetItemCheckState(c, check);
    }
  });
}

// Adds delta to the item's checked-descendant count, clamped at 0, and recomputes its flag as "all
// descendants checked". Its own flip is added to the returned delta for the next ancestor.
// Example: 3 descendants, 2 checked, delta +1 gives 3 == 3, so the item turns checked and 2 is
// returned.
int CXHtmlTreeCore::UpdateParentCheckCount(HTREEITEM item, int delta) {
  return CallOnUiThread([&]() -> int {
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    if (!r) return delta;
    r->CheckedCount = std::max(r->CheckedCount + delta, 0);
    const int old = r->Checked;
    r->Checked = (r->CheckedCount == r->DescendantCount) ? 1 : 0;
    if (r->Checked != old) delta += r->Checked ? 1 : -1;
    TvSetStateImage(item, GetStateImageIndex(item));
    return delta;
  });
}

int CXHtmlTreeCore::AddChildCount(HTREEITEM item, int delta) {
  return CallOnUiThread([&]() -> int {
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    // Unknown items report 0 and change nothing. The count is clamped so it never goes below 0.
    if (!r) return 0;
    r->DescendantCount = std::max(r->DescendantCount + delta, 0);
    return r->DescendantCount;
  });
}

LRESULT CXHtmlTreeCore::SendRegisteredMessage(UINT message, HTREEITEM item, LPARAM lParam) {
  // This runs on the calling thread. The stack record is valid only during the synchronous
  // SendMessage, and with no live target the result is 0.
  HWND target = NotifyTarget();
  if (!IsWindow(target)) return 0;
  TreeNotifyRecord record;
  record.hwndFrom = m_hWnd;
  record.idFrom = CtrlId;
  record.hItem = item;
  return SendMessage(target, message, reinterpret_cast<WPARAM>(&record), lParam);
}

// ---- tree-view part ----

BOOL CXHtmlTreeCore::TvSelect(HTREEITEM item) {
  // A non-null unknown item fails. A nonzero OnSelchanging result vetoes the change before any
  // state bit moves.
  HTREEITEM old = m_model.Selection();
  if (item == old) return TRUE;
  if (item && !m_model.Exists(item)) return FALSE;
  if (OnSelchanging(item)) return FALSE;
  m_model.SetState(old, 0, TVIS_SELECTED);
  m_model.SetSelection(item);
  m_model.SetState(item, TVIS_SELECTED, TVIS_SELECTED);
  if (m_view) m_view->SelectionChanged(item);
  // As in SelectItem, the owner gets TVN_SELCHANGED only when OnSelchanged returns 0.
  if (OnSelchanged(old, item) == 0) NotifySelChanged(old, item);
  return TRUE;
}

BOOL CXHtmlTreeCore::TvExpand(HTREEITEM item, UINT code) {
  // Only the low two bits of the code are read, so any other value returns FALSE. The view hears
  // only a real change, but TRUE is returned even when nothing changed.
  if (!m_model.HasChildren(item)) return FALSE;
  const bool was = (m_model.GetState(item) & TVIS_EXPANDED) != 0;
  bool now = was;
  switch (code & 0x3) {
    case TVE_COLLAPSE: now = false; break;
    case TVE_EXPAND: now = true; break;
    case TVE_TOGGLE: now = !was; break;
    default: return FALSE;
  }
  m_model.SetState(item, now ? TVIS_EXPANDED : 0, TVIS_EXPANDED);
  if (now != was && m_view) m_view->ItemExpanded(item, now);
  return TRUE;
}

void CXHtmlTreeCore::TvSetStateImage(HTREEITEM item, int index) {
  // Items the model does not know are skipped without a repaint.
  if (!m_model.Exists(item)) return;
  m_model.SetStateImage(item, index);
  if (m_view) m_view->ItemChanged(item);
}

void CXHtmlTreeCore::TvSetState(HTREEITEM item, UINT state, UINT mask) {
  m_model.SetState(item, state, mask);
  if (m_view) m_view->ItemChanged(item);
}

void CXHtmlTreeCore::NotifySelChanged(HTREEITEM oldItem, HTREEITEM newItem) {
  // Only hdr and the two hItem fields are filled in. The NMTREEVIEW lives on the stack for the
  // synchronous send, with CtrlId as wParam.
  HWND target = NotifyTarget();
  if (!IsWindow(target)) return;
  NMTREEVIEW nm;
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = CtrlId;
  nm.hdr.code = TVN_SELCHANGEDW;
  nm.itemOld.hItem = oldItem;
  nm.itemNew.hItem = newItem;
  SendMessage(target, WM_NOTIFY, CtrlId, reinterpret_cast<LPARAM>(&nm));
}

// ---- colours ----

void CXHtmlTreeCore::SetDefaultColors() {
  // Own background and text colours override the system ones. The disabled, highlight and
  // separator colours always come from SysColors.
  BackColor = SysColors.Window;
  TextColor = SysColors.WindowText;
  DisabledTextColor = SysColors.GrayText;
  HighlightColor = SysColors.Highlight;
  HighlightTextColor = SysColors.HighlightText;
  SeparatorColor = SysColors.GrayText;
  if (OwnBackColor != kNoColor) BackColor = OwnBackColor;
  if (OwnTextColor != kNoColor) TextColor = OwnTextColor;
}

BOOL CXHtmlTreeCore::EnableWindow(BOOL enable) {
  return CallOnUiThread([&]() -> BOOL {
    // The result is the previous disabled state, TRUE when the control was disabled. Disabling
    // ignores the own colours; enabling brings them back.
    const BOOL wasDisabled = m_enabled ? FALSE : TRUE;
    m_enabled = enable != 0;
    if (enable) {
      BackColor = OwnBackColor != kNoColor ? OwnBackColor : SysColors.Window;
      TextColor = OwnTextColor != kNoColor ? OwnTextColor : SysColors.WindowText;
    } else {
      BackColor = DarkenColor(SysColors.Window);
      TextColor = SysColors.GrayText;
    }
    if (m_view) m_view->ControlChanged();
    return wasDisabled;
  });
}

BOOL CXHtmlTreeCore::IsWindowEnabled() {
  return CallOnUiThread([&]() -> BOOL { return m_enabled ? TRUE : FALSE; });
}

TreeItemColors CXHtmlTreeCore::GetItemColors(HTREEITEM item) {
  // Items without a record use the control's text and background. A record's DrawState colours
  // take over, and kNoColor entries fall back below.
  TreeItemColors c;
  c.Text = TextColor;
  c.TextBack = BackColor;
  c.Fill = BackColor;
  XHTMLTREEDATA* r = GetItemDataStruct(item);
  const bool selected = item && item == m_model.Selection();
  if (r) {
    c.Text = r->DrawState.TextColor;
    c.TextBack = r->DrawState.TextBackColor;
    c.Fill = r->DrawState.FillColor;
    c.Enabled = r->Enabled != 0;
    // Selected or drop-highlighted items get the highlight background. Disabled text takes
    // precedence over highlight text.
    const bool lit = selected || (m_model.GetState(item) & TVIS_DROPHILITED);
    if (lit) c.TextBack = HighlightColor;
    if (!c.Enabled) {
      c.Text = DisabledTextColor;
    } else if (lit) {
      c.Text = HighlightTextColor;
    }
  }
  // Fallback order: fill goes to BackColor; text goes to SeparatorColor for separators, otherwise
  // TextColor; text background goes to the resolved fill.
  if (c.Fill == kNoColor) c.Fill = BackColor;
  if (r && r->Separator) {
    c.Separator = true;
    if (c.Text == kNoColor) c.Text = SeparatorColor;
    if (selected) c.Fill = HighlightColor;
  } else if (c.Text == kNoColor) {
    c.Text = TextColor;
  }
  if (c.TextBack == kNoColor) c.TextBack = c.Fill;
  return c;
}

int CXHtmlTreeCore::GetImageWidth(HTREEITEM item) {
  // A negative width marks an item drawn without an image. Example: with 16-pixel images and
  // kNoImageIndex the result is −16. No normal image list gives 0.
  if (!item || m_normalImageWidth <= 0) return 0;
  const CTreeViewModel::Item* i = m_model.Find(item);
  return (i && i->image == kNoImageIndex) ? -m_normalImageWidth : m_normalImageWidth;
}

BOOL CXHtmlTreeCore::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) {
  if (!rect || !m_view || !m_view->GetViewItemRect(item, rect, textOnly != 0)) return FALSE;
  // For the text rectangle, an imageless item is moved left by the image width. Its right edge
  // comes from the TextRight that SetItemTextRight stored while drawing.
  if (textOnly) {
    const int w = GetImageWidth(item);
    if (w < 0) {
      rect->left += w;
      rect->right += w;
    }
    if (XHTMLTREEDATA* r = GetItemDataStruct(item)) rect->right = r->DrawState.TextRight;
  }
  return TRUE;
}

void CXHtmlTreeCore::SetItemTextRight(HTREEITEM item, int right) {
  if (XHTMLTREEDATA* r = GetItemDataStruct(item)) r->DrawState.TextRight = right;
}

void CXHtmlTreeCore::OnFirstDraw(bool hasNormalImageList) {
  // Runs once after creation, Initialize or OnSize, since those set FirstDraw. Clearing ShowImages
  // affects only items inserted afterwards.
  if (!FirstDraw) return;
  if (ToolTips) UpdateToolTips();
  if (!hasNormalImageList) ShowImages = 0;
  FirstDraw = 0;
}
