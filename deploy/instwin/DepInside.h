// The install engine of Instwin, the windowed setup.
//
// It does the console setup's job on the same packages with the same
// record engine (DepInstall), in two steps that the wizard's worker threads
// run: Prepare reads the command line, checks the package and pre-scans it,
// taking out the splash bitmap and the licence text; Install checks every
// record, installs them and writes the configuration entries, then starts
// the package's batch file.  Between the two the wizard settles the target
// folder, the run-time home and the Java runtime (the settings and checks
// below).  After the install ApplyPaths or SayPaths see to PATH.
//
// The engine is window-free: the wizard's thread start and its end message
// are the Windows build's (DepInside_windows.cpp), and message boxes go
// through the box procedure.
//
//   Instwin -[ux]      -u: no uninstall log; -x<filename>: the package
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace DepInside {

void Init();

// Shows a message box (task-modal, no owner) with the style flags of
// win32 (MB_*); its answer.  The default writes "BOX <title>: <text>" and
// a line end to the standard output and answers 1 (IDOK).
using BoxProc = int (*)(const char* title, const char* text, unsigned flags);
void SetBoxProc(BoxProc box);
int Box(const char* title, const char* text, unsigned flags);

// Installs the windowed forms of the deployment library's messages (a
// fatal error in a box titled "Error!" with the stop icon, nothing else
// shown) and registers Cleanup as exit procedure.
void StartUp();

// ---- the two worker steps ------------------------------------------------------

// Options, package check and pre-scan; the progress then stands at its
// total.  Fatal errors end the process.
void Prepare();
// Checks every record, creates the uninstall log, installs the records,
// writes the configuration entries and starts the batch file.  False when
// the install was stopped (RequestStop): the file being written is then
// removed, and the log lists exactly the complete files.
bool Install();
// Asks a running Install to stop; the caller waits for the worker.
void RequestStop();

#ifdef _WIN32
// The Windows build's worker threads (65536-byte stacks): each runs its
// step and then posts WM_USER+200 to the dialog.  StopInstallThread asks
// the install to stop and waits for its thread to end.
void StartPrepThread(struct HWND__* dialog);
void StartInstallThread(struct HWND__* dialog);
void StopInstallThread();
// A procedure each worker thread runs first (the test mode hooks them).
void SetThreadStartProc(void (*proc)());
#endif

// The licence text (NUL-terminated), or none.
std::unique_ptr<char[]> LoadLicense();
// The splash file's name into the buffer (empty when there is none).
void GetSplashFile(std::span<char> buffer);
// Closes the package and the log, deletes the temporary files.
void Cleanup();

// What the progress bar and the progress dialog read, written by the
// worker.  The current file's name is complete whenever the file number
// has changed.
struct Progress {
  std::atomic<std::uint32_t> total{100};
  std::atomic<std::uint32_t> done{0};
  std::atomic<std::uint32_t> fileNumber{0};
  char currentFile[260] = {};
};
Progress& GetProgress();

// ---- what the pre-scan found ---------------------------------------------------

const std::string& ApplicationName();
// The first .exe FILE record's name without ".exe" (bin\App for bin\App.exe).
const std::string& ShortcutTarget();
bool NeedsNoKovHome();  // a JRE-less package without run-time files
// The version name of the package's Java runtime version ("1.3.1").
std::string JreVersionName();

// ---- settings and checks -------------------------------------------------------

inline constexpr char kNoKovHome[] = "<no need KOV directory>";

// Proposals for the folders page: the target folder, the run-time home
// and whether it is fixed, and the shortcut name (up to 99 characters).
struct Folders {
  std::string target;
  std::string kovHome;
  bool kovHomeFixed = false;
  std::string shortcutName;
};
Folders DefaultFolders();

// The Java runtime homes to offer, ';'-separated (maybe empty); false when
// no Java runtime page is needed (the package carries one, needs none, or
// kovini.ini names one of its version: that one is then the engine's).
bool FindJreCandidates(std::string& list);

// Empty when the folders are acceptable (then the engine's), else the
// message.  Both texts are cleaned in place.
std::string CheckFolders(std::string& target, std::string& kovHome);
// Empty when the directory (or its jre subfolder) is a Java runtime of the
// package's version (then the engine's Java runtime home), else the
// message.
std::string CheckJreDir(const std::string& dir);
// '/' becomes '\', runs of separators shrink to one, blanks before a '\'
// go unless they follow a '\', trailing blanks go.
void CleanPath(std::string& path);

// The folders and the Java runtime home the engine installs with.
const std::string& TargetFolder();
const std::string& KovHome();
const std::string& JreHome();

// ---- PATH ----------------------------------------------------------------------

// Puts the run-time home's bin directory on the system PATH unless it is
// there, and reports.
void ApplyPaths();
// The final report when PATH is not to be changed.
void SayPaths();

}  // namespace DepInside
