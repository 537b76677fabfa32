// Stand-ins of the emission side until the class-descriptor writer and the
// object-file writers exist: GenerateClassDesc does nothing, and the two
// object formats "OMF" and "ASM" accept any debug format and write no file.
// So a class is generated without an object file, while an OBJFMT that
// names no registered format still gives error 501.
#pragma once

namespace emitStandIns {

void Init();

}  // namespace emitStandIns
