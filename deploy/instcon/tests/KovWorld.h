// Test support for the deployment programs: mingw-built fixture
// executables and DLLs carrying version stamps, and a temporary world of
// Windows drives (C: and D: mapped onto temporary directories) in which
// Pkglist, Pkgbuild and packages run, as separate processes or inside the
// test's own process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "deploy/common/Packer.h"
#include "deploy/common/tests/PeFixtures.h"
#include "platform/win32/Win32.h"

namespace kovworld {

namespace fs = std::filesystem;

using pefixtures::Bytes;
using pefixtures::Load;
using pefixtures::Quote;
using pefixtures::Save;
using pefixtures::Shell;

inline std::string LoadText(const fs::path& p) {
  Bytes b = Load(p);
  return std::string(b.begin(), b.end());
}

inline void SaveText(const fs::path& p, const std::string& s) { Save(p, Bytes(s.begin(), s.end())); }

// A file of the given size whose bytes are never written (sparse): the
// characteristic files of a Java runtime are checked by size only.
inline void SizedFile(const fs::path& p, std::uintmax_t size) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).close();
  fs::resize_file(p, size);
}

// The fixture binaries, built with the tests by the mingw-w64 cross tool
// chain (see deploy/common/tests/pe/build-pe-fixtures.sh for what each is):
// every image carries its stamp in the linker's image version and, like the
// system's own executables, 4D 5A 80 00 at its start.
inline const fs::path& Fixtures() {
  static const fs::path dir = pefixtures::FixtureSet("kov");
  return dir;
}

// A package made by hand: a small head, the records, the end mark and the
// trailer.
struct Rec {
  std::string command;
  Bytes body;
};

