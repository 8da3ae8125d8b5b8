// CXHtmlTree: maps wx events and drawing of the generic tree onto CXHtmlTreeCore.
#include "treectrl/xhtml_tree.h"

#include <wx/imaglist.h>
#include <wx/settings.h>

#include <memory>

// HitTestAt passes wx's bits straight to HitFlagsFromWx, so these equalities are checked at
// compile time.
static_assert(wxTREE_HITTEST_ONITEMLABEL == kWxHitOnItemLabel && wxTREE_HITTEST_ONITEMSTATEICON == kWxHitOnItemStateIcon &&
                  wxTREE_HITTEST_ONITEMBUTTON == kWxHitOnItemButton && wxTREE_HITTEST_ONITEMICON == kWxHitOnItemIcon &&
                  wxTREE_HITTEST_ONITEMINDENT == kWxHitOnItemIndent && wxTREE_HITTEST_ONITEMRIGHT == kWxHitOnItemRight &&
                  wxTREE_HITTEST_ONITEMUPPERPART == kWxHitOnItemUpperPart &&
                  wxTREE_HITTEST_ONITEMLOWERPART == kWxHitOnItemLowerPart && wxTREE_HITTEST_NOWHERE == kWxHitNowhere,
              "wx hit-test bits differ from the ones the core translates");

namespace {

// Only red, green and blue cross between COLORREF and wxColour; alpha is not carried.
wxColour ToWxColour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF FromWxColour(const wxColour& c) { return RGB(c.Red(), c.Green(), c.Blue()); }

wxString ToWxString(const CString& s) { return wxString::FromUTF8(s.ToUtf8().c_str()); }

// Holds a flag for the duration of a scope.
class FlagScope {
 public:
  // The previous value is saved and restored, so nested scopes on the same flag unwind correctly.
  explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
  ~FlagScope() { m_flag = m_old; }

 private:
  bool& m_flag;
  bool m_old;
};

// The hidden root makes the core's top-level items show as roots; wxTR_SINGLE allows one selected
// item.
constexpr long kTreeStyle = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_NONE;

}  // namespace

CXHtmlTree::CXHtmlTree() : NotifyWnd(m_core.NotifyWnd), MainWnd(m_core.MainWnd), ParentWnd(m_core.ParentWnd) {}

CXHtmlTree::CXHtmlTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) : CXHtmlTree() {
  Create(parent, id, pos, size);
}

CXHtmlTree::~CXHtmlTree() {
  // Detaching the view comes first, before the image lists are forgotten and the base class runs.
  m_core.SetView(nullptr);
  // Neither image list belongs to the control: forget both before the base class tears the items down.
  wxTreeCtrl::SetStateImageList(nullptr);
  wxTreeCtrl::SetImageList(nullptr);
}

bool CXHtmlTree::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  // Failure here returns before the core gets a view or any event is bound.
  if (!wxTreeCtrl::Create(parent, id, pos, size, kTreeStyle)) return false;
  m_core.CtrlId = static_cast<UINT>(id);
  // The hidden root exists before any core item, since ItemInserted hangs top-level items under
  // it.
  m_hiddenRoot = AddRoot(wxString());
  // System colours are read before SetDefaultColors, and ControlChanged then applies the core's
  // colours and enabled state.
  ReadSystemColours();
  m_core.SetDefaultColors();
  m_core.SetView(this);
  BindEvents();
  ControlChanged();
  return true;
}

void CXHtmlTree::BindEvents() {
  Bind(wxEVT_LEFT_DOWN, &CXHtmlTree::OnLeftDown, this);
  Bind(wxEVT_RIGHT_DOWN, &CXHtmlTree::OnRightDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CXHtmlTree::OnLeftDClick, this);
  Bind(wxEVT_KEY_DOWN, &CXHtmlTree::OnKeyDown, this);
  Bind(wxEVT_CHAR, &CXHtmlTree::OnChar, this);
  Bind(wxEVT_TREE_SEL_CHANGING, &CXHtmlTree::OnSelChanging, this);
  Bind(wxEVT_TREE_SEL_CHANGED, &CXHtmlTree::OnSelChanged, this);
  Bind(wxEVT_TREE_ITEM_EXPANDED, &CXHtmlTree::OnExpandedOrCollapsed, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSED, &CXHtmlTree::OnExpandedOrCollapsed, this);
  Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &CXHtmlTree::OnGetToolTip, this);
  // The core decides what a press on a check box does; the widget's own reaction is suppressed.
  Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [](wxTreeEvent&) {});
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    m_core.OnSize();
    // Skip keeps wx's own size and paint handling running after the core is told.
    e.Skip();
  });
  Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
    m_core.OnFirstDraw(GetImageList() != nullptr);
    e.Skip();
  });
  // After a colour scheme change the system colours are re-read, the core's defaults reset and
  // every item restyled.
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
    ReadSystemColours();
    m_core.SetDefaultColors();
    ControlChanged();
    e.Skip();
  });
}

