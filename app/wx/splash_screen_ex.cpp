// The splash window.
#include "app/wx/splash_screen_ex.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/rawbmp.h>
#include <wx/region.h>
#include <wx/settings.h>

#include "app/splash_shape.h"
#include "app/wx/wx_text.h"
#include "res/images.h"

namespace {
// This is the timer interval between two fade steps, in milliseconds.
constexpr int kFadeStepMs = 25;
}

CSplashScreenEx::CSplashScreenEx() {
  TextFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // The text is the default GUI font at 25 pixels high.
  TextFont.SetPixelSize(wxSize(0, 25));
}

bool CSplashScreenEx::Create(wxWindow* parent, const char16_t* text, int timeout, int style) {
  m_parentWnd = parent;
  // A null text becomes an empty string.
  Text = text ? CString(text) : CString();
  Timeout = timeout;
  Style = style;
  long wxStyle = wxFRAME_SHAPED | wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW;
  // With a parent, the splash window stays above that window.
  if (parent) wxStyle |= wxFRAME_FLOAT_ON_PARENT;
  if (!wxFrame::Create(parent, wxID_ANY, wxString(), wxPoint(0, 0), wxSize(1, 1), wxStyle)) return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // nothing erased: the picture covers everything
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawWindow(dc);
  });
  // The two timers are told apart by id: 0 is the display timeout and 1 is the fade step.
  m_timer.SetOwner(this, 0);
  m_fadeTimer.SetOwner(this, 1);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    m_timer.Stop();
    // When the timeout ends, Hide runs, fading out if the style asks for it.
    Hide();
  }, 0);
  Bind(wxEVT_TIMER, &CSplashScreenEx::OnFadeStep, this, 1);
  // With SplashHideOnInput, any key press or mouse button hides the window.
  if (Style & SplashHideOnInput) {
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { Hide(); });
    auto hide = [this](wxMouseEvent&) { Hide(); };
    Bind(wxEVT_LEFT_DOWN, hide);
    Bind(wxEVT_RIGHT_DOWN, hide);
    Bind(wxEVT_MIDDLE_DOWN, hide);
  }
  return true;
}

bool CSplashScreenEx::SetBitmap(int id, int red, int green, int blue) {
  return SetBitmap(LoadResBitmap(id), red, green, blue);
}

bool CSplashScreenEx::SetBitmap(const wxBitmap& bitmap, int red, int green, int blue) {
  m_bitmap = bitmap;
  if (!m_bitmap.IsOk()) return false;
  BitmapWidth = m_bitmap.GetWidth();
  BitmapHeight = m_bitmap.GetHeight();
  // The text rectangle covers the whole bitmap, so the text is centred on it.
  TextRect = wxRect(0, 0, BitmapWidth, BitmapHeight);
  wxRect screen = wxDisplay(m_parentWnd ? wxDisplay::GetFromWindow(m_parentWnd) : 0).GetGeometry();
  // The geometry is that of the display holding the parent; an empty geometry falls back to
  // display 0.
  if (screen.IsEmpty()) screen = wxDisplay(0u).GetGeometry();
  ShapeRect parent{0, 0, 0, 0};
  if (m_parentWnd) {
    wxRect r = m_parentWnd->GetScreenRect();
    parent = {r.x, r.y, r.x + r.width, r.y + r.height};
  }
  SplashPosition(Style, BitmapWidth, BitmapHeight, screen.width, screen.height, parent, &PosX, &PosY);
  // A colour component of -1 means no transparent colour, and the window keeps its rectangular
  // shape.
  if (red != -1 && green != -1 && blue != -1) {
    wxImage image = m_bitmap.ConvertToImage();
    const unsigned char* data = image.GetData();
    int w = image.GetWidth();
    // The colour is packed as 0xRRGGBB; for example, 255, 0, 255 gives 0xFF00FF.
    uint32_t transparent = (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
    std::vector<ShapeRect> runs = SplashShapeRuns(BitmapWidth, BitmapHeight, [&](int x, int y) {
      // The image data holds 3 bytes per pixel, row after row, so pixel (x, y) starts at (y * w +
      // x) * 3 and is packed in the same way as the transparent colour.
      const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
      return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }, transparent);
    wxRegion region;
    // Each run's rectangle becomes x, y, width and height for the region.
    for (const ShapeRect& r : runs) region.Union(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Shaped records whether the platform accepted the shape.
    Shaped = SetShape(region);
  }
  return true;
}

void CSplashScreenEx::SetText(const CString& text) {
  Text = text;
  Refresh(true);
  Update();
}

void CSplashScreenEx::Show() {
  SetSize(PosX, PosY, BitmapWidth, BitmapHeight);
  // A fade-in starts fully transparent; when transparency is not supported, the window appears
  // opaque at once.
  if ((Style & SplashFadeIn) && CanSetTransparent()) {
    SetTransparent(0);
    wxFrame::Show(true);
    Fade(true);
  } else {
    wxFrame::Show(true);
  }
  // A timeout of 0 leaves the window up until Hide is called.
  if (Timeout != 0) m_timer.StartOnce(Timeout);
}

void CSplashScreenEx::Hide() {
  // The timeout and input can both call Hide, and only the first call counts, so the window is
  // destroyed once.
  if (m_hiding) return;
  m_hiding = true;
  m_timer.Stop();
  if ((Style & SplashFadeOut) && CanSetTransparent() && IsShown()) {
    Fade(false);  // destroys itself at the end of the fade
    return;
  }
  wxFrame::Show(false);
  Destroy();
}

void CSplashScreenEx::Fade(bool in) {
  m_fadingIn = in;
  m_fadeStep = 0;
  // The number of steps is the fade time divided by 25 ms, and at least 1; for example, a 500 ms
  // fade gives 20 steps.
  m_fadeSteps = std::max(1, (in ? kSplashFadeInMs : kSplashFadeOutMs) / kFadeStepMs);
  m_fadeTimer.Start(kFadeStepMs);
}

void CSplashScreenEx::OnFadeStep(wxTimerEvent&) {
  ++m_fadeStep;
  // The alpha rises linearly: with 20 steps, step 5 gives 255 * 5 / 20 = 63. The last step reaches
  // exactly 255, or 0 when fading out.
  int alpha = 255 * m_fadeStep / m_fadeSteps;
  SetTransparent(static_cast<wxByte>(m_fadingIn ? alpha : 255 - alpha));
  if (m_fadeStep < m_fadeSteps) return;
  m_fadeTimer.Stop();
  // After a fade-in, the window stays shown and the display timeout decides when it goes.
  if (!m_fadingIn) {
    wxFrame::Show(false);
    Destroy();
  }
}

void CSplashScreenEx::DrawWindow(wxDC& dc) {
  // The bitmap is drawn without its mask, then the text is drawn over it, centred in TextColor on
  // a transparent background.
  if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, 0, 0, false);
  dc.SetFont(TextFont);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(TextColor);
  dc.DrawLabel(ToWx(Text), TextRect, wxALIGN_CENTER);
}
