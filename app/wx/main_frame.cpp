// CMainFrame: creation, layout and the widget side of the report messages.
#include "app/wx/main_frame.h"

#include <algorithm>

#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/splash_shape.h"
#include "app/wx/about_dlg.h"
#include "app/wx/file_settings_dlg.h"
#include "platform/prompter.h"
#include "app/wx/splash_screen_ex.h"
#include "app/wx/wx_text.h"
#include "res/images.h"

namespace {
// The framework ids of the ribbon (0xE806) and the status bar (0xE801) lie above the range wx allows for
// window ids; both windows take ids of their own.
}  // namespace

// The ribbon flows horizontally and shows page labels and the panels' extension buttons.
CRibbonBarCls::CRibbonBarCls(wxWindow* parent)
    : wxRibbonBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS) {
  // A context-menu handler that neither shows a menu nor calls Skip ends the event here, so a
  // right-click on the ribbon opens nothing and does not reach the frame.
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
}

CRibbonStatusBarCls::CRibbonStatusBarCls(wxWindow* parent) : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE) {
  // The gauge's range is 100, and it starts at 1 by 1 pixel at the origin; PlaceProgress gives it
  // its real place on every size event.
  ProgressCtrl = new wxGauge(this, IDC_PROGRESS, 100, wxPoint(0, 0), wxSize(1, 1), wxGA_HORIZONTAL | wxGA_SMOOTH);
  // Skip comes first so the status bar still lays out its own fields before the gauge is moved.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    PlaceProgress();
  });
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
}

void CRibbonStatusBarCls::PlaceProgress() {
  if (!ProgressCtrl) return;
  int cx = GetClientSize().x;
  // left 270, top 3, right cx - 250, bottom 20; a bar narrower than 520 pixels leaves it no width.
  ProgressCtrl->SetSize(270, 3, std::max(cx - 250 - 270, 0), 17);
  ProgressCtrl->Refresh();
}

// The text is bold and fixed in size (no auto-resize), and it takes the whole row with a 6-pixel
// margin.
CCaptionBar::CCaptionBar(wxWindow* parent) : wxPanel(parent, ID_VIEW_CAPTIONBAR, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {
  m_text = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE | wxALIGN_LEFT);
  m_text->SetFont(GetFont().Bold());
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(m_text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 6);
  SetSizer(sizer);
}

// Because the static text does not resize itself, Layout and Refresh are needed here so the new
// label is placed and drawn at once.
void CCaptionBar::SetText(const wxString& text) {
  m_text->SetLabel(text);
  Layout();
  Refresh();
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
  // The worker reaches the widgets: it ends while they still stand.
  StopRequested.store(1);
  Worker.Join();
  // Detaching the row list's model clears the model's change callback, so the model no longer
  // calls into a control that is about to be destroyed.
  if (RecordPane) RecordPane->RecordList->SetModel(nullptr);
  // The dock manager is detached from DockSite before the frame's children go.
  DockManager.UnInit();
}

