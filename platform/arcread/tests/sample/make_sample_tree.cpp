// Writes the source tree of the archive tests' sample jar: text in LF, CR
// and CRLF forms with TABs, nested directories, an empty file and an empty
// directory, a large compressible file and a large incompressible one.
// The build jars it with the JDK's jar tool (platform/arcread/CMakeLists.txt).
//   make_sample_tree DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_tree DIR\n");
    return 2;
  }
  const fs::path src = argv[1];
  fs::remove_all(src);
  fs::create_directories(src / "pkg" / "sub");
  fs::create_directories(src / "empty_dir");
  Write(src / "lf.txt", "alpha\n\tbeta\nga\tmma\n\nlast");
  Write(src / "cr.txt", "alpha\r\tbeta\rga\tmma\r\rlast");
  Write(src / "crlf.txt", "alpha\r\n\tbeta\r\nga\tmma\r\n\r\nlast\r\n");
  Write(src / "pkg" / "Foo.class", std::string("\xCA\xFE\xBA\xBE\0\0\0\x34", 8));
  Write(src / "pkg" / "sub" / "empty.bin", "");
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\ttab\n";
  Write(src / "pkg" / "sub" / "big.txt", big);
  std::string noise;
  unsigned x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  Write(src / "noise.bin", noise);
  return 0;
}
