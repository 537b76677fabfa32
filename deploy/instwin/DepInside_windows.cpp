// The worker threads of the Windows build: each runs one step of the
// engine and tells the dialog that started it by posting WM_USER+200.
#include <windows.h>

#include "deploy/instwin/DepInside.h"

namespace DepInside {

namespace {

constexpr UINT kWorkerDone = WM_USER + 200;
constexpr SIZE_T kWorkerStack = 65536;

HANDLE installThread = nullptr;
void (*threadStart)() = nullptr;

DWORD WINAPI PrepThread(void* dialog) {
  if (threadStart != nullptr) threadStart();
  Prepare();
  // The bar stands at 100% for a moment before the wizard goes on.
  Sleep(1000);
  PostMessageA(static_cast<HWND>(dialog), kWorkerDone, 0, 0);
  return 0;
}

DWORD WINAPI InstallThread(void* dialog) {
  if (threadStart != nullptr) threadStart();
  Install();
  PostMessageA(static_cast<HWND>(dialog), kWorkerDone, 0, 0);
  return 0;
}

HANDLE Start(LPTHREAD_START_ROUTINE body, HWND dialog) {
  return CreateThread(nullptr, kWorkerStack, body, dialog, 0, nullptr);
}

}  // namespace

void StartPrepThread(HWND dialog) {
  HANDLE h = Start(PrepThread, dialog);
  if (h != nullptr) CloseHandle(h);
}

void StartInstallThread(HWND dialog) { installThread = Start(InstallThread, dialog); }

void SetThreadStartProc(void (*proc)()) { threadStart = proc; }

void StopInstallThread() {
  if (installThread == nullptr) return;
  RequestStop();
  WaitForSingleObject(installThread, INFINITE);
  CloseHandle(installThread);
  installThread = nullptr;
}

}  // namespace DepInside
