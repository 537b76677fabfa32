// The test mode's hook (see TestHook.h).  Each hooked thread keeps the
// dialogs and boxes it has shown, in the order of their last activation;
// a thread timer (dispatched by whatever message loop runs: a dialog's, a
// message box's) records the newly activated ones and carries out the
// steps for the last one, one step a tick.  Timer messages come only when
// no posted message waits, so every step sees the effects of the ones
// before it.
#include "platform/win32/Win32.h"
// (the layer's header before the system's, whose macros would rename it)
#include "deploy/instwin/TestHook.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace TestHook {

namespace {

constexpr int kDialogAtom = 0x8002;  // the dialog class, #32770
constexpr int kTree = 1017;
constexpr UINT kTickMs = 40;

std::mutex lock;  // the script's position and the transcript
std::vector<Entry> script;
std::size_t nextEntry = 0;
FILE* transcript = nullptr;
bool active = false;

// A dialog (its id) or message box (id 0) that has been activated.
struct Shown {
  HWND window = nullptr;
  int dialog = 0;
  bool recorded = false;  // since its last activation
  bool looked = false;    // for its block, since its last activation
  bool running = false;   // one of its steps is being carried out
  const Entry* block = nullptr;
  std::size_t step = 0;
  DWORD since = 0;  // when it was recorded
  DWORD waitFrom = 0, waitFor = 0;  // a wait step's start and length
};

// The pages that change only by the user's hand: one left waiting with no
// step to come ends the run instead of hanging it.
constexpr int kPages[] = {103, 105, 109, 110};
constexpr DWORD kPatienceMs = 8000;

thread_local std::vector<Shown> shown;
thread_local std::map<HWND, int> created;  // top-level windows seen created: id, 0 for a box
thread_local int pendingDialog = 0;
thread_local bool pendingBox = false;
thread_local HHOOK hook = nullptr;

void Write(const std::string& line) {
  std::lock_guard<std::mutex> guard(lock);
  if (transcript == nullptr) return;
  std::fputs(line.c_str(), transcript);
  std::fputc('\n', transcript);
  std::fflush(transcript);
}

[[noreturn]] void Fail(const std::string& reason) {
  Write("fail " + reason);
  win32::ExitProcess(99);
}

void WriteExit() {
  Write("exit " + std::to_string(win32::ExitCode()));
  std::lock_guard<std::mutex> guard(lock);
  if (transcript != nullptr) std::fclose(transcript);
  transcript = nullptr;
}

std::string WindowText(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string text(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '\0');
  int got = GetWindowTextA(w, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return text;
}

std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

int ControlId(HWND c) {
  int id = GetDlgCtrlID(c);
  return id == 0xFFFF ? -1 : id;
}

std::string TreeText(HWND tree, HTREEITEM item, UINT* state) {
  char text[512] = {};
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_STATE;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  tv.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  if (state != nullptr) *state = tv.state;
  return text;
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT how) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

void RecordTree(HWND tree, int id, HTREEITEM first, const std::string& parentPath, int& index, HTREEITEM caret) {
  for (HTREEITEM item = first; item != nullptr; item = NextItem(tree, item, TVGN_NEXT)) {
    UINT state = 0;
    std::string text = TreeText(tree, item, &state);
    std::string path = parentPath.empty()                ? text
                       : parentPath.back() == '\\' ? parentPath + text
                                                   : parentPath + "\\" + text;
    Write("item " + std::to_string(id) + " " + std::to_string(index++) + " " + Quoted(path) +
          ((state & TVIS_EXPANDED) != 0 ? " expanded" : "") + (item == caret ? " selected" : ""));
    RecordTree(tree, id, NextItem(tree, item, TVGN_CHILD), path, index, caret);
  }
}

void Record(const Shown& s) {
  RECT r = {};
  GetWindowRect(s.window, &r);
  Write("page " + std::to_string(s.dialog) + " " + Quoted(WindowText(s.window)) + " " + std::to_string(r.left) +
        " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom));
  for (HWND c = GetWindow(s.window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    std::string cls = ClassOf(c);
    int id = ControlId(c);
    bool checked = _stricmp(cls.c_str(), "Button") == 0 && SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // A picture's text is the resource's number, not shown.
    bool picture = _stricmp(cls.c_str(), "Static") == 0 && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
    RECT at = {};
    GetWindowRect(c, &at);
    Write("ctl " + std::to_string(id) + " enabled=" + (IsWindowEnabled(c) ? "1" : "0") +
          " checked=" + (checked ? "1" : "0") + " " + Quoted(picture ? "" : WindowText(c)) + " " +
          std::to_string(at.left) + " " + std::to_string(at.top) + " " + std::to_string(at.right) + " " +
          std::to_string(at.bottom));
    if (_stricmp(cls.c_str(), "ListBox") == 0) {
      auto count = SendMessageA(c, LB_GETCOUNT, 0, 0);
      auto selected = SendMessageA(c, LB_GETCURSEL, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        auto n = SendMessageA(c, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string text(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '\0');
        SendMessageA(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::strlen(text.c_str()));
        Write("item " + std::to_string(id) + " " + std::to_string(i) + " " + Quoted(text) +
              (i == selected ? " selected" : ""));
      }
    } else if (_stricmp(cls.c_str(), WC_TREEVIEWA) == 0) {
      int index = 0;
      RecordTree(c, id, NextItem(c, nullptr, TVGN_ROOT), "", index, NextItem(c, nullptr, TVGN_CARET));
    }
  }
}

bool SameName(std::string a, std::string b) {
  while (!a.empty() && a.back() == '\\') a.pop_back();
  while (!b.empty() && b.back() == '\\') b.pop_back();
  return _stricmp(a.c_str(), b.c_str()) == 0;
}

HTREEITEM FindChild(HWND tree, HTREEITEM parent, const std::string& name) {
  HTREEITEM item = parent == nullptr ? NextItem(tree, nullptr, TVGN_ROOT) : NextItem(tree, parent, TVGN_CHILD);
  for (; item != nullptr; item = NextItem(tree, item, TVGN_NEXT))
    if (SameName(TreeText(tree, item, nullptr), name)) return item;
  return nullptr;
}

// What the tree tells its dialog when the user expands or collapses an item.
void NotifyExpanding(HWND dialog, HWND tree, HTREEITEM item, UINT action) {
  NMTREEVIEWA nm = {};
  nm.hdr.hwndFrom = tree;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(tree));
  nm.hdr.code = TVN_ITEMEXPANDINGA;
  nm.action = action;
  nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE;
  nm.itemNew.hItem = item;
  nm.itemNew.state = static_cast<UINT>(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF));
  SendMessageA(dialog, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void TreeStep(HWND dialog, HWND tree, const Step& s) {
  std::vector<std::string> names;
  std::stringstream in(s.text);
  for (std::string part; std::getline(in, part, '\\');)
    if (!part.empty()) names.push_back(part);
  HTREEITEM item = nullptr;
  for (std::size_t k = 0; k < names.size(); ++k) {
    item = FindChild(tree, item, names[k]);
    if (item == nullptr) Fail("no tree item " + names[k] + " on the path " + s.text);
    UINT state = 0;
    TreeText(tree, item, &state);
    bool last = k + 1 == names.size();
    if (s.kind == Step::kCollapse && last) {
      if ((state & TVIS_EXPANDED) == 0) Fail("tree item " + s.text + " is not expanded");
      NotifyExpanding(dialog, tree, item, TVE_COLLAPSE);
      SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
    } else if ((state & TVIS_EXPANDED) == 0) {
      // The control tells the dialog itself when the item was never
      // expanded (or was reset); else the user's click would.
      if ((state & TVIS_EXPANDEDONCE) != 0) NotifyExpanding(dialog, tree, item, TVE_EXPAND);
      SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    }
  }
  if (s.kind == Step::kExpand) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void Record(const Shown& s);
Shown* Find(HWND window);

void Carry(HWND dialog, const Step& s) {
  if (s.kind == Step::kHold) {
    // The record must show what the screen shows through the hold.  Pending
    // paints are done now, and what was drawn is put on the screen: Wine
    // shows a window's drawing when its thread waits for messages, and a
    // message found waiting (this tick's timer just after a paint) is taken
    // without a wait, nor does the Sleep below count as one.
    RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0);
    Shown now;
    now.window = dialog;
    now.dialog = Find(dialog) != nullptr ? Find(dialog)->dialog : 0;
    Record(now);
    Write("hold " + std::to_string(s.index));
    Sleep(static_cast<DWORD>(s.index));
    return;
  }
  bool tree = s.kind == Step::kExpand || s.kind == Step::kCollapse;
  int id = tree ? kTree : s.control;
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) Fail("no control " + std::to_string(id));
  if (!IsWindowVisible(c) || !IsWindowEnabled(c)) Fail("control " + std::to_string(id) + " is disabled or hidden");
  switch (s.kind) {
    case Step::kClick:
      SendMessageA(c, BM_CLICK, 0, 0);
      break;
    case Step::kText:
      SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str()));
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(c));
      break;
    case Step::kSelect:
    case Step::kDblClick: {
      auto count = SendMessageA(c, LB_GETCOUNT, 0, 0);
      if (s.index < 0 || s.index >= count)
        Fail("list " + std::to_string(id) + " has no entry " + std::to_string(s.index));
      SendMessageA(c, LB_SETCURSEL, static_cast<WPARAM>(s.index), 0);
      WORD code = s.kind == Step::kSelect ? LBN_SELCHANGE : LBN_DBLCLK;
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(c));
      break;
    }
    case Step::kExpand:
    case Step::kCollapse:
      TreeStep(dialog, c, s);
      break;
    case Step::kHold:
    case Step::kWait:
      break;
  }
}

