// Mouse and keyboard decisions, selection notifications and tooltips of the check-box tree.
#include "treectrl/xhtml_tree_core.h"

#include "platform/ui_call.h"

// Clears the selected state of the current selection before the press is handled. A supplied
// default handler replaces the fallback, which toggles expansion on the button or selects the
// item. OnClick then applies any check-box toggle, and the clicked item is selected, made drop
// target and marked selected again. A null item still reaches OnClick, SelectItem and
// SelectDropTarget.
void CXHtmlTreeCore::OnLButtonDown(HTREEITEM item, UINT hitFlags, const std::function<void()>& defaultProcessing) {
  HTREEITEM current = m_model.Selection();
  if (current) TvSetState(current, 0, TVIS_SELECTED);
  if (defaultProcessing) {
    defaultProcessing();
  } else if (item && (hitFlags & TVHT_ONITEMBUTTON)) {
    TvExpand(item, TVE_TOGGLE);
  } else if (item && (hitFlags & TVHT_ONITEM)) {
    TvSelect(item);
  }
  // The tree-view reports the click (NM_CLICK) at the end of its own handling of the press.
  OnClick(item, hitFlags);
  SelectItem(item);
  SelectDropTarget(item);
  if (item) TvSetState(item, TVIS_SELECTED, TVIS_SELECTED);
  // Equality, not a bit test: the notification is sent only when the flags are exactly
  // TVHT_ONITEMLABEL.
  if (item && hitFlags == TVHT_ONITEMLABEL) {
    SendMessage(NotifyWnd, WM_TREE_ITEM_CLICKED, hitFlags, static_cast<LPARAM>(IntFromHandle(item)));
  }
}

void CXHtmlTreeCore::OnRButtonDown(HTREEITEM item, UINT hitFlags, const std::function<void()>& defaultProcessing) {
  // An empty model ends here, so GetRoot below never runs on an empty tree.
  if (m_model.Count() == 0) return;
  HTREEITEM first = m_model.GetRoot();
  // Only the root's selected flag is cleared, not the current selection's.
  if (m_model.GetState(first) & TVIS_SELECTED) TvSetState(first, 0, TVIS_SELECTED);
  if (defaultProcessing) defaultProcessing();
  SelectItem(item);
  SelectDropTarget(item);
  if (item) TvSetState(item, TVIS_SELECTED, TVIS_SELECTED);
  // The message goes to MainWnd when one is set, otherwise to NotifyWnd.
  SendMessage(MainWnd ? MainWnd : NotifyWnd, WM_TREE_ITEM_RCLICKED, hitFlags,
              static_cast<LPARAM>(IntFromHandle(item)));
}

// Always returns TRUE. The check toggles only for a hit on the state icon of an enabled,
// non-separator item while the tree is not read-only; items without data do nothing.
BOOL CXHtmlTreeCore::OnClick(HTREEITEM item, UINT hitFlags) {
  XHTMLTREEDATA* r = GetItemDataStruct(item);
  if (!r || r->Separator) return TRUE;
  if ((hitFlags & TVHT_ONITEMSTATEICON) && r->Enabled && !ReadOnly) {
    SetCheck(item, r->Checked ? FALSE : TRUE);
    if (SelectFollowsCheck) SelectItem(item);
    // The hot look of the new state stays until the check operations next set the image.
    TvSetStateImage(item, GetStateImageIndex(item) + kHotImageOffset);
  }
  return TRUE;
}

