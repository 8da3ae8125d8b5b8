// CSplashScreenEx: a borderless, always-on-top splash cut to its picture's opaque pixels, with a line of
// text over it; it fades in and out where the display can, and removes itself after its time.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "platform/cstring.h"

class CSplashScreenEx : public wxFrame {
 public:
  CSplashScreenEx();
  // parent: the owner; text may be null; timeout 0 keeps it until Hide.
  bool Create(wxWindow* parent, const char16_t* text, int timeout, int style);
  // Loads a picture; red, green, blue name its transparent colour (a -1 keeps the window rectangular).
  bool SetBitmap(int id, int red, int green, int blue);
  bool SetBitmap(const wxBitmap& bitmap, int red, int green, int blue);
  void SetText(const CString& text);
  void Show();
  void Hide();

  int Style = 0;
  int Timeout = 2000;
  CString Text;
  wxRect TextRect;
  wxColour TextColor = *wxBLACK;
  wxFont TextFont;
  int BitmapWidth = 0, BitmapHeight = 0;
  int PosX = 0, PosY = 0;
  bool Shaped = false;  // a shape was applied

 private:
  void DrawWindow(wxDC& dc);
  void Fade(bool in);
  void OnFadeStep(wxTimerEvent& event);

  wxWindow* m_parentWnd = nullptr;
  wxBitmap m_bitmap;
  wxTimer m_timer;      // timer 0: the display time
  wxTimer m_fadeTimer;  // steps of a fade
  int m_fadeStep = 0, m_fadeSteps = 0;
  bool m_fadingIn = false;
  bool m_hiding = false;
};
