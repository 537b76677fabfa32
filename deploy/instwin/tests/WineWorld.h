// Test support for the Windows builds under Wine: one Wine prefix per test
// program (wineboot), copied for each world, whose drive D: is a temporary
// directory; and, for the windowed setup, one X server without a screen
// (Xvfb) per test program, on which Wine draws its virtual desktop, of the
// server's size at the server's origin, so that screen coordinates are the
// same for Windows and for screenshots.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "deploy/instcon/tests/KovWorld.h"

namespace wineworld {

using namespace kovworld;

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

inline bool HaveWine() { return testsupport::HaveTool("wine") && testsupport::HaveTool("wineboot"); }

// Ends the Wine server of a prefix and waits for it.
inline void EndServer(const fs::path& prefix) {
  Shell("WINEPREFIX=" + Quote(prefix.string()) + " wineserver -k >/dev/null 2>&1; WINEPREFIX=" +
        Quote(prefix.string()) + " wineserver -w >/dev/null 2>&1");
}

// The prefix every world copies, made once and removed at the end.  Its
// programs draw into a virtual desktop of the screen's size.
inline const fs::path& MasterPrefix() {
  static testsupport::TempDir home("wineprefix_");
  static const fs::path master = [] {
    fs::path dir = home / "master";
    // No server left on the directory's inode number (see WineWorld).
    fs::create_directories(dir);
    EndServer(dir);
    std::string env = "WINEPREFIX=" + Quote(dir.string()) + " WINEDEBUG=-all ";
    Shell(env + "WINEDLLOVERRIDES='mscoree,mshtml=' wineboot -i >/dev/null 2>&1; WINEPREFIX=" +
          Quote(dir.string()) + " wineserver -w");
    SaveText(home / "desktop.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"
                                   "\"Desktop\"=\"Default\"\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n\"Default\"=\"" +
                                       std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                                       "\"\r\n");
    int code = 0;
    Shell(env + "wine regedit /S " + Quote("Z:" + (home / "desktop.reg").string()) + " >/dev/null 2>&1", &code);
    EXPECT_EQ(code, 0) << "regedit of the virtual desktop";
    EndServer(dir);
    return dir;
  }();
  return master;
}

// The X server of this test program, started on a free display at first
// use and ended at the program's end; empty when there is none.
class Display {
public:
  static const std::string& Name() {
    static Display display;
    return display.name_;
  }

private:
  Display() {
    if (!testsupport::HaveTool("Xvfb")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~Display() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid_ = -1;
  std::string name_;
};

// A program started in the background.
class Background {
public:
  explicit Background(const std::string& command) {
    std::vector<std::string> args = {"/bin/sh", "-c", command};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Background() { Wait(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Whether it still runs.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
  }
  // Its exit code, once it has ended.
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return code_;
  }

private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// A copy of the master prefix whose D: is the world's directory d.
class WineWorld {
public:
  WineWorld() {
    root_ = testsupport::MakeTempDir("wineworld_");
    fs::create_directories(root_ / "d");
    // Files are shared with the master (links), except the registry, which
    // Wine rewrites.
    Shell("cp -al " + Quote(MasterPrefix().string()) + " " + Quote(Prefix().string()));
    for (const char* reg : {"system.reg", "user.reg", "userdef.reg"}) {
      fs::remove(Prefix() / reg);
      fs::copy_file(MasterPrefix() / reg, Prefix() / reg);
    }
    fs::create_symlink(root_ / "d", Prefix() / "dosdevices" / "d:");
    // Wine finds a prefix's server by the prefix directory's device and
    // inode number, which a removed prefix (an earlier world's, of this or
    // another test program) may have had: a server still ending there
    // would take this world's first runs and then go, and with it what
    // they wrote to the registry.  So such a server is ended first, then
    // the world's own is started: one server for all the world's runs.
    EndServer(Prefix());
    Shell("WINEPREFIX=" + Quote(Prefix().string()) + " wineserver -p >/dev/null 2>&1");
  }
  ~WineWorld() {
    // The server and every Wine process of the world end before its
    // directory goes (and its inode number is free for another prefix).
    EndServer(Prefix());
    fs::remove_all(root_);
  }
  WineWorld(const WineWorld&) = delete;
  WineWorld& operator=(const WineWorld&) = delete;

  fs::path D(const std::string& rel) const { return root_ / "d" / rel; }
  fs::path Prefix() const { return root_ / "prefix"; }
  const fs::path& Root() const { return root_; }

  // More environment variables of the programs run.
  std::vector<std::pair<std::string, std::string>> env;

  // The shell command that runs a program in the world, its output into
  // out.txt, ended after `seconds`.
  std::string Command(const std::string& exe, const std::vector<std::string>& args, int seconds = 120) const {
    std::string cmd = "cd " + Quote(root_.string()) + " && WINEPREFIX=" + Quote(Prefix().string()) +
                      " WINEDEBUG=-all";
    for (const auto& [name, value] : env) cmd += " " + name + "=" + Quote(value);
    cmd += " timeout -k 5 " + std::to_string(seconds) + " wine " + Quote(exe);
    for (const std::string& a : args) cmd += " " + Quote(a);
    // The output goes through a file: the services Wine starts with the
    // first program inherit its output and outlive it.
    return cmd + " >" + Quote((root_ / "out.txt").string()) + " 2>&1 </dev/null";
  }

  Outcome Run(const std::string& exe, const std::vector<std::string>& args, int seconds = 120) const {
    Outcome o;
    Shell(Command(exe, args, seconds), &o.code);
    o.out = Output();
    return o;
  }

  // The last run's output, without the CRs of Wine's console line ends.
  std::string Output() const {
    std::string out;
    for (char c : LoadText(root_ / "out.txt"))
      if (c != '\r') out += c;
    return out;
  }

  // Imports a .reg text with regedit.
  void Import(const std::string& text) const {
    SaveText(root_ / "import.reg", text);
    Outcome o = Run("regedit", {"/S", "Z:" + (root_ / "import.reg").string()});
    EXPECT_EQ(o.code, 0) << "regedit\n" << o.out;
  }

  // A value of the machine's Environment key as `reg query` shows it.
  std::string PathValue() const {
    Outcome o = Run("reg", {"query", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "/v",
                            "Path"});
    std::size_t at = o.out.find("REG_EXPAND_SZ    ");
    if (at == std::string::npos) return "<" + o.out + ">";
    std::size_t start = at + std::strlen("REG_EXPAND_SZ    ");
    return o.out.substr(start, o.out.find('\n', start) - start);
  }

private:
  fs::path root_;
};

#ifdef NC_WINDOWS_DIR
// A program of a Windows build ("x86_64" or "i686").
inline std::string Program(const std::string& target, const std::string& dir, const std::string& name) {
  return (fs::path(NC_WINDOWS_DIR) / target / "deploy" / dir / (name + ".exe")).string();
}
#endif

}  // namespace wineworld
