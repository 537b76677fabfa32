// Helpers of the archive tests: temporary directories, running the
// command-line tools that serve as oracles, and patching archive bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace testzips {

// Output of a shell command (stdout only).
inline std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) v.push_back(line);
  return v;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// A fresh temporary directory, removed at the end of the scope.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/nc_zip_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Builds a tree of sample files (text in LF, CR and CRLF forms, TABs,
// nested directories, an empty file, a large compressible file and a
// large incompressible one) below dir/src and jars it into dir/t.jar with
// the JDK's jar tool.  Answers the jar's path.
inline std::string MakeSampleJar(const std::string& dir) {
  std::string src = dir + "/src";
  std::system(("mkdir -p '" + src + "/pkg/sub' '" + src + "/empty_dir'").c_str());
  WriteAll(src + "/lf.txt", "alpha\n\tbeta\nga\tmma\n\nlast");
  WriteAll(src + "/cr.txt", "alpha\r\tbeta\rga\tmma\r\rlast");
  WriteAll(src + "/crlf.txt", "alpha\r\n\tbeta\r\nga\tmma\r\n\r\nlast\r\n");
  WriteAll(src + "/pkg/Foo.class", std::string("\xCA\xFE\xBA\xBE\0\0\0\x34", 8));
  WriteAll(src + "/pkg/sub/empty.bin", "");
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\ttab\n";
  WriteAll(src + "/pkg/sub/big.txt", big);
  std::string noise;
  unsigned x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  WriteAll(src + "/noise.bin", noise);
  std::string jar = dir + "/t.jar";
  std::system(("cd '" + src + "' && jar cf '" + jar + "' lf.txt cr.txt crlf.txt pkg empty_dir noise.bin").c_str());
  return jar;
}

}  // namespace testzips

namespace testzips {

// One sample jar for the whole test program (the jar tool is slow to start).
inline const std::string& SharedSampleJar() {
  static TempDir dir;
  static const std::string jar = MakeSampleJar(dir.path);
  return jar;
}

// The directory holding the shared jar's source files.
inline std::string SharedSampleSource() {
  const std::string& jar = SharedSampleJar();
  return jar.substr(0, jar.rfind('/')) + "/src";
}

}  // namespace testzips
