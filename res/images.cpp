// Drawing of the application's pictures.
#include "res/images.h"

#include <memory>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace {

// Order of the glyphs in every strip. kGlyphCount is the length of one cycle, so cell i of a strip
// shows glyph i % kGlyphCount. kDatabase has no case of its own in DrawGlyph and is drawn by its
// default branch.
enum Glyph { kOpen, kStop, kSave, kLog, kHelp, kAbout, kDatabase, kGlyphCount };

// The DC is a local and lets go of the bitmap when the function returns, so callers can select the
// returned bitmap into a DC of their own.
wxBitmap NewCanvas(int w, int h, const wxColour& background) {
  wxBitmap bmp(w, h, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  return bmp;
}

// The mask is built from kMaskColour, so only pixels exactly equal to magenta become transparent;
// any blended edge pixel stays visible.
wxBitmap Masked(const wxBitmap& bmp) {
  wxBitmap out = bmp;
  out.SetMask(new wxMask(bmp, kMaskColour));
  return out;
}

// A cylinder centred in the square (x, y, s): 70% wide, 80% tall, with end ellipses a quarter of
// that height. The body starts half an ellipse down, so the lighter top ellipse drawn last covers
// its upper edge. Example s = 52: w 36.4, h 41.6, left 7.8, top 5.2, e 10.4.
void DrawDatabase(wxGraphicsContext* gc, double x, double y, double s) {
  double w = s * 0.7, h = s * 0.8, left = x + (s - w) / 2, top = y + (s - h) / 2, e = h * 0.25;
  gc->SetPen(wxPen(wxColour(30, 60, 110), s >= 32 ? 2 : 1));
  gc->SetBrush(wxBrush(wxColour(90, 150, 220)));
  gc->DrawRectangle(left, top + e / 2, w, h - e);
  gc->DrawEllipse(left, top + h - e, w, e);
  gc->SetBrush(wxBrush(wxColour(150, 200, 245)));
  gc->DrawEllipse(left, top, w, e);
}

// m is one eighth of the cell, and every coordinate is a multiple of it, so one set of shapes
// serves both 16-pixel cells (m = 2) and 32-pixel cells (m = 4). The outline pen is set again on
// each call, which undoes pen changes made by an earlier glyph.
void DrawGlyph(wxGraphicsContext* gc, int glyph, double x, double y, double s) {
  double m = s / 8;
  wxPen outline(wxColour(40, 40, 40), s >= 32 ? 2 : 1);
  gc->SetPen(outline);
  switch (glyph) {
    // A folder: a tab along the top from 1 m to 4.5 m, then a body from row 3 m down to s - 1.5 m,
    // closed back to the start.
    case kOpen: {
      gc->SetBrush(wxBrush(wxColour(235, 190, 70)));
      wxGraphicsPath p = gc->CreatePath();
      p.MoveToPoint(x + m, y + 2 * m);
      p.AddLineToPoint(x + 3.5 * m, y + 2 * m);
      p.AddLineToPoint(x + 4.5 * m, y + 3 * m);
      p.AddLineToPoint(x + s - m, y + 3 * m);
      p.AddLineToPoint(x + s - m, y + s - 1.5 * m);
      p.AddLineToPoint(x + m, y + s - 1.5 * m);
      p.CloseSubpath();
      gc->DrawPath(p);
      break;
    }
    // The white bar is drawn with a transparent pen, so it has no outline; it is one m high.
    case kStop: {
      gc->SetBrush(wxBrush(wxColour(205, 40, 40)));
      gc->DrawRoundedRectangle(x + m, y + m, s - 2 * m, s - 2 * m, m);
      gc->SetBrush(wxBrush(*wxWHITE));
      gc->SetPen(*wxTRANSPARENT_PEN);
      gc->DrawRectangle(x + 2.5 * m, y + 3.5 * m, s - 5 * m, m);
      break;
    }
    case kSave: {
      gc->SetBrush(wxBrush(wxColour(60, 90, 170)));
      gc->DrawRectangle(x + m, y + m, s - 2 * m, s - 2 * m);
      gc->SetBrush(wxBrush(*wxWHITE));
      gc->DrawRectangle(x + 2 * m, y + m, s - 4 * m, 2.5 * m);
      gc->SetBrush(wxBrush(wxColour(200, 200, 200)));
      gc->DrawRectangle(x + 2.5 * m, y + 4.5 * m, s - 5 * m, 2.5 * m);
      break;
    }
    // Four rules, 1.2 m apart, starting 2.5 m from the top, drawn with a thinner grey pen.
    case kLog: {
      gc->SetBrush(wxBrush(*wxWHITE));
      gc->DrawRectangle(x + 1.5 * m, y + m, s - 3 * m, s - 2 * m);
      gc->SetPen(wxPen(wxColour(90, 90, 90), 1));
      for (int i = 0; i < 4; ++i) gc->StrokeLine(x + 2.5 * m, y + (2.5 + i * 1.2) * m, x + s - 2.5 * m, y + (2.5 + i * 1.2) * m);
      break;
    }
    // Both glyphs share a blue disc. The letter's font is 70% of the cell height, and the letter
    // is centred by measuring its extent.
    case kHelp:
    case kAbout: {
      gc->SetBrush(wxBrush(wxColour(40, 120, 200)));
      gc->DrawEllipse(x + m / 2, y + m / 2, s - m, s - m);
      wxFont font(wxFontInfo(wxSize(0, static_cast<int>(s * 0.7))).Bold().Family(wxFONTFAMILY_SWISS));
      gc->SetFont(font, *wxWHITE);
      wxString t = glyph == kHelp ? "?" : "i";
      double tw, th;
      gc->GetTextExtent(t, &tw, &th);
      gc->DrawText(t, x + (s - tw) / 2, y + (s - th) / 2);
      break;
    }
    // kDatabase, and any other index that has no case above.
    default: DrawDatabase(gc, x, y, s); break;
  }
}

// A strip of count square images, glyph i % kGlyphCount in cell i, on magenta.
wxBitmap GlyphStrip(int count, int size) {
  // Example GlyphStrip(28, 16): a 448 x 16 canvas whose seven glyphs repeat four times.
  wxBitmap bmp = NewCanvas(count * size, size, kMaskColour);
  {
    // The inner block destroys the graphics context and the DC before Masked copies the bitmap, so
    // all drawing has reached bmp first.
    wxMemoryDC dc(bmp);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    gc->SetAntialiasMode(wxANTIALIAS_NONE);  // no blended edges against the magenta mask
    for (int i = 0; i < count; ++i) DrawGlyph(gc.get(), i % kGlyphCount, i * size, 0, size);
  }
  return Masked(bmp);
}

// Four 16 x 16 images side by side, drawn with a plain DC at fixed pixel positions rather than
// scaled from a cell size.
wxBitmap TreeImages() {
  wxBitmap bmp = NewCanvas(64, 16, kMaskColour);
  {
    wxMemoryDC dc(bmp);
    // Image 0: a small table grid.
    dc.SetPen(wxPen(wxColour(40, 70, 130)));
    dc.SetBrush(wxBrush(*wxWHITE));
    dc.DrawRectangle(1, 2, 14, 12);
    dc.SetBrush(wxBrush(wxColour(90, 140, 210)));
    dc.DrawRectangle(1, 2, 14, 4);
    // Row lines at y 9 and 12.
    for (int y = 9; y < 14; y += 3) dc.DrawLine(1, y, 15, y);
    // Column lines at x 5 and 10, starting below the coloured header band.
    for (int x = 5; x < 15; x += 5) dc.DrawLine(x, 5, x, 14);
    // Images 1 to 3: a key, a query, a link.
    dc.SetBrush(wxBrush(wxColour(220, 180, 40)));
    dc.DrawCircle(20, 8, 3);
    dc.DrawLine(23, 8, 30, 8);
    dc.DrawLine(28, 8, 28, 11);
    dc.SetBrush(wxBrush(wxColour(200, 230, 200)));
    dc.DrawRectangle(34, 2, 12, 12);
    dc.DrawLine(36, 6, 44, 6);
    dc.DrawLine(36, 9, 42, 9);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Two 8-pixel-wide ellipses at x 49 and 55 overlap by 2 pixels and form a chain link.
    dc.DrawEllipse(49, 5, 8, 6);
    dc.DrawEllipse(55, 5, 8, 6);
  }
  return Masked(bmp);
}

wxBitmap SplashPicture() {
  const int w = 550, h = 330;
  wxBitmap bmp = NewCanvas(w, h, kMaskColour);
  wxMemoryDC dc(bmp);
  // Rounded corners: the splash cuts them off by their magenta.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(24, 58, 110)));
  dc.DrawRoundedRectangle(0, 0, w, h, 24);
  // The gradient is inset 12 pixels and is h - 100 tall, ending at y 242; this leaves an 88-pixel
  // band at the bottom for the subtitle.
  dc.GradientFillLinear(wxRect(12, 12, w - 24, h - 100), wxColour(70, 130, 200), wxColour(24, 58, 110), wxDOWN);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  DrawDatabase(gc.get(), 40, 60, 120);
  gc->SetFont(wxFont(wxFontInfo(wxSize(0, 34)).Bold().Family(wxFONTFAMILY_SWISS)), *wxWHITE);
  gc->DrawText("Quorin MS Access Varazi", 180, 95);
  gc->SetFont(wxFont(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_SWISS)), wxColour(220, 230, 245));
  gc->DrawText("Recovers tables, queries and relationships of damaged Access files", 40, h - 60);
  return bmp;
}

