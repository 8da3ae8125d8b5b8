// The application's pictures, drawn in code: ribbon and panel strips, the main button, the splash picture,
// the object tree's images, the About banner and the log pane icon. Sizes follow the resource table.
#pragma once

#include <wx/bitmap.h>

enum ResImageId : int {
  IDB_PANEL_IMAGES = 113,    // 448 x 16, strip of 16 x 16
  IDB_RIBBON_SMALL = 115,    // 256 x 16, strip of 16 x 16
  IDB_MAIN_BUTTON = 316,     // 52 x 52
  IDB_RIBBON_LARGE = 345,    // 224 x 32, strip of 32 x 32
  IDB_SPLASH = 347,          // 550 x 330, magenta where transparent
  IDB_TREE_IMAGES = 355,     // 64 x 16, strip of 16 x 16 on magenta
  IDB_ABOUT_BANNER = 357,    // 395 x 85
  IDI_OUTPUT_WND = 165,      // small icon of the log pane
  IDI_OUTPUT_WND_HC = 166,   // its high-colour version
};

// Magenta, the transparent colour of the pictures.
inline const wxColour kMaskColour(255, 0, 255);

// The picture of a resource id; strips and icons carry a magenta mask, the splash picture stays unmasked
// (the splash window cuts its own shape). An unknown id gives an invalid bitmap.
wxBitmap LoadResBitmap(int id);
// Image index (size x size) of a strip, with the strip's mask.
wxBitmap StripImage(const wxBitmap& strip, int index, int size);
