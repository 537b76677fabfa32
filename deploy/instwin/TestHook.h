// Instwin's test mode: inert unless the environment variable INSTWIN_SCRIPT
// names a script file.  Then a CBT hook on every thread of the process
// (the main thread and each worker) sees every dialog and message box as
// it activates, and carries out the script's steps with the messages a
// user's clicks and typing send; the record of the run goes to the file
// INSTWIN_TRANSCRIPT names.
//
// Script lines (blank lines and lines starting with '#' are skipped):
//   dialog <id>             the steps below apply when dialog <id> next
//                           activates
//   click <ctl>             BM_CLICK
//   text <ctl> <text>       WM_SETTEXT, then EN_CHANGE to the dialog
//   select <ctl> <index>    LB_SETCURSEL, then LBN_SELCHANGE
//   dblclick <ctl> <index>  LB_SETCURSEL, then LBN_DBLCLK
//   expand <path>           in the folder tree, each item along the path
//                           (drive, then folders, '\'-separated) expanded
//                           (TVN_ITEMEXPANDING, TVM_EXPAND) unless it is,
//                           and the last selected (TVM_SELECTITEM)
//   collapse <path>         the item collapsed, as a click on its button
//   wait <ms>               nothing done for <ms> ms (messages handled)
//   hold <ms>               the dialog recorded again, then its thread kept
//                           from handling any message for <ms> ms, after a
//                           line `hold <ms>`: a screenshot taken meanwhile
//                           shows what the record says
//   box <title> yes|no|ok   the next message box, which must carry that
//                           title, answered
// Steps run one at a time, each once the messages the previous one posted
// have been handled.  A step that cannot be carried out (no such control,
// a disabled or hidden one, an index past the list, a path not in the
// tree, a message box the script does not answer next) ends the run with
// a `fail <reason>` line and exit code 99, and so does one of the pages
// that only the user changes (103, 105, 109, 110) left waiting 8 seconds
// with no step to come; with an empty script (a run driven by other
// means, that only wants the transcript) nothing is carried out and
// nothing waited for.
//
// Transcript lines:
//   page <id> "<title>" <left> <top> <right> <bottom>
//                          at each activation of a dialog, once the
//                          messages it posted itself are handled
//   ctl <id> enabled=<0|1> checked=<0|1> "<text>" <left> <top> <right> <bottom>
//                          each control, with its place on the screen
//   item <ctl> <index> "<text>"[ selected]              list entries
//   item <ctl> <index> "<path>"[ expanded][ selected]   tree items, in
//                          tree order, the texts from the drive joined by '\'
//   box "<title>" "<text>" <flags hex> -> <answer>     each message box
//   exit <code>                                         at the end
// Texts carry line ends, tabs and '"' as \n, \t, \r and \".
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace TestHook {

struct Step {
  enum Kind { kClick, kText, kSelect, kDblClick, kExpand, kCollapse, kHold, kWait } kind = kClick;
  int control = 0;
  int index = 0;  // or the milliseconds of a hold or wait
  std::string text;  // the text, or the tree path
};

// A dialog block or a box answer.
struct Entry {
  bool box = false;
  int dialog = 0;
  std::vector<Step> steps;
  std::string title;   // of the box
  std::string answer;  // yes, no or ok
};

// Parses a script; false with the message (naming the line) when a line
// is not understood.
bool ParseScript(const std::string& text, std::vector<Entry>& entries, std::string& message);
// A text as the transcript quotes it.
std::string Quoted(const std::string& text);

#ifdef _WIN32
// Starts the test mode on the main thread when INSTWIN_SCRIPT is set; an
// unreadable script ends the run (exit code 99).
void Start();
// Hooks the calling (worker) thread too.
void AttachThread();
// Shows a dialog of the resources (no owner unless given) so that the hook
// knows its id.
INT_PTR Dialog(int id, HWND owner, DLGPROC proc);
// Shows a message box (no owner) and records it.
int ShowBox(const char* title, const char* text, unsigned flags);
#endif

}  // namespace TestHook
