// Fuzz target: arbitrary bytes handed to the class-file reader, as a host
// would hand over a class file.  Each input is read whole without and with
// the dump, and as a header only.  Every read must end (TRUE, FALSE, or an
// internal failure), with no read outside the bytes, no huge allocation, no
// partial record left on the class list, and a reason for every FALSE.  The
// records read are freed after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/util/Fail.h"

namespace {

// Prints go through the formatter and are dropped.
class DiscardInfo : public xiEnv::InfoDesc {
public:
  void InfoPrint(std::span<const char> format, const nc::Args& args) override {
    JFormOut::FormatToWriter([](std::span<const char>, std::int32_t) {}, format, '\n', args);
  }
};

bool Setup() {
  JavaClassParser::Init();
  JFormOut::Init();
  xiEnv::info = new DiscardInfo;
  xiEnv::errors = new jcp_test::CountingErrors;
  return true;
}

void ReadOnce(const jcp_test::Bytes& bytes, int mode) {
  using namespace JavaClassParser;
  ClassInfo* before = classList;
  jcp_test::Channel ch(bytes);
  bool ok = false;
  bool failure = false;
  try {
    ok = mode == 2 ? ReadClassHeader(&ch.sym) : ReadClass(&ch.sym, mode == 1);
  } catch (const nc::InternalFailure&) {
    failure = true;
  }
  if (ch.sym.pos > static_cast<std::int32_t>(bytes.size())) std::abort();
  if (ok) {
    if (classList == nullptr || classList->next != before) std::abort();
    classList = classList->next;
  } else if (classList != before || (!failure && refusal == nullptr)) {
    std::abort();  // a failed read left a record behind, or gave no reason
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  jcp_test::Bytes bytes(data, data + size);
  for (int mode = 0; mode < 3; ++mode) ReadOnce(bytes, mode);
  JavaClassParser::FreeClasses();
  return 0;
}
