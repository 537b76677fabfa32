// Replays the kept corpus of the class-reader fuzzer (fuzz/corpus): every
// input ends its read (TRUE, FALSE or the internal failure of an index
// beyond the pool) within the bytes, and no failed read leaves a record on
// the class list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/util/Fail.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace JavaClassParser;

TEST(ReaderFuzzCorpus, EveryKeptInputEndsCleanly) {
  std::filesystem::path dir = std::filesystem::path(NC_SOURCE_DIR) / "fuzz/corpus/classreader_fuzz";
  NC_NEED(std::filesystem::is_directory(dir), "no corpus at " << dir);
  jcp_test::CaptureInfo* info = nullptr;
  jcp_test::CountingErrors* errors = nullptr;
  jcp_test::Setup(info, errors);
  classList = nullptr;
  int inputs = 0, accepted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    jcp_test::Bytes bytes = jcp_test::ReadFileBytes(entry.path().string());
    ++inputs;
    for (int mode = 0; mode < 3; ++mode) {
      jcp_test::Channel ch(bytes);
      bool ok = false;
      try {
        ok = mode == 2 ? ReadClassHeader(&ch.sym) : ReadClass(&ch.sym, mode == 1);
        if (!ok) {
          ASSERT_NE(refusal, nullptr) << entry.path();  // every refusal has its reason
        }
      } catch (const nc::InternalFailure&) {
        ok = false;
      }
      info->text.clear();
      ASSERT_LE(ch.sym.pos, static_cast<std::int32_t>(bytes.size())) << entry.path();
      if (ok) {
        ASSERT_NE(classList, nullptr);
        ASSERT_EQ(classList->next, nullptr) << entry.path();
        classList = nullptr;
        accepted += mode == 0;
      } else {
        ASSERT_EQ(classList, nullptr) << entry.path();
      }
    }
  }
  EXPECT_GT(inputs, 0);
  EXPECT_GT(accepted, 0);
}

}  // namespace
