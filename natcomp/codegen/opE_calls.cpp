// Call translation, standard procedures, type guards and type tests.
//
// These translators belong to call translation, which is not yet part of
// the code generator: until it is, a tree that needs one stops the
// compilation with an internal failure that says which translator is
// missing.
#include <string>

#include "natcomp/codegen/opE.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

[[noreturn]] void Missing(const char* what, int line) {
  throw nc::InternalFailure(nc::SourceName(__FILE__), line, nc::kAssertBackEnd,
                            std::string(what) + " is not yet translated by the code generator");
}

}  // namespace

void gen_call(ir::Proc&, node_rec*, std::uint32_t, ir::Arg&) { Missing("a call", __LINE__); }
bool gen_sproc(ir::Proc&, node_rec*, std::uint32_t, ir::Arg&) { Missing("a standard procedure", __LINE__); }
void gen_guard(ir::Proc&, node_rec*, std::uint32_t, ir::Arg&) { Missing("a type guard", __LINE__); }
void gen_type_test_cond(ir::Proc&, node_rec*, std::int32_t, std::int32_t) { Missing("a type test", __LINE__); }
void gen_method_is_cond(ir::Proc&, node_rec*, std::int32_t, std::int32_t) {
  Missing("a method-identity test", __LINE__);
}

}  // namespace opE
