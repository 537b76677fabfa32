#include "deploy/instwin/Instwin_windows.h"

#include "deploy/instwin/Instwin.h"

namespace Instwin {

void CenterWindow(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  Point p = Centred(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), r.right - r.left,
                    r.bottom - r.top);
  SetWindowPos(window, nullptr, p.left, p.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace Instwin
