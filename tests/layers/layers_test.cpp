// The layers of the tree hold: every quoted include of every source goes
// to a folder that cmake/layers.txt lets the including folder use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The policy: each folder and what lies directly below it.
using Policy = std::map<std::string, std::vector<std::string>>;

Policy ParsePolicy(std::istream& in) {
  Policy policy;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    std::vector<std::string>& below = policy[line.substr(0, colon)];
    std::istringstream words(line.substr(colon + 1));
    for (std::string w; words >> w;) below.push_back(w);
  }
  return policy;
}

bool IsHeaderEntry(const std::string& entry) { return entry.ends_with(".h"); }

// The path of a quoted include on the line; empty when there is none.
std::string QuotedInclude(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return {};
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return {};
  std::size_t end = line.find('"', i + 1);
  return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// The checker of one tree against one policy; its findings are texts that
// name the file, the line and what was included.
class LayerCheck {
public:
  LayerCheck(fs::path root, Policy policy) : root_(std::move(root)), policy_(std::move(policy)) {}

  // Folders (and single headers) reachable from a folder's line.
  std::set<std::string> Reachable(const std::string& folder) {
    std::set<std::string> seen;
    std::vector<std::string> work{folder};
    while (!work.empty()) {
      std::string f = work.back();
      work.pop_back();
      auto it = policy_.find(f);
      if (it == policy_.end()) continue;
      for (const std::string& below : it->second) {
        if (!seen.insert(below).second) continue;
        if (!IsHeaderEntry(below)) work.push_back(below);
      }
    }
    return seen;
  }

  // What the sources of a folder may include besides the folder itself;
  // FALSE when the folder has no line (nor is the tests/ of one that has).
  bool Allowed(const std::string& folder, std::set<std::string>& allowed) {
    if (policy_.contains(folder)) {
      allowed = Reachable(folder);
      return true;
    }
    if (folder.ends_with("/tests")) {
      std::string owner = folder.substr(0, folder.size() - 6);
      if (!policy_.contains(owner)) return false;
      allowed = Reachable(owner);
      std::set<std::string> support;
      for (const std::string& f : allowed)
        if (!IsHeaderEntry(f)) support.insert(f + "/tests");
      allowed.insert(support.begin(), support.end());
      allowed.insert(owner);
      allowed.insert("testsupport");
      return true;
    }
    return false;
  }

  std::vector<std::string> Check() {
    std::vector<std::string> findings;
    for (const auto& [folder, below] : policy_) {
      for (const std::string& b : below) {
        if (!IsHeaderEntry(b) && !policy_.contains(b) && !fs::is_directory(root_ / b))
          findings.push_back("the line of " + folder + " names " + b + ", which is no folder");
      }
      if (Reachable(folder).contains(folder)) findings.push_back("the layers form a cycle through " + folder);
    }
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
      std::string name = it->path().filename().string();
      if (it->is_directory() && (name.starts_with(".") || name.starts_with("build") || name == "out")) {
        it.disable_recursion_pending();
        continue;
      }
      std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
      std::string file = it->path().lexically_relative(root_).generic_string();
      std::string folder = it->path().parent_path().lexically_relative(root_).generic_string();
      std::set<std::string> allowed;
      if (!Allowed(folder, allowed)) {
        findings.push_back(file + ": its folder " + folder + " has no line in the policy");
        continue;
      }
      std::ifstream in(it->path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::string target = QuotedInclude(line);
        if (target.empty()) continue;
        std::string where = file + ":" + std::to_string(n) + " includes " + target;
        if (!fs::is_regular_file(root_ / target)) {
          findings.push_back(where + ", which is not in the tree");
          continue;
        }
        std::string targetFolder = fs::path(target).parent_path().generic_string();
        if (targetFolder == folder || allowed.contains(targetFolder) || allowed.contains(target)) continue;
        findings.push_back(where + ": " + folder + " may not use " + targetFolder);
      }
    }
    return findings;
  }

private:
  fs::path root_;
  Policy policy_;
};

Policy TreePolicy() {
  std::ifstream in(fs::path(NC_SOURCE_DIR) / "cmake" / "layers.txt");
  EXPECT_TRUE(in.good()) << "cmake/layers.txt is missing";
  return ParsePolicy(in);
}

TEST(Layers, EveryIncludeFollowsThePolicy) {
  LayerCheck check(NC_SOURCE_DIR, TreePolicy());
  for (const std::string& finding : check.Check()) ADD_FAILURE() << finding;
}

// The triad optimiser and the emitters are peers over the triad
// representation: neither may use the other, both use the representation,
// and so does everything from the code generator up to the x86 back end.
TEST(Layers, TheTriadOptimiserAndTheEmittersArePeersOverTheIr) {
  LayerCheck check(NC_SOURCE_DIR, TreePolicy());
  EXPECT_FALSE(check.Reachable("natcomp/triadopt").contains("natcomp/emit"));
  EXPECT_FALSE(check.Reachable("natcomp/emit").contains("natcomp/triadopt"));
  for (const char* folder : {"natcomp/codegen", "natcomp/triadopt", "natcomp/emit", "natcomp/x86"})
    EXPECT_TRUE(check.Reachable(folder).contains("natcomp/ir")) << folder;
  EXPECT_FALSE(check.Reachable("natcomp/ir").contains("natcomp/codegen"));
}

// The checker itself, on a small tree: a wrong-way include, a folder without
// a line and a missing header are each found; the right-way ones are not.
TEST(Layers, TheCheckFindsWrongWayIncludes) {
  fs::path root = fs::path(testing::TempDir()) / "layers_tree";
  fs::remove_all(root);
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("low/a.h", "#pragma once\n");
  write("low/a.cpp", "#include \"low/a.h\"\n#include \"high/b.h\"\n");
  write("high/b.h", "#pragma once\n#include \"low/a.h\"\n");
  write("high/tests/b_test.cpp", "#include \"high/b.h\"\n#include \"low/tests/s.h\"\n");
  write("low/tests/s.h", "#include \"low/a.h\"\n");
  write("stray/c.cpp", "\n");
  write("high/d.cpp", "#include \"high/missing.h\"\n");
  std::istringstream policy("# test\nlow:\nhigh: low\n");
  std::vector<std::string> findings = LayerCheck(root, ParsePolicy(policy)).Check();
  std::sort(findings.begin(), findings.end());
  std::vector<std::string> expected{
      "high/d.cpp:1 includes high/missing.h, which is not in the tree",
      "low/a.cpp:2 includes high/b.h: low may not use high",
      "stray/c.cpp: its folder stray has no line in the policy",
  };
  EXPECT_EQ(findings, expected);
  std::istringstream cyclic("low: high\nhigh: low\n");
  findings = LayerCheck(root, ParsePolicy(cyclic)).Check();
  EXPECT_NE(std::find(findings.begin(), findings.end(), "the layers form a cycle through low"), findings.end());
  fs::remove_all(root);
}

}  // namespace