bool CMainFrame::Create() {
  CKorvaneAppState& app = GetApp();
  // The look is read from the settings store before any window exists, and step 3 applies it.
  app.AppLook = ReadAppLook(AppSettingsStore());

  // 1. The frame and the view.
  if (!wxFrame::Create(nullptr, wxID_ANY, ToWx(kAppTitle), wxDefaultPosition, wxSize(1024, 700))) return false;
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
  Document.OnNewDocument();
  DockSite = new wxPanel(this, wxID_ANY);
  DockManager.SetManagedWindow(DockSite);
  // The view is not stored here: its constructor registers itself through SetRecordView, and
  // DockSite, as its parent, owns it.
  new CKorvaneToolsZOVERUVudUduzView(this, DockSite);

  // 2. The splash window; it removes itself.
  auto* splash = new CSplashScreenEx();
  // The splash window floats over this frame for 2000 ms, fading in and out.
  splash->Create(this, nullptr, 2000, SplashFadeIn | SplashFadeOut | SplashShadow | SplashCenterScreen);
  // Pixels of the colour 255, 0, 255 are cut out of the splash window's shape.
  splash->SetBitmap(IDB_SPLASH, 255, 0, 255);
  splash->SetText(u"v17.0");
  splash->Show();

  // 3. The look, 4. the ribbon.
  OnApplicationLook(static_cast<UINT>(app.AppLook));
  RibbonBar = new CRibbonBarCls(this);
  InitRibbon();

  // 5. The status bar with the application title.
  StatusBar = new CRibbonStatusBarCls(this);
  SetStatusBar(StatusBar);
  StatusBar->SetStatusText(ToWx(kAppTitle));

  // 6, 7. The docking panes, 8. the caption bar.
  if (!CreateDockingWindows()) return false;
  if (!CreateCaptionBar()) return false;

  // The ribbon and the caption bar keep their natural height; DockSite takes all the remaining
  // space.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(RibbonBar, 0, wxEXPAND);
  sizer->Add(CaptionBar, 0, wxEXPAND);
  sizer->Add(DockSite, 1, wxEXPAND);
  SetSizer(sizer);
  Layout();

  // 9. The children the frame works with; the progress control shows only while a run goes on.
  ObjectTree = GetObjectTree();
  LogList = GetLogList();
  RecordPane = GetRecordPane();
  StatusBar->ProgressCtrl->Hide();
  if (RecordPane) RecordPane->RecordList->SetModel(&RowList);
  // The Stop command is enabled exactly while a run goes on.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    e.Skip();
    if (RibbonButtons) RibbonButtons->EnableButton(ID_STOP_PROCESS, OnUpdateStopProcess());
  });
  return true;
}

void CMainFrame::InitRibbon() {
  // Each button's image index is passed with size 32 for the large strip and 16 for the small one;
  // the panel uses index 1 of the panel strip.
  wxBitmap panelImages = LoadResBitmap(IDB_PANEL_IMAGES);
  wxBitmap small = LoadResBitmap(IDB_RIBBON_SMALL);
  wxBitmap large = LoadResBitmap(IDB_RIBBON_LARGE);
  // The ribbon has no application button here: its picture becomes the frame's icon.
  wxIcon icon;
  icon.CopyFromBitmap(LoadResBitmap(IDB_MAIN_BUTTON));
  SetIcon(icon);

  // There is one page with one panel; both carry the start caption text.
  auto* page = new wxRibbonPage(RibbonBar, wxID_ANY, ToWx(kCaptionStartText));
  auto* panel = new wxRibbonPanel(page, wxID_ANY, ToWx(kCaptionStartText), StripImage(panelImages, 1, 16),
                                  wxDefaultPosition, wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
  auto* buttons = new wxRibbonButtonBar(panel);
  RibbonButtons = buttons;
  struct Button {
    UINT id;
    const char* text;
    int image;
    const char* tooltip;
  };
  const Button table[] = {
      {ID_OPEN_DATABASE, "Open", 0, "Select file to recover."},
      {ID_STOP_PROCESS, "Stop", 1, "Stop the process."},
      {ID_SAVE_RECOVERED, "Save", 2, "Save recovered data."},
      {ID_SAVE_LOG, "Log", 3, "Save log file for the recovery process."},
      {ID_OPEN_HELP, "Help", 4, "Help"},
      {ID_SHOW_ABOUT, "About", 5, "About"},
  };
  // The order of the table is the order of the buttons on the bar.
  for (const Button& b : table) {
    buttons->AddButton(static_cast<int>(b.id), b.text, StripImage(large, b.image, 32), StripImage(small, b.image, 16),
                       wxNullBitmap, wxNullBitmap, wxRIBBON_BUTTON_NORMAL, b.tooltip);
  }
  // One handler for the whole bar dispatches by command id; unknown ids are ignored.
  buttons->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, [this](wxRibbonButtonBarEvent& e) {
    switch (e.GetId()) {
      case ID_OPEN_DATABASE: OnOpenDatabase(); break;
      case ID_STOP_PROCESS: OnStopProcess(); break;
      case ID_SAVE_RECOVERED: OnSaveRecovered(); break;
      case ID_SAVE_LOG: OnSaveLog(); break;
      case ID_OPEN_HELP: OnOpenHelp(); break;
      case ID_SHOW_ABOUT: OnShowAbout(); break;
      default: break;
    }
  });
  // Realize must follow the last AddButton so the ribbon computes its layout; Layout, Refresh and
  // Update then repaint the frame immediately.
  RibbonBar->Realize();
  Layout();
  Refresh();
  Update();
}

