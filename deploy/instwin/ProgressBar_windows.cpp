// The bar's window procedure: set up by WM_USER+100, repainted from a
// 200 ms timer when the counters move, painted in the bar's blue over
// white with a grey frame.
#include <windows.h>

#include "deploy/instwin/DepInside.h"
#include "deploy/instwin/ProgressBar.h"

namespace ProgressBar {

namespace {

constexpr UINT kSetUp = WM_USER + 100;
constexpr UINT_PTR kTimer = 1;
constexpr std::uint32_t kNoFile = 0xFEDC;

struct PBARINFO {
  int width = 0, height = 0;
  std::uint32_t lastDone = 0, lastTotal = 0;
  std::uint32_t lastFileNo = kNoFile;
  HBRUSH hbrBar = nullptr;
  HBRUSH hbrBack = nullptr;
  HPEN hPen = nullptr;
  HWND hwndPercent = nullptr;
};

PBARINFO bar;
HWND fileLabel = nullptr;

void ShowFile() {
  DepInside::Progress& progress = DepInside::GetProgress();
  std::uint32_t number = progress.fileNumber.load();
  if (number == bar.lastFileNo || fileLabel == nullptr) return;
  bar.lastFileNo = number;
  SetWindowTextA(fileLabel, progress.currentFile);
}

void Paint(HWND control) {
  DepInside::Progress& progress = DepInside::GetProgress();
  bar.lastTotal = progress.total.load();
  bar.lastDone = progress.done.load();
  unsigned p = Percent(bar.lastDone, bar.lastTotal);
  if (bar.hwndPercent != nullptr) SetWindowTextA(bar.hwndPercent, PercentText(p).c_str());
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  int x = FillEnd(p, bar.width);
  RECT back = {x, 0, bar.width, bar.height};
  FillRect(dc, &back, bar.hbrBack);
  RECT fill = {0, 0, x, bar.height};
  FillRect(dc, &fill, bar.hbrBar);
  HGDIOBJ old = SelectObject(dc, bar.hPen);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, bar.width, 0);
  LineTo(dc, bar.width, bar.height);
  LineTo(dc, 0, bar.height);
  LineTo(dc, 0, 0);
  SelectObject(dc, old);
  EndPaint(control, &ps);
  ShowFile();
}

void CALLBACK Tick(HWND control, UINT, UINT_PTR, DWORD) {
  DepInside::Progress& progress = DepInside::GetProgress();
  if (progress.done.load() != bar.lastDone || progress.total.load() != bar.lastTotal)
    InvalidateRect(control, nullptr, FALSE);
  ShowFile();
}

LRESULT CALLBACK ProgressProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSetUp: {
      RECT r;
      GetWindowRect(control, &r);
      DepInside::Progress& progress = DepInside::GetProgress();
      bar.width = r.right - r.left;
      bar.height = r.bottom - r.top;
      bar.lastTotal = progress.total.load() + 1;
      bar.lastDone = progress.done.load() + 1;
      bar.lastFileNo = kNoFile;
      bar.hbrBar = CreateSolidBrush(0x00FF3300);
      bar.hbrBack = CreateSolidBrush(0x00FFFFFF);
      bar.hPen = CreatePen(PS_SOLID, 1, 0x00555555);
      bar.hwndPercent = reinterpret_cast<HWND>(lParam);
      SetTimer(control, kTimer, 200, Tick);
      InvalidateRect(control, nullptr, TRUE);
      break;
    }
    case WM_PAINT:
      Paint(control);
      return 0;
    case WM_DESTROY:
      KillTimer(control, kTimer);
      DeleteObject(bar.hbrBar);
      DeleteObject(bar.hbrBack);
      DeleteObject(bar.hPen);
      bar.hbrBar = bar.hbrBack = nullptr;
      bar.hPen = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcA(control, message, wParam, lParam);
}

}  // namespace

void AttachProgressBar(HWND control, HWND percentLabel) {
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProgressProc));
  SendMessageA(control, kSetUp, 0, reinterpret_cast<LPARAM>(percentLabel));
}

void SetFileLabel(HWND label) { fileLabel = label; }

}  // namespace ProgressBar