inline void Put32(Bytes& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// `encoded`: the bodies of a compressed package are given as they are to be
// stored (to make damaged ones).
inline Bytes MakePackage(const std::vector<Rec>& recs, const std::string& version, bool compressed,
                         bool encoded = false) {
  Packer::Init();
  Bytes p = {'H', 'E', 'A', 'D'};
  for (const Rec& r : recs) {
    Bytes body = compressed && !encoded ? Packer::Encode(r.body) : r.body;
    Put32(p, static_cast<std::uint32_t>(4 + r.command.size() + 1 + body.size()));
    p.insert(p.end(), r.command.begin(), r.command.end());
    p.push_back(0);
    p.insert(p.end(), body.begin(), body.end());
  }
  Put32(p, 0);
  Bytes id(32, 0);
  std::copy(version.begin(), version.end(), id.begin());
  p.insert(p.end(), id.begin(), id.end());
  for (char c : std::string("Depl")) p.push_back(static_cast<std::uint8_t>(c));
  p.push_back(compressed ? 'Z' : ' ');
  Put32(p, 4);
  return p;
}

inline Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Outcome {
  int code = -1;
  std::string out;
};

// A temporary directory tree with C: and D: mapped onto its "c" and "d"
// folders.  Programs run in it with a PATH, the drive map and the registry
// fixture of the world.
class World {
public:
  World() {
    root_ = testsupport::MakeTempDir("kovworld_");
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "d");
    // The system DLLs every mingw program imports, where SearchPath finds them.
    SaveText(C("WINDOWS/system32/KERNEL32.dll"), "system");
    SaveText(C("WINDOWS/system32/msvcrt.dll"), "system");
  }
  ~World() { fs::remove_all(root_); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  fs::path C(const std::string& rel) const { return root_ / "c" / rel; }
  fs::path D(const std::string& rel) const { return root_ / "d" / rel; }
  const fs::path& Root() const { return root_; }

  // Windows PATH of the programs run (directories separated by ';').
  std::string path = "C:\\WINDOWS\\system32";
  // The registry fixture's text; empty: no registry.
  std::string registry;
  // More environment variables of the programs run.
  std::vector<std::pair<std::string, std::string>> env;

  // Runs the program file `exe` in a process of its own.
  Outcome Run(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd) const {
    Outcome o;
    o.out = Shell("cd " + Quote(cwd.string()) + " && " + Command(exe, args) + " 2>&1", &o.code);
    return o;
  }

  // The shell command that runs `exe` as Run does (in the current directory).
  std::string Command(const std::string& exe, const std::vector<std::string>& args) const {
    std::string cmd = "env PATH=" + Quote(path) +
                      " NC_DRIVES=" + Quote("C:=" + (root_ / "c").string() + ";D:=" + (root_ / "d").string()) +
                      " NC_REGISTRY=" + Quote(RegistryFile());
    for (const auto& [name, value] : env) cmd += " " + name + "=" + Quote(value);
    cmd += " " + Quote(exe);
    for (const std::string& a : args) cmd += " " + Quote(a);
    return cmd;
  }

  // Runs a program's main function in this process as Run would start the
  // program file `exe` (its own file name): in the directory, with the
  // PATH, the drive map, the registry and the variables of the world.  All
  // of these are put back afterwards.
  Outcome Call(int (*main)(), const std::string& exe, const std::vector<std::string>& args,
               const fs::path& cwd) const {
    std::vector<std::pair<std::string, std::string>> vars = env;
    vars.insert(vars.begin(), {{"PATH", path}, {"NC_REGISTRY", RegistryFile()}});
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& [name, value] : vars) {
      saved.emplace_back(name, Variable(name));
      win32::SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    win32::MapDrive('C', (root_ / "c").string());
    win32::MapDrive('D', (root_ / "d").string());
    fs::path home = fs::current_path();
    fs::current_path(cwd);
    DepIO::Outcome called = DepIO::CallProgram(main, args, win32::WindowsPathOf(exe));
    fs::current_path(home);
    win32::MapDrive('C', "");
    win32::MapDrive('D', "");
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
      win32::SetEnvironmentVariableA(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    return Outcome{called.code, called.out};
  }

  void Fixture(const std::string& name, const fs::path& to) const {
    fs::create_directories(to.parent_path());
    fs::copy_file(Fixtures() / name, to, fs::copy_options::overwrite_existing);
  }

  // The developer's machine: the application in C:\app, the KOV run-time
  // in C:\kov (kovini.ini in C:\kov\bin, which is on PATH).
  void Developer() {
    Fixture("app.exe", C("app/app.exe"));
    Fixture("util.dll", C("app/util.dll"));
    Fixture("tool.exe", C("app/sub/tool.exe"));
    // A DLL without stamp: packaged, its imports not followed.
    Bytes plain = Load(Fixtures() / "kvcl2504.dll");
    plain[2] = 0x90;
    Save(C("app/plain.dll"), plain);
    SaveText(C("app/setup.bat"), "@echo installed\r\n");
    for (const char* dll : {"kvrt2504.dll", "kvcl2504.dll", "kawt2504.dll", "kswg2504.dll", "bindor250.dll",
                            "ncomp250.dll"})
      Fixture(dll, C(std::string("kov/bin/") + dll));
    SaveText(C("kov/bin/kvio2504.dll"), "a run-time file without a stamp");
    SaveText(C("kov/bin/Lnkbuilder.exe"), "the shortcut helper");
    SaveText(C("kov/bin/kovini.ini"), "# KOV Configuration File, ver.1.0\r\n[KOV]\r\nKOV_Home = \"C:\\kov\"\r\n.\r\n");
    path = "C:\\kov\\bin;C:\\WINDOWS\\system32";
  }

  // An installed Java runtime 1.3.1 (index 4) in C:\Program Files\JavaSoft,
  // named by the registry's Runtime Environment key.
  void InstalledJre() {
    fs::path jre = C("Program Files/JavaSoft/JRE/1.3.1");
    SizedFile(jre / "lib/rt.jar", 12098431);
    SizedFile(jre / "bin/awt.dll", 1003592);
    SizedFile(jre / "bin/hotspot/jvm.dll", 765952);
    registry =
        "REGEDIT4\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3]\r\n"
        "\"JavaHome\"=\"C:\\\\Program Files\\\\JavaSoft\\\\JRE\\\\1.3.1\"\r\n";
  }

  // The files of a Java runtime that a package carries (Pkglist -R).
  void PackagedJre() {
    SaveText(C("jdk/jre/bin/java.exe"), "java");
    SaveText(C("jdk/jre/bin/hotspot/jvm.dll"), "jvm");
    SaveText(C("jdk/jre/lib/rt.jar"), "classes");
    SaveText(C("jdk/jre/lib/I18N.JAR"), "left out");
    SaveText(C("jdk/jre/bin/keytool.exe"), "left out");
  }

private:
  // The registry fixture's file, written afresh; "" without a registry.
  std::string RegistryFile() const {
    if (registry.empty()) return "";
    SaveText(root_ / "registry.reg", registry);
    return (root_ / "registry.reg").string();
  }

  // A variable of the Win32 layer's environment; none when it is not set.
  static std::optional<std::string> Variable(const std::string& name) {
    win32::DWORD size = win32::GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::string value(size, '\0');
    win32::DWORD n = win32::GetEnvironmentVariableA(name.c_str(), value.data(), size);
    value.resize(n < size ? n : 0);
    return value;
  }

  fs::path root_;
};

// Whether two trees hold the same files with the same bytes (diff -r),
// leaving out the named entries.
inline std::string DiffTrees(const fs::path& a, const fs::path& b, const std::vector<std::string>& exclude = {}) {
  std::string cmd = "diff -r";
  for (const std::string& x : exclude) cmd += " -x " + Quote(x);
  int code = 0;
  std::string out = Shell(cmd + " " + Quote(a.string()) + " " + Quote(b.string()) + " 2>&1", &code);
  return code == 0 ? "" : out.empty() ? "diff failed" : out;
}

}  // namespace kovworld