Shown* Find(HWND window) {
  for (Shown& s : shown)
    if (s.window == window) return &s;
  return nullptr;
}

// Takes the script's next entry for a newly activated window, if it is its.
void Look(Shown& s) {
  s.looked = true;
  std::string title = WindowText(s.window);
  bool unanswered = false;
  {
    std::lock_guard<std::mutex> guard(lock);
    const Entry* e = nextEntry < script.size() ? &script[nextEntry] : nullptr;
    bool match = e != nullptr && (s.dialog == 0 ? e->box && e->title == title : !e->box && e->dialog == s.dialog);
    if (match) {
      s.block = e;
      s.step = 0;
      ++nextEntry;
    } else {
      unanswered = s.dialog == 0 && !script.empty();
    }
  }
  if (unanswered) Fail("message box " + Quoted(title) + " not answered by the script");
}

void Answer(HWND box, const std::string& answer) {
  int id = answer == "yes" ? IDYES : answer == "no" ? IDNO : IDOK;
  HWND button = GetDlgItem(box, id);
  if (button == nullptr) Fail("the message box has no button " + answer);
  SendMessageA(button, BM_CLICK, 0, 0);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  // A dialog may be activated before it is shown (by the focus it sets
  // up); it is recorded and driven once it is visible.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].recorded || !IsWindowVisible(shown[i].window)) continue;
    shown[i].recorded = true;
    shown[i].since = GetTickCount();
    if (shown[i].dialog != 0 && IsWindow(shown[i].window)) Record(shown[i]);
  }
  if (shown.empty()) return;
  Shown& top = shown.back();
  if (top.running || !IsWindowVisible(top.window) || !top.recorded) return;
  if (!top.looked) Look(top);
  if (top.block == nullptr || (!top.block->box && top.step >= top.block->steps.size())) {
    bool page = std::find(std::begin(kPages), std::end(kPages), top.dialog) != std::end(kPages);
    if (page && !script.empty() && GetTickCount() - top.since > kPatienceMs)
      Fail("dialog " + std::to_string(top.dialog) + " waits for a step the script does not give");
    return;
  }
  HWND window = top.window;
  if (top.block->box) {
    if (top.step > 0) return;
    top.step = 1;
    top.running = true;
    Answer(window, top.block->answer);
  } else {
    if (top.step >= top.block->steps.size()) return;
    if (top.waitFor != 0) {
      if (GetTickCount() - top.waitFrom < top.waitFor) return;
      top.waitFor = 0;
    }
    Step step = top.block->steps[top.step++];
    if (step.kind == Step::kWait) {
      top.waitFrom = GetTickCount();
      top.waitFor = static_cast<DWORD>(step.index);
      top.since = top.waitFrom + top.waitFor;
      return;
    }
    top.running = true;
    Carry(window, step);
  }
  // The list may have changed while the step ran.
  if (Shown* s = Find(window)) s->running = false;
}

