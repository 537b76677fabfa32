// The bottom layer of the deployment library: console messages (plain
// lines, trace lines shown only while the trace log is on, warnings, and
// fatal errors whose text carries the exit code), logged operations on
// binary files, and the program's argument list with response files.
//
// Texts are character arrays: their text ends at the first NUL or at the
// array's end.  A string literal converts to one directly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace DepIO {

using Text = std::span<const char>;

// An open binary file; none is nullptr.
struct FileRec;
using File = FileRec*;

void Init();
// Forgets what an earlier run of a program in this process left: the trace
// log, halt on error, the arguments and the windowed form.
void Reset();

// The windowed form of the messages (a program without a console): a fatal
// error's text (its first part without the leading digits, then the other
// two, no prefix and no line ends) goes to the box procedure, after which
// the process ends with the code; every other message shows nothing.  The
// console form, writing to the standard output, is the default.
using ErrorBox = void (*)(const char* text);
void SetWindowed(ErrorBox box);

// The running program's own file name; empty when it does not fit a path.
std::string OwnFileName();

// A program's usage text: UsageHead writes a blank line, "Usage:" and the
// synopsis line (two blanks, the program's own name, the synopsis);
// UsageEnd writes a blank line and ends the process with exit code 2.
void UsageHead(Text synopsis);
[[noreturn]] void UsageEnd();

// Runs a program's body, turns an internal failure into a fatal error, and
// answers the code the body answers.
int Program(int (*run)());
// The body of a deployment program's main(): Program, then the end of the
// process with its code.
[[noreturn]] void RunProgram(int (*run)());

// Runs a console program's main function (one over Program) inside this
// process, as tests do, with `args` as its arguments and `ownFile` (Windows
// form) as its own file name.  Its console output is collected instead of
// written; a fatal error or the usage text ends the call instead of the
// process; then the exit procedures it registered run and the files it left
// open are closed, as at the end of a process.  `code` is the exit status
// the process would have ended with.
struct Outcome {
  int code = -1;
  std::string out;
};
Outcome CallProgram(int (*main)(), const std::vector<std::string>& args, const std::string& ownFile);

// Writes a line end, "*** Error: " and the three parts, a line end, and
// ends the process.  Leading decimal digits of the first part give the
// exit code (and are not printed); a code of 0 becomes 1.
[[noreturn]] void Error(Text a, Text b, Text c);
// Writes a line end, "*** Warning: " and the three parts, a line end.
void Warning(Text a, Text b, Text c);
void Print(Text a, Text b, Text c);
void PrintLn(Text a, Text b, Text c);
// PrintLn and Print while the trace log is on.
void Log(Text a, Text b, Text c);
void LogNoLn(Text a, Text b, Text c);
// The text, the number in decimal, the text, a line end: LogInt only while
// the trace log is on, PrintInt always.
void LogInt(Text a, std::int32_t n, Text b);
void PrintInt(Text a, std::int32_t n, Text b);
void SetLog(bool on);
// Returns the previous setting.
bool SetHaltOnError(bool on);

// A new, empty temporary file in the system's temporary folder, named with
// the prefix "Depl"; its name into the buffer.  Fatal when none can be
// made.
void TempFileName(std::span<char> buffer);

// Opens an existing file for reading, or (create) makes its directories
// and creates it afresh for reading and writing.  On failure: fatal while
// halt on error is on, else none.  The fatal message names the file and
// says why it could not be opened.
File FOpen(Text name, bool create);
void FClose(File f);
// The name a file's messages give.
const std::string& NameOf(File f);

// Replacing a file safely: FCreateNext makes the directories of `target`
// and creates a new, empty file under a temporary name in its folder
// (`temp` receives that name); messages about the file name `target`.
// FCommit flushes and closes it and lets it take the target's place, a
// read-only target included, so that the target is either the old file or
// the complete new one, never a part of it.  On failure: fatal while halt
// on error is on, else none (FCreateNext) or false (FCommit; the temporary
// file is left to the caller).
File FCreateNext(Text target, std::string& temp);
// Opens a file for adding to its end, making it (and its directories) when
// it does not exist.  On failure: fatal while halt on error is on, else
// none.
File FAppend(Text name);
bool FCommit(File f, const std::string& temp, Text target);

// Why a file operation failed, as a sentence for a message: the system's
// error code, and for a name that could not be found the first part of
// the path that is missing or is a file.
std::string Reason(std::uint32_t code);
std::string WhyNotOpened(Text name, std::uint32_t code);
// Whether files can be made in a folder (or, when it does not exist yet,
// in the nearest folder above it that does, where it would be made): empty
// when they can, else a sentence saying why not.  A file is made and
// deleted to find out.
std::string WhyNotWritable(Text dir);
// Deletes a file (clearing its read-only attribute first); a missing file
// is no error.  A failure is fatal while halt on error is on.
void FDelete(Text name);
bool Exists(Text name);
// Creates every missing directory of a path.
void MakeDirs(Text path);
std::int32_t GetPos(File f);
std::int32_t GetSize(File f);
void SetPos(File f, std::int32_t pos);
// Reads up to count bytes (fewer at the end of the file); the count read.
std::int32_t ReadBlock(File f, std::span<std::uint8_t> buffer, std::int32_t count);
// Writes count bytes; a failed write is fatal.
void WriteBlock(File f, std::span<const std::uint8_t> buffer, std::int32_t count);
void WriteStr(File f, Text text);
char ReadChar(File f);
// Whether the last read on the file met its end.
bool AtEnd(File f);
// Reads one text line of at most max characters; its length, or -1 at the
// end of the file.  A line that fills max characters is not NUL-terminated.
std::int32_t ReadLine(File f, std::span<char> buffer, std::int32_t max);
std::int32_t GetLine(File f, std::span<char> buffer, std::int32_t max);

// Collects the program's arguments, reading "@file" response files; the
// number of arguments collected.
std::int32_t ReadArgs();
// Copies the argument of the index (from 0); past the end the empty text.
void GetArg(std::int32_t index, std::span<char> buffer);
// The argument of the index as a string: what GetArg copies into a buffer
// of an argument's size, up to its first NUL.
std::string ArgText(std::int32_t index);
void argEnd();

}  // namespace DepIO
