#include "natcomp/codegen/opIO.h"

#include <cstdio>

#include "natcomp/util/Commands.h"
#include "natcomp/util/JFormOut.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/Str.h"

namespace opIO {

bool trace_switch = false;
std::int32_t label_counter = 0;

void trace_print(std::span<const char> format, const nc::Args& args) {
  if (!trace_switch) return;
  JFormOut::FormatToWriter(
      [](std::span<const char> chars, std::int32_t count) {
        std::fwrite(chars.data(), 1, static_cast<std::size_t>(count), stdout);
      },
      format, '0', args);
}

void printLabel() {
  trace_print(nc::Chars("  ~~%d\n"), nc::Args{label_counter});
  ++label_counter;
}

void Init() {
  NC_INIT_ONCE();
  JFormOut::Init();
  Commands::Register("opIO", "printLabel", printLabel);
}

}  // namespace opIO
