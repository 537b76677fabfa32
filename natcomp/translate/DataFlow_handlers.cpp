// The exception-handler table of a method, prepared before the method is
// interpreted, and the instruction lengths its checks step with.
#include <algorithm>
#include <utility>
#include <vector>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

void MakeHandlers(MethodState& st) {
  if (st.excTable == nullptr) return;
  std::vector<ExcepInfo>& table = *st.excTable;
  for (const ExcepInfo& e : table) CheckExceptionEntry(st, e);
  std::vector<bool> removed(table.size(), false);
  std::size_t count = 0;
  std::int32_t rethrow = -1;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (removed[i]) continue;
    ExcepInfo& e = table[i];
    const std::int32_t h = e.handlerPc;
    // A handler that rethrows at once protects nothing: the first one goes.
    if (st.CodeAt(h) == op::kAthrow && (rethrow == -1 || rethrow == h)) {
      rethrow = h;
      removed[i] = true;
      ++count;
      continue;
    }
    // Entries that share the handler become one range over all of them.
    // The ranges they had are kept for the check below: the merged range
    // also covers the code between them, which they did not protect.
    std::vector<std::pair<std::int32_t, std::int32_t>> parts{{e.startPc, e.endPc}};
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (removed[j] || table[j].handlerPc != h) continue;
      if (table[j].catchType != e.catchType) Refuse("one handler with two catch classes");
      parts.emplace_back(table[j].startPc, table[j].endPc);
      e.startPc = std::min(e.startPc, table[j].startPc);
      e.endPc = std::max(e.endPc, table[j].endPc);
      removed[j] = true;
      ++count;
    }
    // A handler inside its own range ends the range; no lreturn may lose
    // its protection by the cut (a finally that returns a long, placed
    // between the protected parts, lies only in the merged gap).
    if (e.startPc <= h && h < e.endPc) {
      for (auto [from, to] : parts)
        if (to > h) NC_ASSERT(FreeOfLReturn(st, std::max(from, h), to));
      e.endPc = static_cast<std::uint16_t>(h);
    }
  }
  if (count == 0) return;
  std::vector<ExcepInfo> kept;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (!removed[i]) kept.push_back(table[i]);
  CodeInfo& code = *nc::Nil(st.codeInfo);
  NC_ASSERT(&code.exceptionTable == st.excTable);
  code.exceptionTable = std::move(kept);
  code.exceptionTableLength = static_cast<std::uint16_t>(code.exceptionTable.size());
  // The athrow that began the dropped handler becomes a nop.
  if (rethrow != -1) code.code[static_cast<std::size_t>(rethrow)] = 0;
}

bool FreeOfLReturn(const MethodState& st, std::int32_t from, std::int32_t to) {
  for (std::int32_t a = from; a < to; a += InstrLength(st, a))
    if (st.CodeAt(a) == op::kLreturn) return false;
  return true;
}

std::int32_t InstrLength(const MethodState& st, std::int32_t a) {
  const CodeReader in{st, st.CodeLength()};
  const std::int32_t o = in.U1(a);
  std::int64_t end;
  if (o == op::kTableSwitch || o == op::kLookupSwitch) end = in.Switch(a).end;
  else if (o == op::kWide) end = static_cast<std::int64_t>(a) + 1 + CodeReader::PlainLength(in.U1(a + 1), true);
  else end = static_cast<std::int64_t>(a) + CodeReader::PlainLength(o, false);
  return in.Next(end) - a;
}

}  // namespace DataFlow
