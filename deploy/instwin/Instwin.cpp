// Instwin, the windowed setup: its main program and the wizard's dialogs.
//
// Dialog 102 shows the logo and a progress bar while the preparing thread
// checks the package; an optional splash picture follows for about three
// seconds; then the pages: the licence, the Java runtime and the folders,
// each entered and left any number of times with Next and Previous; the
// install runs under the progress dialog (below the splash picture when
// there is one); then the shortcuts and PATH.  Every dialog is modal and
// every message box task-modal, both without owner.
#include "platform/win32/Win32.h"
// (the layer's header before the system's, whose macros would rename it)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "deploy/common/DepIO.h"
#include "deploy/common/DepRegistry.h"
#include "deploy/instwin/BmpFile.h"
#include "deploy/instwin/DepInside.h"
#include "deploy/instwin/DirSelDlg.h"
#include "deploy/instwin/Instwin.h"
#include "deploy/instwin/Instwin_windows.h"
#include "deploy/instwin/ProgressBar.h"
#include "deploy/instwin/TestHook.h"

namespace Instwin {

namespace {

constexpr UINT kOpenProgress = WM_USER + 101;
constexpr UINT kWorkerDone = WM_USER + 200;
constexpr UINT_PTR kSplashTimer = 1;
constexpr int kPrevious = 3;

// Dialogs.
constexpr int kPrepare = 102, kJre = 103, kSplash = 104, kLicense = 105, kProgress = 106, kFolders = 110;
// Controls.
constexpr int kPrepBar = 1001, kTarget = 1002, kKovHome = 1003, kRestoreTarget = 1004, kRestoreHome = 1005,
              kSplashPicture = 1005, kLicenseText = 1007, kYes = 1008, kNo = 1009, kShownPath = 1014,
              kJreList = 1018, kBrowseTarget = 1019, kBrowseJre = 1019, kBrowseHome = 1020, kPercent = 1020,
              kBar = 1021, kFileName = 1022, kLogo = 1024, kUpdatePath = 1025, kStartMenu = 1026, kDesktop = 1027,
              kPersonal = 1028, kCommon = 1029, kShortcutName = 1030;

constexpr UINT kBoxStyle = MB_TASKMODAL;

// The wizard's state.
struct Wizard {
  std::uint8_t step = 0;  // 0 licence, 1 Java runtime, 2 folders, 3 and above install
  History history;
  std::unique_ptr<char[]> license;
  bool licenseAccepted = false;
  char splashFile[MAX_PATH] = {};
  bool haveCandidates = false;  // the Java runtime page is needed
  std::string candidates;
  int jreSelection = 0;  // -1 while the list holds only the placeholder
  std::string browsePath;
  std::string target, defaultTarget, kovHome, defaultKovHome;
  std::string shortcutName, shortcutNameEntered;
  bool kovHomeFixed = false;
  bool updatePath = true;
  bool startMenu = false, desktop = false, commonProfile = false;
  HWND splashWindow = nullptr;
  int splashCountdown = 0;
};

Wizard wizard;

int Box(const char* title, const char* text, unsigned flags) { return TestHook::ShowBox(title, text, flags); }

INT_PTR Dialog(int id, DLGPROC proc, HWND owner = nullptr) { return TestHook::Dialog(id, owner, proc); }

// Ends the process, running the exit procedures (the engine's clean-up).
[[noreturn]] void Quit(UINT code) { win32::ExitProcess(code); }

void PlaceWindowPair(HWND first, HWND second) {
  RECT a, b;
  GetWindowRect(first, &a);
  GetWindowRect(second, &b);
  Pair p = PlacedPair(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), a.right - a.left,
                      a.bottom - a.top, b.right - b.left, b.bottom - b.top);
  SetWindowPos(first, nullptr, p.first.left, p.first.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  SetWindowPos(second, nullptr, p.second.left, p.second.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

bool ConfirmExit() {
  return Box("Exit Install Warning", "Are you sure you want to exit the install?",
             kBoxStyle | MB_YESNO | MB_ICONWARNING) == IDYES;
}

std::string ControlText(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  int n = GetWindowTextLengthA(c);
  std::string text(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '\0');
  int got = GetWindowTextA(c, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return text;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// ---- dialog 102: preparing -----------------------------------------------------

INT_PTR CALLBACK PrepareDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND logo = GetDlgItem(dialog, kLogo), bar = GetDlgItem(dialog, kPrepBar), cancel = GetDlgItem(dialog, IDCANCEL);
      RECT r;
      GetWindowRect(logo, &r);
      int bw = r.right - r.left, bh = r.bottom - r.top;
      GetWindowRect(cancel, &r);
      int cw = r.right - r.left, ch = r.bottom - r.top;
      int m = ch / 2, pb = bh / 17;
      RECT client = {0, 0, bw + 2 * m, ch + bh + pb + 3 * m};
      AdjustWindowRect(&client, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE);
      SetWindowPos(dialog, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      MoveWindow(logo, m, m, bw, bh, FALSE);
      MoveWindow(bar, m, bh + m - 1, bw - 1, pb, FALSE);
      MoveWindow(cancel, (bw + 2 * m) / 2 - cw / 2, 2 * m + bh + pb, cw, ch, FALSE);
      CenterWindow(dialog);
      ProgressBar::SetFileLabel(nullptr);
      ProgressBar::AttachProgressBar(bar, nullptr);
      DepInside::StartPrepThread(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 1);
      return TRUE;
    case kWorkerDone:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- dialog 104: the splash picture ----------------------------------------------

// Shows the splash file's picture in the dialog, sized to it and centred.
bool ShowSplash(HWND dialog) {
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::File file = DepIO::FOpen(wizard.splashFile, false);
  DepIO::SetHaltOnError(halt);
  if (file == nullptr) return false;
  HDC dc = GetDC(dialog);
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  bool shown = BmpFile::ReadBitmap(file, dc, &bitmap, &width, &height);
  if (shown) {
    HWND picture = GetDlgItem(dialog, kSplashPicture);
    SetWindowPos(picture, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(dialog);
    SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  }
  DepIO::FClose(file);
  ReleaseDC(dialog, dc);
  return shown;
}

void ForgetSplash(HWND dialog) {
  auto bitmap = reinterpret_cast<HBITMAP>(
      SendDlgItemMessageA(dialog, kSplashPicture, STM_SETIMAGE, IMAGE_BITMAP, 0));
  if (bitmap != nullptr) DeleteObject(bitmap);
}

INT_PTR CALLBACK SplashDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Preparing to install...");
      if (ShowSplash(dialog)) {
        wizard.splashCountdown = 30;
        SetTimer(dialog, kSplashTimer, 100, nullptr);
      } else {
        EndDialog(dialog, 0);
      }
      return TRUE;
    case WM_TIMER:
      if (--wizard.splashCountdown == 0) EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      KillTimer(dialog, kSplashTimer);
      ForgetSplash(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- dialog 105: the licence ---------------------------------------------------

INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(dialog);
      SetDlgItemTextA(dialog, kLicenseText, wizard.license.get());
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      if (wizard.licenseAccepted) PostMessageA(GetDlgItem(dialog, kYes), BM_CLICK, 0, 0);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kYes:
          Enable(dialog, IDOK, true);
          SetFocus(GetDlgItem(dialog, IDOK));
          break;
        case kNo:
          Enable(dialog, IDOK, false);
          if (Box("License Agreement Warning",
                  "If you do not accept the licensing terms you will not be allowed to continue with the install. "
                  "Do you want to exit install?",
                  kBoxStyle | MB_YESNO | MB_ICONWARNING) == IDYES)
            EndDialog(dialog, 1);
          break;
        case IDOK:
          wizard.licenseAccepted = true;
          EndDialog(dialog, 0);
          break;
        case IDCANCEL:
          if (ConfirmExit()) EndDialog(dialog, 1);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- dialog 103: the Java runtime ----------------------------------------------

std::string ListEntry(HWND list, LRESULT index) {
  auto n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == LB_ERR) return "";
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

void PostSelectionChange(HWND dialog) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kJreList, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, kJreList)));
}

bool FillJreList(HWND dialog) {
  HWND list = GetDlgItem(dialog, kJreList);
  bool added = false;
  for (const std::string& entry : CandidateEntries(wizard.candidates)) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    added = true;
  }
  if (!added) {
    std::string placeholder = NoJrePlaceholder(DepInside::JreVersionName());
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(placeholder.c_str()));
    EnableWindow(list, FALSE);
    wizard.jreSelection = -1;
  } else if (wizard.jreSelection != -1) {
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(wizard.jreSelection), 0);
  }
  return added;
}

// The selected directory; empty when none is selected, or the list holds
// only the placeholder.
std::string SelectedJre(HWND dialog) {
  HWND list = GetDlgItem(dialog, kJreList);
  auto selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR || wizard.jreSelection == -1) return "";
  return ListEntry(list, selected);
}

void UpdateJreSelection(HWND dialog) {
  std::string text = SelectedJre(dialog);
  SetDlgItemTextA(dialog, kShownPath, text.c_str());
  Enable(dialog, IDOK, !text.empty());
}

void AddBrowsedJre(HWND dialog) {
  HWND list = GetDlgItem(dialog, kJreList);
  const std::string& path = wizard.browsePath;
  auto found = SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(path.c_str()));
  if (found != LB_ERR && wizard.jreSelection != -1) {
    std::string entry = ListEntry(list, found);
    if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, entry.c_str(), -1, path.c_str(), -1) ==
        CSTR_EQUAL) {
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      // The shown directory and Next follow the selection.
      PostSelectionChange(dialog);
      return;
    }
  }
  if (wizard.jreSelection == -1) {
    SendMessageA(list, LB_DELETESTRING, 0, 0);
    EnableWindow(list, TRUE);
    wizard.jreSelection = 0;
  }
  auto added = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(added), 0);
  PostSelectionChange(dialog);
}

