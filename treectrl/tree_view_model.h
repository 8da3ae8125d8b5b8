// The items of a tree-view as the native control keeps them: order, text, images, item data, state bits.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "treectrl/tree_types.h"

class CTreeViewModel {
 public:
  struct Item {
    HTREEITEM parent = nullptr;  // null for a top-level item
    std::vector<HTREEITEM> children;
    CString text;
    int image = 0;
    int selectedImage = 0;
    DWORD_PTR data = 0;
    UINT state = 0;  // TVIS_* bits, state-image index in bits 12..15
  };

  // Inserts under parent (TVI_ROOT or null for the top level) at TVI_FIRST, TVI_LAST, TVI_SORT (by text,
  // after equal texts) or after a sibling. Returns null for an unknown parent or an insert-after item that
  // is not a child of the parent.
  HTREEITEM Insert(HTREEITEM parent, HTREEITEM insertAfter, const CString& text, int image, int selectedImage,
                   UINT state);
  void DeleteAll();

  bool Exists(HTREEITEM item) const { return item && m_items.count(item) != 0; }
  const Item* Find(HTREEITEM item) const;
  Item* Find(HTREEITEM item);
  size_t Count() const { return m_items.size(); }

  HTREEITEM GetParent(HTREEITEM item) const;
  HTREEITEM GetChild(HTREEITEM item) const;  // first child; item null or TVI_ROOT: first top-level item
  HTREEITEM GetNextSibling(HTREEITEM item) const;
  HTREEITEM GetPrevSibling(HTREEITEM item) const;
  HTREEITEM GetRoot() const { return m_top.empty() ? nullptr : m_top.front(); }
  const std::vector<HTREEITEM>& Children(HTREEITEM item) const;
  bool HasChildren(HTREEITEM item) const;

  // Display order over expanded items only (TVIS_EXPANDED).
  HTREEITEM GetNextVisible(HTREEITEM item) const;
  HTREEITEM GetPrevVisible(HTREEITEM item) const;

  UINT GetState(HTREEITEM item) const;
  void SetState(HTREEITEM item, UINT state, UINT mask);
  int GetStateImage(HTREEITEM item) const { return static_cast<int>((GetState(item) & TVIS_STATEIMAGEMASK) >> 12); }
  void SetStateImage(HTREEITEM item, int index) {
    SetState(item, INDEXTOSTATEIMAGEMASK(static_cast<UINT>(index) & 0xF), TVIS_STATEIMAGEMASK);
  }

  HTREEITEM Selection() const { return m_selection; }
  void SetSelection(HTREEITEM item) { m_selection = Exists(item) ? item : nullptr; }
  HTREEITEM DropHighlight() const { return m_dropHighlight; }
  void SetDropHighlight(HTREEITEM item);

 private:
  std::vector<HTREEITEM>* SiblingList(HTREEITEM parent);
  std::unordered_map<HTREEITEM, Item> m_items;
  std::vector<HTREEITEM> m_top;
  std::intptr_t m_nextHandle = 1;
  HTREEITEM m_selection = nullptr;
  HTREEITEM m_dropHighlight = nullptr;
};
