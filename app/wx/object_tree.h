// The folder pane's object tree behind one seam: the check-box tree CXHtmlTree, or, with the switch below
// set to 0, a plain wxTreeCtrl stand-in. Everything the pane does with the tree goes through these helpers.
#pragma once

#define VARAZI_OBJECT_TREE_IS_XHTMLTREE 1

#include <wx/imaglist.h>

#include "platform/win_types.h"

#if VARAZI_OBJECT_TREE_IS_XHTMLTREE
#include "treectrl/xhtml_tree.h"
using CObjectTree = CXHtmlTree;
#else
#include <wx/treectrl.h>
using CObjectTree = wxTreeCtrl;
#endif

// Creates the tree in the pane; the control adds its own no-tooltip and no-drag styles.
CObjectTree* CreateObjectTree(wxWindow* pane, int id);
// Images, own check boxes and tooltips, smart check, images shown, not read-only; clicks go to notifyWnd.
void SetUpObjectTree(CObjectTree* tree, wxImageList* images, HWND notifyWnd);
int ObjectTreeItemCount(CObjectTree* tree);