void CXHtmlTree::ReadSystemColours() {
  m_core.SysColors.Window = FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  m_core.SysColors.WindowText = FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  m_core.SysColors.GrayText = FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  m_core.SysColors.Highlight = FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  m_core.SysColors.HighlightText = FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
}

void CXHtmlTree::SetThemed(bool themed) {
  m_themed = themed;
  // The image list is rebuilt only when the core uses state images, so the new renderer takes
  // effect at once.
  if (m_core.StateImages) m_core.CreateCheckboxImages();
}

void CXHtmlTree::SetNormalImageList(wxImageList* images) {
  wxTreeCtrl::SetImageList(images);
  int w = 0, h = 0;
  // The width comes from the first image; a null or empty list reports 0.
  if (images && images->GetImageCount() > 0) images->GetSize(0, w, h);
  m_core.SetNormalImageWidth(images ? w : 0);
}

wxTreeItemId CXHtmlTree::ToWx(HTREEITEM item) const {
  auto it = m_toWx.find(item);
  return it == m_toWx.end() ? wxTreeItemId() : it->second;
}

HTREEITEM CXHtmlTree::FromWx(const wxTreeItemId& id) const {
  // The hidden root and invalid ids have no entry and map to null.
  auto it = id.IsOk() ? m_fromWx.find(id.GetID()) : m_fromWx.end();
  return it == m_fromWx.end() ? nullptr : it->second;
}

void CXHtmlTree::HitTestAt(const wxPoint& pos, HTREEITEM* item, UINT* flags) {
  int wxFlags = 0;
  wxTreeItemId id = wxTreeCtrl::HitTest(pos, wxFlags);
  *item = FromWx(id);
  *flags = HitFlagsFromWx(wxFlags);
  // Clearing the on-item bits when no core item is hit stops the core acting on the hidden root or
  // on empty space.
  if (!*item) *flags &= ~TVHT_ONITEM;
}

// Hands a copy of the event to the widget's own handlers, skipping ours.
void CXHtmlTree::RunDefault(wxEvent& event) {
  // While m_inDefault is set, OnLeftDown and OnRightDown only Skip, so the cloned event reaches
  // wx's default handling without recursing into the core.
  FlagScope scope(m_inDefault);
  std::unique_ptr<wxEvent> copy(event.Clone());
  GetEventHandler()->ProcessEvent(*copy);
}

void CXHtmlTree::OnLeftDown(wxMouseEvent& event) {
  if (m_inDefault) return event.Skip();
  HTREEITEM item;
  UINT flags;
  HitTestAt(event.GetPosition(), &item, &flags);
  // The core calls the lambda only when it wants the widget's normal click behaviour.
  m_core.OnLButtonDown(item, flags, [&] { RunDefault(event); });
}

void CXHtmlTree::OnRightDown(wxMouseEvent& event) {
  if (m_inDefault) return event.Skip();
  HTREEITEM item;
  UINT flags;
  HitTestAt(event.GetPosition(), &item, &flags);
  m_core.OnRButtonDown(item, flags, [&] { RunDefault(event); });
}

void CXHtmlTree::OnLeftDClick(wxMouseEvent& event) {
  HTREEITEM item;
  UINT flags;
  HitTestAt(event.GetPosition(), &item, &flags);
  // The widget's double-click handling runs only when the core returns 0.
  if (m_core.OnDblclk(item, flags) == 0) event.Skip();
}

void CXHtmlTree::OnKeyDown(wxKeyEvent& event) {
  UINT vk = 0;
  // Only arrows and numpad *, + and - are translated; any other key goes straight to wx.
  switch (event.GetKeyCode()) {
    case WXK_LEFT: case WXK_NUMPAD_LEFT: vk = VK_LEFT; break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: vk = VK_RIGHT; break;
    case WXK_UP: case WXK_NUMPAD_UP: vk = VK_UP; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: vk = VK_DOWN; break;
    case WXK_NUMPAD_MULTIPLY: vk = VK_MULTIPLY; break;
    case WXK_NUMPAD_ADD: vk = VK_ADD; break;
    case WXK_NUMPAD_SUBTRACT: vk = VK_SUBTRACT; break;
    default: break;
  }
  // When the core reports the key handled, the event is not skipped and wx never sees it.
  if (vk && m_core.PreTranslateMessage(WM_KEYDOWN, vk)) return;
  event.Skip();
}

