// STAND-IN for the call-site table and inline list of the class descriptor
// writer: the OMF writer drives these three operations; until the real
// table lands, no procedure's class contexts are written (their tables are
// still taken off the procedures, as the real collection does).
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc.h"

namespace JavaDesc {

void init_cctx_table() {}

void CollectClassContexts(pcK::object_rec* proc, std::int32_t) { CodeDef::SetCctxTable(proc, nullptr); }

void WriteInlineList(pcK::object_rec*& table, pcK::object_rec*& list) {
  table = nullptr;
  list = nullptr;
}

}  // namespace JavaDesc
