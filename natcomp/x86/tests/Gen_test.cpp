// Whole procedures through the generation rounds, executed.
#include "natcomp/x86/tests/GenFixture.h"

namespace x86_test {
namespace {

class GenBasics : public GenTest {};

TEST_F(GenBasics, SumOfTwoParameters) {
  std::int32_t p0 = Param(0), p1 = Param(1);
  std::int32_t a = Load(0, p0), b = Load(0, p1);
  std::int32_t s = Op(0, ir::o_add, {V(a), V(b)});
  Return(0, s);
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  Outcome r = c.Call({7, 35});
  EXPECT_TRUE(Clean(r));
  EXPECT_EQ(r.eax, 42u);
}

}  // namespace
}  // namespace x86_test