void StoreJreList(HWND dialog) {
  HWND list = GetDlgItem(dialog, kJreList);
  if (wizard.jreSelection == -1) return;  // only the placeholder: nothing to keep
  auto selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  wizard.jreSelection = selected == LB_ERR ? -1 : static_cast<int>(selected);
  std::string joined;
  auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) joined += ListEntry(list, i) + ";";
  wizard.candidates = joined;
}

bool CheckJreChoice(HWND dialog) {
  std::string dir = SelectedJre(dialog);
  if (dir.empty()) {
    Box("Incorrect JRE directory", "You must specify JRE home directory. Click 'Browse' button and find it.",
        kBoxStyle | MB_ICONHAND);
    return false;
  }
  std::string message = DepInside::CheckJreDir(dir);
  if (message.empty()) return true;
  Box("Incorrect JRE directory", message.c_str(), kBoxStyle | MB_ICONHAND);
  return false;
}

INT_PTR CALLBACK JreDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      CenterWindow(dialog);
      Enable(dialog, kPrevious, wizard.history.Count() != 0);
      bool any = FillJreList(dialog);
      SetFocus(GetDlgItem(dialog, any ? IDOK : kBrowseJre));
      PostSelectionChange(dialog);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kJreList:
          if (HIWORD(wParam) == LBN_SELCHANGE) UpdateJreSelection(dialog);
          if (HIWORD(wParam) == LBN_DBLCLK) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          break;
        case kBrowseJre: {
          std::string path = wizard.browsePath;
          if (DirSelDlg::SelectDirectory("Select directory", "Please select JRE home directory:", "", path) == 0 &&
              !path.empty()) {
            wizard.browsePath = path;
            AddBrowsedJre(dialog);
          }
          break;
        }
        case IDOK:
          if (CheckJreChoice(dialog)) {
            StoreJreList(dialog);
            EndDialog(dialog, 0);
          }
          break;
        case kPrevious:
          StoreJreList(dialog);
          EndDialog(dialog, 2);
          break;
        case IDCANCEL:
          if (ConfirmExit()) EndDialog(dialog, 1);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- dialog 110: the folders ---------------------------------------------------