void CXHtmlTree::OnChar(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_SPACE && m_core.PreTranslateMessage(WM_CHAR, VK_SPACE)) return;
  event.Skip();
}

void CXHtmlTree::OnSelChanging(wxTreeEvent& event) {
  // Changes the control makes itself while m_syncing is set skip the core; otherwise a nonzero
  // answer vetoes the change.
  if (m_syncing) return;
  if (m_core.OnSelchanging(FromWx(event.GetItem()))) event.Veto();
}

void CXHtmlTree::OnSelChanged(wxTreeEvent& event) {
  if (m_syncing) return;
  HTREEITEM item = FromWx(event.GetItem());
  if (!item) return;  // the hidden root
  // The old selection is read before the core updates it, so both the old and the new item are
  // restyled.
  HTREEITEM old = m_core.Model().Selection();
  m_core.OnViewSelectionChanged(item);
  if (old) ApplyLook(old);
  ApplyLook(item);
}

void CXHtmlTree::OnExpandedOrCollapsed(wxTreeEvent& event) {
  if (HTREEITEM item = FromWx(event.GetItem())) {
    m_core.OnViewItemExpanded(item, event.GetEventType() == wxEVT_TREE_ITEM_EXPANDED);
  }
}

void CXHtmlTree::OnGetToolTip(wxTreeEvent& event) {
  HTREEITEM item = FromWx(event.GetItem());
  wxRect text;
  // The text rectangle's right edge is passed as exclusive, one past GetRight.
  if (item && GetBoundingRect(event.GetItem(), text, true)) m_core.SetItemTextRight(item, text.GetRight() + 1);
  HTREEITEM hit;
  UINT flags;
  HitTestAt(ScreenToClient(wxGetMousePosition()), &hit, &flags);
  // When the mouse is no longer over the asked-for item, a label hit is assumed so the core still
  // supplies its text.
  if (hit != item) flags = TVHT_ONITEMLABEL;  // the widget asks for the item it tracks under the mouse
  CString tip;
  m_core.OnToolTipText(10000, item, flags, GetClientSize().x, &tip);
  if (tip.IsEmpty()) {
    // An empty tip vetoes the event, so no tooltip is shown.
    event.Veto();
  } else {
    event.SetLabel(ToWxString(tip));
  }
}

