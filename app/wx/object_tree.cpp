// Creation and set-up of the object tree.
#include "app/wx/object_tree.h"

#if VARAZI_OBJECT_TREE_IS_XHTMLTREE

// The check-box tree is created directly in the pane under the given id.
CObjectTree* CreateObjectTree(wxWindow* pane, int id) { return new CXHtmlTree(pane, id); }

void SetUpObjectTree(CObjectTree* tree, wxImageList* images, HWND notifyWnd) {
  tree->SetNormalImageList(images);
  tree->Initialize(TRUE, TRUE);
  tree->SetSmartCheck(TRUE).SetShowImages(TRUE).SetReadOnly(FALSE);
  // The notify window is set last, after the tree is fully configured.
  tree->NotifyWnd = notifyWnd;
}

int ObjectTreeItemCount(CObjectTree* tree) { return static_cast<int>(tree->GetCount()); }

#else

// With the switch at 0, the tree is a plain wxTreeCtrl with single selection and lines at the
// root.
CObjectTree* CreateObjectTree(wxWindow* pane, int id) {
  return new wxTreeCtrl(pane, id, wxDefaultPosition, wxDefaultSize,
                        wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_SINGLE | wxBORDER_NONE);
}

// This variant only sets the image list; the notify window is ignored.
void SetUpObjectTree(CObjectTree* tree, wxImageList* images, HWND) { tree->SetImageList(images); }

int ObjectTreeItemCount(CObjectTree* tree) { return static_cast<int>(tree->GetCount()); }

#endif