void ReadFolderControls(HWND dialog) {
  wizard.updatePath = Checked(dialog, kUpdatePath);
  wizard.startMenu = Checked(dialog, kStartMenu);
  wizard.desktop = Checked(dialog, kDesktop);
  wizard.commonProfile = Checked(dialog, kCommon);
  bool shortcuts = wizard.startMenu || wizard.desktop;
  for (int id : {kShortcutName, kPersonal, kCommon}) Enable(dialog, id, shortcuts);
  wizard.shortcutNameEntered = ControlText(dialog, kShortcutName);
}

// Sets a folder of the wizard and shows it in its edit control.
void SetFolder(HWND dialog, int edit, std::string& variable, const std::string& path) {
  variable = path;
  SetDlgItemTextA(dialog, edit, variable.c_str());
}

void BrowseFolder(HWND dialog, int edit, std::string& variable) {
  std::string path = ControlText(dialog, edit);
  if (DirSelDlg::SelectDirectory("Select directory", "Where woild you like to install?", "", path) == 0)
    SetFolder(dialog, edit, variable, path);
}

INT_PTR CALLBACK FoldersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (wizard.kovHomeFixed) wizard.updatePath = false;
      CheckDlgButton(dialog, kUpdatePath, wizard.updatePath ? BST_CHECKED : BST_UNCHECKED);
      Enable(dialog, kPrevious, wizard.history.Count() != 0);
      SendDlgItemMessageA(dialog, kTarget, EM_LIMITTEXT, 259, 0);
      SendDlgItemMessageA(dialog, kKovHome, EM_LIMITTEXT, 259, 0);
      SetDlgItemTextA(dialog, kTarget, wizard.target.c_str());
      SetDlgItemTextA(dialog, kKovHome, wizard.kovHome.c_str());
      SetDlgItemTextA(dialog, kShortcutName, wizard.shortcutName.c_str());
      CheckDlgButton(dialog, kStartMenu, BST_CHECKED);
      CheckDlgButton(dialog, kDesktop, BST_CHECKED);
      for (int id : {kShortcutName, kPersonal, kCommon}) Enable(dialog, id, true);
      CheckRadioButton(dialog, kPersonal, kCommon, kCommon);
      if (wizard.kovHomeFixed)
        for (int id : {kKovHome, kRestoreHome, kBrowseHome, kUpdatePath}) Enable(dialog, id, false);
      CenterWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      ReadFolderControls(dialog);
      switch (LOWORD(wParam)) {
        case IDOK: {
          if ((wizard.startMenu || wizard.desktop) && !IsShortcutNameAllowed(wizard.shortcutNameEntered)) {
            Box("Incorrect directory", kBadShortcutName, kBoxStyle | MB_ICONHAND);
            break;
          }
          std::string target = ControlText(dialog, kTarget), home = ControlText(dialog, kKovHome);
          std::string message = DepInside::CheckFolders(target, home);
          if (!message.empty()) {
            Box("Incorrect directory", message.c_str(), kBoxStyle | MB_ICONHAND);
            break;
          }
          EndDialog(dialog, 0);
          break;
        }
        case kPrevious:
          wizard.target = ControlText(dialog, kTarget);
          wizard.kovHome = ControlText(dialog, kKovHome);
          EndDialog(dialog, 2);
          break;
        case IDCANCEL:
          if (ConfirmExit()) EndDialog(dialog, 1);
          break;
        case kRestoreTarget:
          SetFolder(dialog, kTarget, wizard.target, wizard.defaultTarget);
          break;
        case kRestoreHome:
          SetFolder(dialog, kKovHome, wizard.kovHome, wizard.defaultKovHome);
          break;
        case kBrowseTarget:
          BrowseFolder(dialog, kTarget, wizard.target);
          break;
        case kBrowseHome:
          BrowseFolder(dialog, kKovHome, wizard.kovHome);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- dialogs 104 and 106: the install ------------------------------------------

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (wizard.splashWindow != nullptr) PlaceWindowPair(wizard.splashWindow, dialog);
      else CenterWindow(dialog);
      ProgressBar::SetFileLabel(GetDlgItem(dialog, kFileName));
      ProgressBar::AttachProgressBar(GetDlgItem(dialog, kBar), GetDlgItem(dialog, kPercent));
      DepInside::StartInstallThread(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        // The worker stops between two writes: the file it was writing
        // goes, the log lists exactly the complete ones.
        DepInside::StopInstallThread();
        ProgressBar::SetFileLabel(nullptr);
        EndDialog(dialog, 1);
      }
      return TRUE;
    case kWorkerDone:
      ProgressBar::SetFileLabel(nullptr);
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK InstallSplashDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, "Install...");
      if (wizard.splashFile[0] != '\0' && DepIO::Exists(wizard.splashFile) && ShowSplash(dialog))
        PostMessageA(dialog, kOpenProgress, 0, 0);
      else
        EndDialog(dialog, 3);
      return TRUE;
    case kOpenProgress:
      wizard.splashWindow = dialog;
      EndDialog(dialog, Dialog(kProgress, ProgressDlgProc, dialog));
      wizard.splashWindow = nullptr;
      return TRUE;
    case WM_DESTROY:
      ForgetSplash(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- after the install ---------------------------------------------------------

// Runs the helper with the argument text and waits for it; false when it
// cannot be started.
bool RunHelper(const std::string& helper, const std::string& arguments) {
  std::string line = "\"" + helper + "\" " + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(helper.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

void RunLnkMaker(const std::string& helper) {
  bool first = true;
  for (char mode : LnkMakerModes(wizard.commonProfile, wizard.desktop, wizard.startMenu)) {
    bool started = RunHelper(helper, LnkMakerArguments(mode, wizard.shortcutNameEntered, DepInside::TargetFolder(),
                                                       DepInside::ShortcutTarget()));
    // Without a Desktop shortcut the Start Menu's is not attempted.
    if (!started && first && wizard.desktop) break;
    first = false;
  }
}

void MakeShortcuts() {
  std::string helper = DepInside::TargetFolder() + "\\LNKMAKER.exe";
  RunLnkMaker(helper);
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::FDelete(helper);
  DepIO::SetHaltOnError(halt);
}

// ---- the main program ----------------------------------------------------------

// Shows the page of the current step: Next records it in the history and
// goes on to step `next`, Previous goes back to the page recorded last, and
// Cancel ends the program.
void Page(int id, DLGPROC proc, std::uint8_t next) {
  INT_PTR r = Dialog(id, proc);
  if (r == 0) {
    wizard.history.Record(wizard.step);
    wizard.step = next;
  } else if (r == 2) {
    std::uint8_t page = wizard.step;
    if (wizard.history.Back(page)) wizard.step = page;
  } else {
    Quit(1);
  }
}

void WizardLoop() {
  while (wizard.step < 3) {
    switch (wizard.step) {
      case 0:
        if (wizard.license == nullptr) {
          wizard.step = 1;
          break;
        }
        if (Dialog(kLicense, LicenseDlgProc) != 0) Quit(1);
        wizard.history.Record(0);
        wizard.step = 1;
        break;
      case 1:
        if (!wizard.haveCandidates) {
          wizard.step = 2;
          break;
        }
        Page(kJre, JreDlgProc, 2);
        break;
      default:
        Page(kFolders, FoldersDlgProc, 4);
        break;
    }
  }
}

int Run() {
  TestHook::Start();
  DepInside::StartUp();
  DepInside::SetBoxProc(Box);
  DepInside::SetThreadStartProc(TestHook::AttachThread);
  DirSelDlg::Init();
  wizard.updatePath = true;

  if (Dialog(kPrepare, PrepareDlgProc) != 0) Quit(1);
  DepRegistry::CheckIniAccess(true);
  wizard.license = DepInside::LoadLicense();
  DepInside::GetSplashFile(wizard.splashFile);
  wizard.haveCandidates = DepInside::FindJreCandidates(wizard.candidates);
  DepInside::Folders folders = DepInside::DefaultFolders();
  wizard.target = wizard.defaultTarget = folders.target;
  wizard.kovHome = wizard.defaultKovHome = folders.kovHome;
  wizard.kovHomeFixed = folders.kovHomeFixed;
  wizard.shortcutName = folders.shortcutName;

  if (wizard.splashFile[0] != '\0') Dialog(kSplash, SplashDlgProc);
  WizardLoop();

  INT_PTR r = Dialog(kSplash, InstallSplashDlgProc);
  if (r == 3) r = Dialog(kProgress, ProgressDlgProc);
  if (r != 0) {
    Box("Install cancelled", "The install was stopped before its end. The files installed so far stay installed.",
        kBoxStyle);
    Quit(1);
  }
  MakeShortcuts();
  if (wizard.updatePath) {
    DepInside::ApplyPaths();
    Box("Setup complete", "The program is successfully installed.", kBoxStyle);
  } else {
    DepInside::SayPaths();
  }
  return 0;
}

}  // namespace

}  // namespace Instwin

int main() {
  DepInside::Init();
  DepIO::RunProgram(Instwin::Run);
}