LRESULT CXHtmlTreeCore::OnDblclk(HTREEITEM item, UINT hitFlags) {
  LRESULT result = 0;
  // Returning 1 for a disabled item blocks default handling. For an item with children, the
  // record's own Expanded flag flips, HasBeenExpanded is set, and the new state goes out with the
  // registered message.
  if (item && (hitFlags & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) {
    XHTMLTREEDATA* r = GetItemDataStruct(item);
    if (r && !r->Enabled) {
      result = 1;
    } else if (r && m_model.HasChildren(item)) {
      r->Expanded = r->Expanded ? 0 : 1;
      r->HasBeenExpanded = 1;
      SendRegisteredMessage(WM_XHTMLTREE_ITEM_EXPANDED, item, r->Expanded);
    }
  }
  return result;
}

LRESULT CXHtmlTreeCore::OnSelchanging(HTREEITEM newItem) {
  XHTMLTREEDATA* r = GetItemDataStruct(newItem);
  // A nonzero result blocks selecting a disabled item; an item without data may be selected.
  return (r && !r->Enabled) ? 1 : 0;
}

LRESULT CXHtmlTreeCore::OnSelchanged(HTREEITEM oldItem, HTREEITEM newItem) {
  LRESULT result = 0;
  XHTMLTREEDATA* r = GetItemDataStruct(newItem);
  // A disabled target puts the selection back on oldItem. Reporting the same item twice also
  // returns 1. LastSelChanged is stored only on 0: after A is accepted, a second report of A
  // returns 1.
  if (r && !r->Enabled) {
    if (oldItem) SelectItem(oldItem);
    result = 1;
  } else if (newItem == LastSelChanged) {
    result = 1;
  }
  if (result == 0) LastSelChanged = newItem;
  return result;
}

void CXHtmlTreeCore::OnViewSelectionChanged(HTREEITEM newItem) {
  HTREEITEM old = m_model.Selection();
  if (newItem == old) return;
  m_model.SetState(old, 0, TVIS_SELECTED);
  m_model.SetSelection(newItem);
  m_model.SetState(newItem, TVIS_SELECTED, TVIS_SELECTED);
  // NotifySelChanged runs only when OnSelchanged accepts the change.
  if (OnSelchanged(old, newItem) == 0) NotifySelChanged(old, newItem);
}

void CXHtmlTreeCore::OnViewItemExpanded(HTREEITEM item, bool expanded) {
  m_model.SetState(item, expanded ? TVIS_EXPANDED : 0, TVIS_EXPANDED);
}

BOOL CXHtmlTreeCore::PreTranslateMessage(UINT message, UINT key) {
  // Space toggles the selection's check and is consumed even when nothing toggles, such as with no
  // selection or a separator.
  if (message == WM_CHAR && key == VK_SPACE && CheckBoxes && !ReadOnly) {
    HTREEITEM sel = m_model.Selection();
    XHTMLTREEDATA* r = GetItemDataStruct(sel);
    if (r && !r->Separator) SetCheck(sel, r->Checked ? FALSE : TRUE);
    return TRUE;
  }
  if (message != WM_KEYDOWN) return FALSE;
  HTREEITEM sel = m_model.Selection();
  XHTMLTREEDATA* r = GetItemDataStruct(sel);
  if (key == VK_RIGHT || key == VK_LEFT) {
    // Items with a DescendantCount of zero, or disabled ones, fall through to the later key
    // checks.
    if (r && r->Enabled && r->DescendantCount != 0) {
      if (key == VK_RIGHT && !r->Expanded) {
        Expand(sel, TVE_EXPAND);
        return TRUE;
      }
      if (key == VK_LEFT && r->Expanded) {
        Expand(sel, TVE_COLLAPSE);
        return TRUE;
      }
    }
  }
  if ((key == VK_DOWN || key == VK_UP) && sel) {
    HTREEITEM next = sel;
    // Walks visible items in the key's direction, skipping disabled items and items without data.
    // If the walk runs off the end, next is null and the key goes to later checks.
    for (;;) {
      next = key == VK_DOWN ? m_model.GetNextVisible(next) : m_model.GetPrevVisible(next);
      if (!next) break;
      XHTMLTREEDATA* nr = GetItemDataStruct(next);
      if (nr && nr->Enabled) break;
    }
    if (next) {
      SelectItem(next);
      return TRUE;
    }
  }
  if (key == VK_MULTIPLY && sel) {
    // Expands the whole branch, then scrolls it into view and back to the left edge.
    ExpandBranch(sel);
    if (m_view) {
      m_view->EnsureVisible(sel);
      m_view->ScrollLeft();
    }
    return TRUE;
  }
  if ((key == VK_ADD || key == VK_SUBTRACT) && sel) {
    Expand(sel, key == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE);
    return TRUE;
  }
  // FALSE leaves the message to normal processing.
  return FALSE;
}

// ---- tooltips ----

void CXHtmlTreeCore::UpdateToolTips() {
  // Rebuilds one tool per visible row with ids from 10000. For RowHeight 16, row 2 covers y 32 to
  // 47. A negative VisibleCount adds no tools and stores 0.
  if (!ToolTipCtrl) return;
  const TreeViewMetrics m = m_view ? m_view->Metrics() : TreeViewMetrics{};
  ToolTipCtrl->MaxTipWidth = GetTipWidth();
  ToolTipCtrl->Tools.clear();
  const int h = m.RowHeight;
  for (int i = 0; i < m.VisibleCount; ++i) {
    CXHtmlToolTip::Tool tool;
    tool.Id = 10000 + static_cast<UINT>(i);
    tool.Rect = RECT{0, i * h, m.ClientWidth, i * h + h - 1};
    ToolTipCtrl->Tools.push_back(tool);
  }
  ToolCount = m.VisibleCount > 0 ? m.VisibleCount : 0;
  SendRegisteredMessage(WM_XHTMLTREE_INIT_TOOLTIP, nullptr, reinterpret_cast<LPARAM>(ToolTipCtrl.get()));
}

int CXHtmlTreeCore::GetTipWidth() {
  const TreeViewMetrics m = m_view ? m_view->Metrics() : TreeViewMetrics{};
  // The width depends on whether the notify target is a live window and on the tree and parent
  // widths.
  return TipWidth(IsWindow(NotifyTarget()), m.WindowWidth, m.ParentWidth);
}

BOOL CXHtmlTreeCore::PrepareToolTip(HTREEITEM item, UINT hitFlags, int clientRight, CString* text) {
  // Clearing first means every FALSE return leaves an empty text.
  if (text) text->Empty();
  XHTMLTREEDATA* r = GetItemDataStruct(item);
  if (!item || !(hitFlags & TVHT_ONITEM) || !r || r->Separator) return FALSE;
  // Only texts cut at the right edge get a tip.
  if (r->DrawState.TextRight <= clientRight - 3) return FALSE;
  if (ToolTipCtrl &&
      SendRegisteredMessage(WM_XHTMLTREE_DISPLAY_TOOLTIP, item, reinterpret_cast<LPARAM>(ToolTipCtrl.get())) != 0) {
    return FALSE;
  }
  if (text) *text = GetItemText(item);
  if (ToolTipCtrl) ToolTipCtrl->MaxTipWidth = GetTipWidth();
  return TRUE;
}

BOOL CXHtmlTreeCore::OnToolTipText(UINT toolId, HTREEITEM item, UINT hitFlags, int clientRight, CString* tip) {
  if (tip) tip->Empty();
  // Tool id 0 returns TRUE with an empty tip. Every other id returns FALSE, and tip is filled only
  // when a tip applies.
  if (toolId == 0) return TRUE;
  CString text;
  if (PrepareToolTip(item, hitFlags, clientRight, &text) && tip) *tip = CutToolTipText(text);
  return FALSE;
}
