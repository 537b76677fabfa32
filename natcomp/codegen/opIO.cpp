#include "natcomp/codegen/opIO.h"

#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace opIO {

std::int32_t label_counter = 0;

void printLabel() { ++label_counter; }

void Init() {
  NC_INIT_ONCE();
  Commands::Register("opIO", "printLabel", printLabel);
}

}  // namespace opIO