bool CMainFrame::CreateDockingWindows() {
  // The pane constructors call SetFilePane and SetOutputPane, which fills FilePane and OutputPane;
  // the return value checks those registrations.
  FileView = new CFileView(this, DockSite);
  // The folder pane is fixed on the left: it cannot float, close, pin or be resized below 200 by
  // 100.
  DockManager.AddPane(FileView, wxAuiPaneInfo()
                                    .Name("FolderList")
                                    .Caption("Folder List")
                                    .Left()
                                    .LeftDockable(true)
                                    .RightDockable(false)
                                    .TopDockable(false)
                                    .BottomDockable(false)
                                    .Floatable(false)
                                    .CloseButton(false)
                                    .PinButton(false)
                                    .MaximizeButton(false)
                                    .MinimizeButton(false)
                                    .Gripper(false)
                                    .BestSize(200, 200)
                                    .MinSize(200, 100));
  OutputWnd = new COutputWnd(this, DockSite);
  // The log pane docks at the bottom with no caption and no buttons.
  DockManager.AddPane(OutputWnd, wxAuiPaneInfo()
                                     .Name("Output")
                                     .Caption(" ")
                                     .Bottom()
                                     .Dockable(true)
                                     .Floatable(false)
                                     .CloseButton(false)
                                     .PinButton(false)
                                     .MaximizeButton(false)
                                     .Gripper(false)
                                     .CaptionVisible(false)
                                     .BestSize(100, 150)
                                     .MinSize(100, 60));
  // RecordView was created and registered in step 1 of Create; here it becomes the centre pane.
  DockManager.AddPane(RecordView, wxAuiPaneInfo().Name("RecordView").CenterPane().PaneBorder(false));
  // A nonzero HiColorIcons picks the high-colour icon. Whether the icon loaded does not affect
  // creation.
  SetDockingWindowIcons(GetApp().HiColorIcons != 0);
  // Update applies all the added panes at once.
  DockManager.Update();
  return FilePane && OutputPane && RecordView;
}

bool CMainFrame::SetDockingWindowIcons(bool hiColorIcons) {
  // The icon is set on the log pane even when the bitmap fails to load; only the return value
  // reports that.
  wxBitmap icon = LoadResBitmap(hiColorIcons ? IDI_OUTPUT_WND_HC : IDI_OUTPUT_WND);
  DockManager.GetPane(OutputWnd).Icon(icon);
  return icon.IsOk();
}

bool CMainFrame::CreateCaptionBar() {
  CaptionBar = new CCaptionBar(this);
  // CaptionText holds the start text before WM_SHOW_CAPTION_TEXT is sent to the frame's own window
  // handle.
  CaptionText = kCaptionStartText;
  SendMessage(GetSafeHwnd(), WM_SHOW_CAPTION_TEXT, 0, 0);
  Layout();
  OnViewCaptionBar();
  return true;
}

void CMainFrame::OnApplicationLook(UINT id) {
  // The busy cursor lasts until this function returns.
  wxBusyCursor wait;
  GetApp().AppLook = static_cast<int>(id);
  // One visual style serves every look; the id is what is kept.
  Refresh(true);
  WriteAppLook(AppSettingsStore(), static_cast<int>(id));
}

// A look command shows as checked only when its id equals the stored look.
bool CMainFrame::IsApplicationLookChecked(UINT id) const { return static_cast<int>(id) == GetApp().AppLook; }