wxBitmap AboutBanner() {
  const int w = 395, h = 85;
  wxBitmap bmp = NewCanvas(w, h, *wxWHITE);
  wxMemoryDC dc(bmp);
  dc.GradientFillLinear(wxRect(0, 0, w, h), wxColour(24, 58, 110), wxColour(90, 150, 220), wxRIGHT);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  DrawDatabase(gc.get(), 10, 10, 64);
  gc->SetFont(wxFont(wxFontInfo(wxSize(0, 24)).Bold().Family(wxFONTFAMILY_SWISS)), *wxWHITE);
  gc->DrawText("Quorin MS Access Varazi", 90, 28);
  return bmp;
}

wxBitmap MainButton() {
  wxBitmap bmp = NewCanvas(52, 52, kMaskColour);
  {
    wxMemoryDC dc(bmp);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    DrawDatabase(gc.get(), 0, 0, 52);
  }
  return Masked(bmp);
}

}  // namespace

// Each call draws the picture anew. The strip sizes give the widths in the header's table: 28 x 16
// = 448, 16 x 16 = 256, 7 x 32 = 224.
wxBitmap LoadResBitmap(int id) {
  switch (id) {
    case IDB_PANEL_IMAGES: return GlyphStrip(28, 16);
    case IDB_RIBBON_SMALL: return GlyphStrip(16, 16);
    case IDB_RIBBON_LARGE: return GlyphStrip(7, 32);
    case IDB_MAIN_BUTTON: return MainButton();
    case IDB_SPLASH: return SplashPicture();
    case IDB_TREE_IMAGES: return TreeImages();
    case IDB_ABOUT_BANNER: return AboutBanner();
    case IDI_OUTPUT_WND:
    // Both ids give the same image: the log glyph, cut from a strip of exactly one cycle.
    case IDI_OUTPUT_WND_HC: return StripImage(GlyphStrip(kGlyphCount, 16), kLog, 16);
    default: return wxBitmap();
  }
}

// An image is refused when its cell would pass the right edge. Example: a 112-wide strip of
// 16-pixel cells allows index 6, since 7 x 16 = 112 is not greater than 112, but refuses index 7.
wxBitmap StripImage(const wxBitmap& strip, int index, int size) {
  if (!strip.IsOk() || (index + 1) * size > strip.GetWidth()) return wxBitmap();
  return strip.GetSubBitmap(wxRect(index * size, 0, size, size));
}
