// The record engine both setups run: Instcon from the console, Instwin
// from its worker threads.
//
// It opens the package and checks its trailer, walks every record once
// (the pre-scan) noting which commands the package holds, checks every
// record before the first file (the uninstall log included) is written,
// installs the records with their uninstall-log lines, and writes the
// configuration entries at the end.
//
// The checks: a record's command and arguments; that its destination stays
// inside the target directory or the run-time home and names a file
// Windows would create as named; that no symbolic link, directory or file
// stands in its way; that no two records make a file and a directory of
// one name.  A refused package leaves the log of an earlier installation
// as it was.  Every file is written under a temporary name and takes its
// place only when complete, so a fatal error or a stop leaves each target
// either as it was or fully installed and in the uninstall log.
//
// The destination directories are InstconAdd's (SetTargetDir,
// SetKovHomeDir).  One thread at a time runs the engine; RequestStop may
// come from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "deploy/common/Package.h"

namespace DepInstall {

// One record's command and arguments.
using Tokens = std::vector<std::string>;

// What a setup adds to the engine's work; every hook is optional.
struct Hooks {
  // A record met by the pre-scan, with the package at the record's start
  // (before its size field) for recordStart and at its body for
  // preScanned.
  void (*recordStart)(std::int32_t start) = nullptr;
  void (*preScanned)(const Tokens& tokens, const Package::Record& record) = nullptr;
  // Whether a FILE record names a member the setup takes out itself: such
  // a record is neither checked as a destination, nor installed, nor
  // logged.
  bool (*ownMember)(const std::string& name) = nullptr;
  // A handler built the target path of its record (before writing it).
  void (*target)(const std::string& path) = nullptr;
  // A BAT record's file was written.
  void (*batWritten)(const std::string& path) = nullptr;
};

// Thrown out of the engine's work when a stop was requested; Install
// catches it.
struct Stopped {};

void Init();
// Forgets what an earlier run of a program in this process left (and what
// the modules below it keep).
void Reset();
void SetHooks(const Hooks& hooks);
const Hooks& GetHooks();

// Registers the exit procedure that closes the package and the log and
// removes a file cut short (CloseAll).
void RegisterExitProc();
void CloseAll();

// Opens the package for reading (fatal when it cannot be) and checks its
// trailer; the package is then at its first record.
void OpenPackage(const std::string& name);
DepIO::File PackageFile();
const Package::Trailer& Trailer();

// Walks every record by its size from the current position up to `limit`
// (the trailer's start is the package's own limit), noting its tokens and
// whether the package holds JRE and KOVFILE records; returns to the first
// record.  A command line whose quote a NUL cut short is fatal.
void PreScan();
bool HasJre();
bool HasKovFile();
// A JRE-less package carrying no run-time files needs no run-time home.
bool NeedsNoKovHome();

// The record's tokens; a quote still open at the end of the command line
// means a NUL cut a quoted name short, which is fatal.
Tokens TokensOf(const Package::Record& record);

// The uninstall log's name: empty keeps no log; a name with ':', '\' or
// '/' is used as given, any other is placed in the target directory.
void SetLogName(const std::string& name);
// With no file creation (Instcon -n) every body is skipped, the log still
// gets its lines and no configuration key is changed.
void SetNoCreate(bool on);

// Checks every record (skipping the setup's own members), the files and
// directories the package makes against each other and the disk, the
// uninstall log and the kovini.ini the install creates.  Fatal on the
// first fault, before anything is written.
void CheckAllRecords();
// Starts the uninstall log (unless no log is kept, or no files are
// created): its lines go to a new file that replaces the old log when
// FinishLog is called after a complete install.  Meanwhile every line of a
// file the old log does not list is added to the old log as well, so that
// an install that ends before its end (a fatal error, a stop) leaves a log
// of every file either install wrote.
void OpenLog();
void FinishLog();
// Installs every record from the current position to the end mark.
void MainLoop();
// Writes one body of `length` bytes from the package's current position to
// `target` (decoded when the package is compressed), or skips it.  The
// file is removed if the write does not complete.
void wrFile(const std::string& target, std::int32_t length, bool skip);

// Writes the configuration entries after the last record.  The Java
// runtime key of a package that needs an installed runtime is the home
// given, or (empty) the one found again through kovini.ini or the
// registry.
void UpdateIni(const std::string& chosenJreHome);

// Stopping: RequestStop asks the running engine to stop at the next
// record, block or decoder report; CheckStop throws Stopped when asked,
// and the request is then served: a later run starts afresh.
void RequestStop();
bool StopRequested();
void CheckStop();

}  // namespace DepInstall
