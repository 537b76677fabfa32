// PrepareToCompile and GetClassName against javap: for classes compiled by
// ecj (1.4) and javac (8), the names reported are exactly the constant
// pool's Class entries in javap's order without the array names, then the
// classes of the field descriptors, then those of the method descriptors;
// GetClassName answers javap's this_class.
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

std::vector<std::string>* collected = nullptr;
void Collect(const char* name) { collected->push_back(name); }

std::vector<std::string> DescriptorClasses(const std::string& desc) {
  std::vector<std::string> out;
  for (std::size_t i = desc.find('L'); i != std::string::npos; i = desc.find('L', i)) {
    std::size_t e = desc.find(';', i);
    out.push_back(desc.substr(i + 1, e - i - 1));
    i = e;
  }
  return out;
}

class PrepareVersusJavap : public InProcessLibrary, public ::testing::WithParamInterface<const char*> {};

TEST_P(PrepareVersusJavap, ReportedNamesAndClassNames) {
  std::string listing = std::string(NC_E2E_CORPUS_DIR) + "/" + GetParam() + "/javap.txt";
  NC_NEED(std::filesystem::exists(listing), "no corpus " << listing);
  std::vector<JavapClass> classes = ReadJavap(listing);
  ASSERT_GE(classes.size(), 8u);
  NatNotifier notifier{Collect};
  for (const JavapClass& c : classes) {
    std::vector<std::uint8_t> bytes = FileBytes(c.file);
    const char* name = xcJIT::GetClassName(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_NE(name, nullptr) << c.file;
    EXPECT_EQ(std::string(name), c.name);

    std::vector<std::string> expected;
    for (const std::string& n : c.poolClasses)
      if (n.empty() || n[0] != '[') expected.push_back(n);
    for (const JavapMember& m : c.members)
      if (m.descriptor[0] != '(')
        for (const std::string& n : DescriptorClasses(m.descriptor)) expected.push_back(n);
    for (const JavapMember& m : c.members)
      if (m.descriptor[0] == '(')
        for (const std::string& n : DescriptorClasses(m.descriptor)) expected.push_back(n);
    std::vector<std::string> reported;
    collected = &reported;
    EXPECT_TRUE(xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size())))
        << c.file;
    collected = nullptr;
    EXPECT_EQ(reported, expected) << c.file;
  }
  EXPECT_EQ(xcJIT::GetErrorMessage(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Corpora, PrepareVersusJavap, ::testing::Values("ecj14", "javac8"));

}  // namespace
}  // namespace e2e
