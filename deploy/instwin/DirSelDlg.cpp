#include "deploy/instwin/DirSelDlg.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "deploy/instwin/Instwin_windows.h"
#include "deploy/instwin/TestHook.h"

namespace DirSelDlg {

namespace {

constexpr int kDialog = 109;
constexpr int kThird = 3;
constexpr int kPrompt = 1015;
constexpr int kSelected = 1014;
constexpr int kTree = 1017;

// One call's texts and where the walk along the initial path stands.
struct DLGSTR {
  char title[512] = {};
  char prompt[512] = {};
  char caption[32] = {};
  char path[512] = {};
  char part[512] = {};
  HTREEITEM selItem = nullptr;
  short pos = 0;
};

DLGSTR* current = nullptr;
HWND tree = nullptr;
HTREEITEM firstItem = nullptr;
HCURSOR waitCursor = nullptr;
bool suppressFill = false;

void CopyCut(char* to, std::size_t size, const std::string& from) {
  std::size_t n = from.size() < size ? from.size() : size - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The next component of the initial path into `part`.
void NextPathPart() {
  DLGSTR& d = *current;
  if (d.pos > 0 && d.part[0] == '\0') return;
  std::size_t n = 0;
  std::size_t at = static_cast<std::size_t>(d.pos);
  while (d.path[at] != '\0' && d.path[at] != '\\' && n + 1 < sizeof d.part) d.part[n++] = d.path[at++];
  d.part[n] = '\0';
  if (d.path[at] == '\\') ++at;
  else while (d.path[at] != '\0' && d.path[at] != '\\') ++at;  // a component cut at the buffer's size
  d.pos = static_cast<short>(at);
}

void AddTreeItem(const char* name, HTREEITEM parent, bool hasChildren) {
  TVINSERTSTRUCTA ins = {};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_SORT;
  ins.item.mask = TVIF_TEXT | (hasChildren ? TVIF_CHILDREN : 0);
  ins.item.pszText = const_cast<char*>(name);
  ins.item.cChildren = hasChildren ? 1 : 0;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  if (firstItem == nullptr) firstItem = item;
  const char* part = current->part;
  std::size_t k = 0;
  for (; name[k] != '\0' && name[k] != '\\'; ++k)
    if (Upper(name[k]) != Upper(part[k])) return;
  current->selItem = item;
}

// The folder of an item, from its drive, ending with '\'.
std::string ItemPath(HTREEITEM item) {
  std::string path;
  for (; item != nullptr;
       item = reinterpret_cast<HTREEITEM>(
           SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)))) {
    char text[512] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return "??Error?";
    std::string piece = text;
    if (piece.empty() || piece.back() != '\\') piece += '\\';
    path = piece + path;
  }
  return path;
}

bool IsSubdir(const WIN32_FIND_DATAA& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && std::strcmp(found.cFileName, ".") != 0 &&
         std::strcmp(found.cFileName, "..") != 0;
}

bool HasSubdirs(const std::string& dir) {
  std::string pattern = dir + (!dir.empty() && dir.back() == '\\' ? "*" : "\\*");
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do any = IsSubdir(found);
  while (!any && FindNextFileA(h, &found));
  FindClose(h);
  return any;
}

void FillSubdirs(HTREEITEM item) {
  if (suppressFill) return;
  if ((SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
    return;
  HCURSOR old = SetCursor(waitCursor);
  std::string dir = ItemPath(item);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do
      if (IsSubdir(found)) AddTreeItem(found.cFileName, item, HasSubdirs(dir + found.cFileName));
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  SetCursor(old);
}

void ShowSelectedPath(HWND dialog) {
  auto caret = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  SetDlgItemTextA(dialog, kSelected, caret != nullptr ? ItemPath(caret).c_str() : "");
}

void InitDirDialog(HWND dialog) {
  DLGSTR& d = *current;
  tree = GetDlgItem(dialog, kTree);
  SetFocus(tree);
  firstItem = nullptr;
  SetWindowTextA(dialog, d.title);
  SetDlgItemTextA(dialog, kPrompt, d.prompt);
  if (d.caption[0] != '\0') SetDlgItemTextA(dialog, kThird, d.caption);
  else DestroyWindow(GetDlgItem(dialog, kThird));
  NextPathPart();
  d.selItem = nullptr;

  char drives[1024] = {};
  DWORD n = GetLogicalDriveStringsA(sizeof drives, drives);
  if (n >= sizeof drives - 1) drives[sizeof drives - 2] = drives[sizeof drives - 1] = '\0';
  for (const char* drive = drives; *drive != '\0'; drive += std::strlen(drive) + 1) {
    char letter = Upper(drive[0]);
    if (letter != 'A' && letter != 'B') AddTreeItem(drive, TVI_ROOT, true);
  }

  HTREEITEM last = nullptr;
  while (d.selItem != nullptr) {
    HTREEITEM item = d.selItem;
    d.selItem = nullptr;
    NextPathPart();
    FillSubdirs(item);
    last = item;
  }
  if (last != nullptr) {
    suppressFill = true;
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(last));
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(last));
    suppressFill = false;
  } else {
    PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(firstItem));
  }
}

INT_PTR CALLBACK DirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Instwin::CenterWindow(dialog);
      InitDirDialog(dialog);
      return FALSE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr->idFrom != kTree) break;
      auto* nm = reinterpret_cast<NMTREEVIEWA*>(lParam);
      if (hdr->code == TVN_ITEMEXPANDINGA || hdr->code == TVN_ITEMEXPANDINGW) {
        if ((nm->action & TVE_EXPAND) != 0) {
          FillSubdirs(nm->itemNew.hItem);
        } else if ((nm->action & TVE_COLLAPSE) != 0) {
          SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET,
                       reinterpret_cast<LPARAM>(nm->itemNew.hItem));
          ShowSelectedPath(dialog);
        }
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, FALSE);
        return TRUE;
      }
      if (hdr->code == TVN_SELCHANGEDA || hdr->code == TVN_SELCHANGEDW) ShowSelectedPath(dialog);
      break;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          GetDlgItemTextA(dialog, kSelected, current->path, sizeof current->path);
          EndDialog(dialog, 0);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
        case kThird:
          GetDlgItemTextA(dialog, kSelected, current->path, sizeof current->path);
          EndDialog(dialog, 2);
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void Init() {
  InitCommonControls();
  waitCursor = LoadCursorA(nullptr, IDC_APPSTARTING);
}

int SelectDirectory(const std::string& title, const std::string& prompt, const std::string& caption,
                    std::string& path) {
  DLGSTR d;
  CopyCut(d.title, sizeof d.title, title);
  CopyCut(d.prompt, sizeof d.prompt, prompt);
  CopyCut(d.caption, sizeof d.caption, caption);
  CopyCut(d.path, sizeof d.path, path);
  DLGSTR* outer = current;
  current = &d;
  auto result = static_cast<int>(TestHook::Dialog(kDialog, nullptr, DirDlgProc));
  current = outer;
  if (result == 0 || result == 2) path = d.path;
  return result;
}

}  // namespace DirSelDlg