bool IsDialogClass(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return LOWORD(reinterpret_cast<ULONG_PTR>(name)) == kDialogAtom;
  return std::strcmp(name, "#32770") == 0;
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  auto window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
    if ((cs->style & WS_CHILD) == 0 && IsDialogClass(cs->lpszClass)) {
      if (pendingDialog != 0) {
        created[window] = pendingDialog;
        pendingDialog = 0;
      } else if (pendingBox) {
        created[window] = 0;
        pendingBox = false;
      }
    }
  } else if (code == HCBT_ACTIVATE) {
    auto it = created.find(window);
    if (it != created.end()) {
      Shown s;
      if (Shown* old = Find(window)) {
        s = *old;
        shown.erase(shown.begin() + (old - shown.data()));
      }
      s.window = window;
      s.dialog = it->second;
      s.recorded = false;
      // A dialog takes its next block at each activation; a box once.
      if (s.dialog != 0 && (s.block == nullptr || s.step >= s.block->steps.size())) {
        s.looked = false;
        s.block = nullptr;
      }
      shown.push_back(s);
    }
  } else if (code == HCBT_DESTROYWND) {
    created.erase(window);
    if (Shown* s = Find(window)) {
      // A page that ends before a tick saw it (the progress page of a small
      // package on a busy machine) is recorded as it stands at its end.
      if (s->dialog != 0 && !s->recorded && IsWindowVisible(window)) Record(*s);
      shown.erase(shown.begin() + (s - shown.data()));
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

std::string Environment(const char* name) {
  char value[1024];
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : "";
}

std::string Answered(int r) {
  switch (r) {
    case IDYES: return "yes";
    case IDNO: return "no";
    case IDOK: return "ok";
    default: return std::to_string(r);
  }
}

}  // namespace

void Start() {
  std::string scriptName = Environment("INSTWIN_SCRIPT");
  if (scriptName.empty()) return;
  std::string transcriptName = Environment("INSTWIN_TRANSCRIPT");
  if (!transcriptName.empty()) transcript = std::fopen(transcriptName.c_str(), "wb");
  active = true;
  win32::AddExitProc(WriteExit);
  std::ifstream in(scriptName, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string message;
  if (!in) Fail("script " + scriptName + " cannot be read");
  if (!ParseScript(text.str(), script, message)) Fail(message);
  AttachThread();
}

void AttachThread() {
  if (!active) return;
  hook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  SetTimer(nullptr, 0, kTickMs, Tick);
}

INT_PTR Dialog(int id, HWND owner, DLGPROC proc) {
  if (active) pendingDialog = id;
  INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), owner, proc, 0);
  pendingDialog = 0;
  return r;
}

int ShowBox(const char* title, const char* text, unsigned flags) {
  if (active) pendingBox = true;
  int r = MessageBoxA(nullptr, text, title, flags);
  pendingBox = false;
  if (active) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", flags);
    Write("box " + Quoted(title) + " " + Quoted(text) + " " + hex + " -> " + Answered(r));
  }
  return r;
}

}  // namespace TestHook
