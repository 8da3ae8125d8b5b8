// Item storage and ordering of the tree-view stand-in.
#include "treectrl/tree_view_model.h"

#include <algorithm>

namespace {
// One shared empty list lets Children return a reference even for an unknown item.
const std::vector<HTREEITEM> kNoChildren;
}

// Null and TVI_ROOT both select the top-level list; an unknown parent gives null, which Insert
// reports as failure.
std::vector<HTREEITEM>* CTreeViewModel::SiblingList(HTREEITEM parent) {
  if (!parent || parent == TVI_ROOT) return &m_top;
  Item* p = Find(parent);
  return p ? &p->children : nullptr;
}

HTREEITEM CTreeViewModel::Insert(HTREEITEM parent, HTREEITEM insertAfter, const CString& text, int image,
                                 int selectedImage, UINT state) {
  std::vector<HTREEITEM>* siblings = SiblingList(parent);
  if (!siblings) return nullptr;
  size_t pos = siblings->size();
  if (insertAfter == TVI_FIRST) {
    pos = 0;
  } else if (insertAfter == TVI_SORT) {
    // The scan stops at the first sibling whose text is greater: "b" among "a", "b", "c" lands at
    // index 2, after the existing "b".
    pos = 0;
    while (pos < siblings->size() && !(text < m_items[(*siblings)[pos]].text)) ++pos;
  } else if (insertAfter && insertAfter != TVI_LAST) {
    // An insert-after handle that is not in this sibling list fails instead of appending.
    auto it = std::find(siblings->begin(), siblings->end(), insertAfter);
    if (it == siblings->end()) return nullptr;
    pos = static_cast<size_t>(it - siblings->begin()) + 1;
  }
  // Handles count up from 1 and DeleteAll leaves the counter alone, so no handle is handed out
  // twice.
  HTREEITEM h = HandleFromInt(m_nextHandle++);
  Item item;
  item.parent = (parent == TVI_ROOT) ? nullptr : parent;
  item.text = text;
  item.image = image;
  item.selectedImage = selectedImage;
  item.state = state;
  // The item is stored before siblings is changed; unordered_map keeps element addresses across
  // rehashing, so a pointer into a parent's children list stays valid.
  m_items.emplace(h, std::move(item));
  siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(pos), h);
  return h;
}

// Selection and drop highlight are cleared too, since they would otherwise name deleted items.
void CTreeViewModel::DeleteAll() {
  m_items.clear();
  m_top.clear();
  m_selection = nullptr;
  m_dropHighlight = nullptr;
}

// A null handle counts as a miss without searching the map.
const CTreeViewModel::Item* CTreeViewModel::Find(HTREEITEM item) const {
  auto it = item ? m_items.find(item) : m_items.end();
  return it == m_items.end() ? nullptr : &it->second;
}

CTreeViewModel::Item* CTreeViewModel::Find(HTREEITEM item) {
  auto it = item ? m_items.find(item) : m_items.end();
  return it == m_items.end() ? nullptr : &it->second;
}

HTREEITEM CTreeViewModel::GetParent(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? i->parent : nullptr;
}

const std::vector<HTREEITEM>& CTreeViewModel::Children(HTREEITEM item) const {
  if (!item || item == TVI_ROOT) return m_top;
  const Item* i = Find(item);
  return i ? i->children : kNoChildren;
}

HTREEITEM CTreeViewModel::GetChild(HTREEITEM item) const {
  const auto& c = Children(item);
  return c.empty() ? nullptr : c.front();
}

bool CTreeViewModel::HasChildren(HTREEITEM item) const {
  const Item* i = Find(item);
  return i && !i->children.empty();
}

HTREEITEM CTreeViewModel::GetNextSibling(HTREEITEM item) const {
  const Item* i = Find(item);
  if (!i) return nullptr;
  // A null parent selects the top-level list; the item's position is found by a linear scan.
  const auto& s = Children(i->parent);
  auto it = std::find(s.begin(), s.end(), item);
  return (it == s.end() || it + 1 == s.end()) ? nullptr : *(it + 1);
}

HTREEITEM CTreeViewModel::GetPrevSibling(HTREEITEM item) const {
  const Item* i = Find(item);
  if (!i) return nullptr;
  const auto& s = Children(i->parent);
  auto it = std::find(s.begin(), s.end(), item);
  return (it == s.end() || it == s.begin()) ? nullptr : *(it - 1);
}

HTREEITEM CTreeViewModel::GetNextVisible(HTREEITEM item) const {
  const Item* i = Find(item);
  if (!i) return nullptr;
  // Descends only into an item that is expanded and has children.
  if ((i->state & TVIS_EXPANDED) && !i->children.empty()) return i->children.front();
  // Otherwise climbs through the ancestors until one has a next sibling; the last item in display
  // order gets null.
  for (HTREEITEM cur = item; cur; cur = GetParent(cur)) {
    if (HTREEITEM next = GetNextSibling(cur)) return next;
  }
  return nullptr;
}

HTREEITEM CTreeViewModel::GetPrevVisible(HTREEITEM item) const {
  if (!Exists(item)) return nullptr;
  HTREEITEM prev = GetPrevSibling(item);
  // A first child's predecessor is its parent; the first top-level item gets null.
  if (!prev) return GetParent(item);
  // The last visible item of the previous sibling's subtree.
  for (;;) {
    const Item* p = Find(prev);
    if (!(p->state & TVIS_EXPANDED) || p->children.empty()) return prev;
    // Follows last children down while each node is expanded and has any, reaching the deepest
    // visible item of that subtree.
    prev = p->children.back();
  }
}

UINT CTreeViewModel::GetState(HTREEITEM item) const {
  const Item* i = Find(item);
  return i ? i->state : 0;
}

void CTreeViewModel::SetState(HTREEITEM item, UINT state, UINT mask) {
  // Only the bits in mask change: state 0x1020 with state 0x2000 and mask 0xF000 becomes 0x2020.
  if (Item* i = Find(item)) i->state = (i->state & ~mask) | (state & mask);
}

void CTreeViewModel::SetDropHighlight(HTREEITEM item) {
  // The bit is cleared on the old item before it is set on the new one; an unknown item leaves no
  // item highlighted.
  if (Item* old = Find(m_dropHighlight)) old->state &= ~TVIS_DROPHILITED;
  m_dropHighlight = Exists(item) ? item : nullptr;
  if (Item* now = Find(m_dropHighlight)) now->state |= TVIS_DROPHILITED;
}