void CMainFrame::UpdateGauge() {
  wxGauge* gauge = StatusBar ? StatusBar->ProgressCtrl : nullptr;
  if (!gauge) return;
  // The span is computed in long long so that upper - lower cannot overflow; for example,
  // INT32_MAX - INT32_MIN fits.
  long long span = static_cast<long long>(ProgressUpper) - ProgressLower;
  // An empty, inverted or oversized range shows an empty bar (range 1, value 0).
  if (span <= 0 || span > INT32_MAX) {
    gauge->SetRange(1);
    gauge->SetValue(0);
    return;
  }
  gauge->SetRange(static_cast<int>(span));
  // The gauge counts from zero: with lower 50, upper 150 and position 70, the range is 100 and the
  // value is 20.
  gauge->SetValue(static_cast<int>(static_cast<long long>(ProgressPos) - ProgressLower));
}

void CMainFrame::ProgressSetPos(int pos) {
  // As a progress control does: a position outside the range goes to the nearest bound.
  if (ProgressLower <= ProgressUpper) pos = std::clamp(pos, ProgressLower, ProgressUpper);
  ProgressPos = pos;
  UpdateGauge();
}

void CMainFrame::ProgressSetRange(int lower, int upper) {
  // Bounds are stored even when inverted; UpdateGauge then shows an empty bar until a valid range
  // arrives.
  ProgressLower = lower;
  ProgressUpper = upper;
  if (lower <= upper) ProgressPos = std::clamp(ProgressPos, lower, upper);
  UpdateGauge();
}

void CMainFrame::CaptionBarSetText(const CString& text) {
  // Text sent before the caption bar exists is dropped.
  if (CaptionBar) CaptionBar->SetText(ToWx(text));
}

void CMainFrame::CaptionBarShow() {
  if (!CaptionBar) return;
  CaptionBar->Show();
  Layout();
}

void CMainFrame::LogListAppend(const CString& text) {
  // Rows sent while there is no log list are dropped.
  if (CKorvaneListCtrl* list = GetLogList()) list->AppendRow(text);
}

int CMainFrame::LogListCount() const {
  CKorvaneListCtrl* list = GetLogList();
  return list ? list->GetRowCount() : 0;
}

// Unlike LogListCount, this requires that the log list exists and that row is within 0 to
// LogListCount() - 1.
CString CMainFrame::LogListText(int row) const { return GetLogList()->GetRowText(row); }

int CMainFrame::ObjectTreeCount() const {
  CObjectTree* tree = GetObjectTree();
  // With no tree, the count is 0.
  return tree ? ObjectTreeItemCount(tree) : 0;
}

void CMainFrame::ShowAboutBox() {
  // The dialog has no parent window.
  CKorvaneAboutDlg dlg(nullptr);
  dlg.ShowModal();
}

void CMainFrame::OnCloseWindow(wxCloseEvent& event) {
  // OnClose decides whether to end the process. Every close that can be vetoed is vetoed, so the
  // frame never closes by the normal path.
  OnClose();  // ends the process on Yes
  if (event.CanVeto()) event.Veto();
}

CXHtmlTreeCore* CMainFrame::ObjectTreeCore() {
  CObjectTree* tree = GetObjectTree();
  return tree ? &tree->Core() : nullptr;
}

int CMainFrame::RunSettingsDialog() {
  CKorvaneFileSettingsDlg dlg(this, this);
  // wxID_OK maps to IDOK, and every other result maps to IDCANCEL.
  return dlg.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

void CMainFrame::ShowProgressCtrl(bool show) {
  if (StatusBar && StatusBar->ProgressCtrl) StatusBar->ProgressCtrl->Show(show);
}

void CMainFrame::ShowRecordPane(bool rows) {
  if (!RecordPane) return;
  // With rows set to true, the row list shows and the query text hides; with false, the reverse
  // happens, so exactly one of them is visible.
  RecordPane->RecordList->Show(rows);
  RecordPane->QueryText->Show(!rows);
  RecordPane->Layout();
}

void CMainFrame::SetQueryText(const CString& text) {
  if (RecordPane) RecordPane->QueryText->SetValue(ToWx(text));
}

void CMainFrame::LogListClear() {
  if (CKorvaneListCtrl* list = GetLogList()) list->DeleteAllRows();
}

void CMainFrame::RedrawObjectTree() {
  // The tree is repainted with its background erased.
  if (CObjectTree* tree = GetObjectTree()) tree->Refresh(true);
}
