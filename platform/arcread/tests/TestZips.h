// Helpers of the archive tests: the sample jar and patching archive bytes,
// over the shared test support.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "testsupport/TestSupport.h"

namespace testzips {

// The shared test support under the names these tests use.
inline std::string Shell(const std::string& cmd) { return testsupport::Run(cmd).out; }
using testsupport::Lines;
inline std::string ReadAll(const std::string& path) { return testsupport::ReadFile(path); }
inline void WriteAll(const std::string& path, const std::string& data) { testsupport::WriteFile(path, data); }

// A fresh temporary directory, removed at the end of the scope.
struct TempDir {
  testsupport::TempDir dir{"nc_zip_"};
  std::string path = dir.str();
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
