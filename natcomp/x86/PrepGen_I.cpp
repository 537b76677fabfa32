#include "natcomp/x86/PrepGen_I.h"

#include "natcomp/util/Module.h"

namespace PrepGen_I {

void Init() {
  NC_INIT_ONCE();
  PrepGen::Init();
  PrepGen::hook = nc::New<Rec>();
}

}  // namespace PrepGen_I