void CXHtmlTree::ApplyLook(HTREEITEM item) {
  wxTreeItemId id = ToWx(item);
  if (!id.IsOk()) return;
  const TreeItemColors c = m_core.GetItemColors(item);
  wxTreeCtrl::SetItemTextColour(id, ToWxColour(c.Text));
  wxTreeCtrl::SetItemBackgroundColour(id, ToWxColour(c.TextBack));
  if (const XHTMLTREEDATA* r = m_core.GetItemDataStruct(item)) {
    const ItemDrawState& d = r->DrawState;
    // The bold weight is carried into the font built below, which is made only for italic,
    // underline or strike-out.
    if (d.Bold) wxTreeCtrl::SetItemBold(id, true);
    if (d.Italic || d.Underline || d.StrikeOut) {
      wxFont font = GetFont();
      font.SetWeight(d.Bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
      font.SetStyle(d.Italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
      font.SetUnderlined(d.Underline != 0);
      font.SetStrikethrough(d.StrikeOut != 0);
      wxTreeCtrl::SetItemFont(id, font);
    }
  }
}

// ---- ITreeView ----

void CXHtmlTree::ItemInserted(HTREEITEM item) {
  const CTreeViewModel& model = m_core.Model();
  const CTreeViewModel::Item* i = model.Find(item);
  wxTreeItemId parent = i->parent ? ToWx(i->parent) : m_hiddenRoot;
  // The wx item is built at the same index the model holds, found by a linear scan of the
  // siblings.
  if (!parent.IsOk()) return;
  const auto& siblings = model.Children(i->parent);
  size_t pos = 0;
  while (pos < siblings.size() && siblings[pos] != item) ++pos;
  const bool images = GetImageList() != nullptr;
  // -1 means no image to wx, used when there is no image list or the model says kNoImageIndex.
  const int image = (images && i->image != kNoImageIndex) ? i->image : -1;
  const int selImage = (images && i->selectedImage != kNoImageIndex) ? i->selectedImage : -1;
  // m_syncing keeps selection events raised by the insert away from the core.
  FlagScope scope(m_syncing);
  wxTreeItemId id = wxTreeCtrl::InsertItem(parent, pos, ToWxString(i->text), image, selImage);
  m_toWx[item] = id;
  m_fromWx[id.GetID()] = item;
  // ItemChanged then applies the state image, text and colours of the new item.
  ItemChanged(item);
}

void CXHtmlTree::AllItemsDeleted() {
  FlagScope scope(m_syncing);
  wxTreeCtrl::DeleteAllItems();
  m_toWx.clear();
  m_fromWx.clear();
  // DeleteAllItems removes the hidden root too, so it is re-added for later inserts.
  m_hiddenRoot = AddRoot(wxString());
}

void CXHtmlTree::ItemChanged(HTREEITEM item) {
  wxTreeItemId id = ToWx(item);
  if (!id.IsOk()) return;
  const int index = m_core.Model().GetStateImage(item);
  if (m_stateImages && m_core.CheckBoxes) {
    // Indices 1 to 16 show that image; 0 or anything out of range shows no state image.
    wxTreeCtrl::SetItemState(id, index > 0 && index < kCheckboxImageCount ? index : wxTREE_ITEMSTATE_NONE);
  }
  const CString& text = m_core.Model().Find(item)->text;
  // The text is rewritten only when it differs from what the widget already shows.
  if (wxTreeCtrl::GetItemText(id) != ToWxString(text)) wxTreeCtrl::SetItemText(id, ToWxString(text));
  ApplyLook(item);
}

void CXHtmlTree::ItemExpanded(HTREEITEM item, bool expanded) {
  wxTreeItemId id = ToWx(item);
  if (!id.IsOk()) return;
  // The flag makes OnSelChanging and OnSelChanged ignore any selection change a collapse causes.
  FlagScope scope(m_syncing);
  if (expanded) {
    wxTreeCtrl::Expand(id);
  } else {
    wxTreeCtrl::Collapse(id);
  }
}

void CXHtmlTree::SelectionChanged(HTREEITEM item) {
  // The old selection is read before selecting, so both items get their look reapplied.
  HTREEITEM old = FromWx(wxTreeCtrl::GetSelection());
  {
    FlagScope scope(m_syncing);
    wxTreeItemId id = ToWx(item);
    if (id.IsOk()) {
      wxTreeCtrl::SelectItem(id);
    } else {
      // A null or unmapped item clears the widget's selection.
      Unselect();
    }
  }
  if (old) ApplyLook(old);
  if (item) ApplyLook(item);
}

void CXHtmlTree::ControlChanged() {
  SetBackgroundColour(ToWxColour(m_core.BackColor));
  SetForegroundColour(ToWxColour(m_core.TextColor));
  wxWindow::Enable(m_core.IsWindowEnabled() != 0);
  for (const auto& [item, id] : m_toWx) ApplyLook(item);
  Refresh();
}

// Scrolls to the left edge and keeps the vertical position.
void CXHtmlTree::ScrollLeft() { Scroll(0, GetViewStart().y); }

void CXHtmlTree::EnsureVisible(HTREEITEM item) {
  wxTreeItemId id = ToWx(item);
  if (id.IsOk()) wxTreeCtrl::EnsureVisible(id);
}

bool CXHtmlTree::BuildCheckboxImages(int size, COLORREF background) {
  auto list = std::make_unique<wxImageList>(size, size, true, kCheckboxImageCount);
  const bool ok = BuildCheckboxImageList(this, list.get(), size, background, m_themed);
  // The widget is switched to the new list before the old one is freed, and gets it even when
  // painting failed.
  wxTreeCtrl::SetStateImageList(list.get());
  m_stateImages = std::move(list);
  // Every mapped item is refreshed so its state image index is applied with the new list.
  for (const auto& [item, id] : m_toWx) ItemChanged(item);
  return ok;
}

void CXHtmlTree::DropCheckboxImages() {
  // The widget lets go of the list before it is destroyed.
  wxTreeCtrl::SetStateImageList(nullptr);
  m_stateImages.reset();
}

bool CXHtmlTree::GetViewItemRect(HTREEITEM item, RECT* rect, bool textOnly) {
  wxTreeItemId id = ToWx(item);
  wxRect r;
  if (!id.IsOk() || !GetBoundingRect(id, r, textOnly)) return false;
  *rect = RECT{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
  return true;
}

TreeViewMetrics CXHtmlTree::Metrics() {
  TreeViewMetrics m;
  const wxSize client = GetClientSize();
  m.ClientWidth = client.x;
  m.ClientHeight = client.y;
  m.WindowWidth = GetSize().x;
  m.ParentWidth = GetParent() ? GetParent()->GetSize().x : 0;
  wxRect first;
  wxTreeItemId top = GetFirstVisibleItem();
  if (top.IsOk() && GetBoundingRect(top, first)) m.RowHeight = first.GetHeight();
  // Only whole rows count: a 200-pixel client with 18-pixel rows gives 11; with no row height the
  // count is 0.
  m.VisibleCount = m.RowHeight > 0 ? client.y / m.RowHeight : 0;
  return m;
}
