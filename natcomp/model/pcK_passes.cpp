// Pass interfaces: the base behaviour of the code generator, front end,
// tree optimiser, unit, visitor and attachment records, the registration of
// back ends and front ends, and the selection of a back end by name.
#include <cstring>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Args.h"

namespace pcK {

namespace {

// Copies a registered name: at most `places` characters, stopping after a
// NUL or at the given length; a NUL follows when there is room.
template <std::size_t N>
void CopyName(std::array<char, N>& dst, std::span<const char> src, std::int32_t length) {
  std::size_t n = 0;
  while (n < N && static_cast<std::int64_t>(n) < length && n < src.size()) {
    dst[n] = src[n];
    ++n;
    if (src[n - 1] == '\0') break;
  }
  if (n < N) dst[n] = '\0';
}

// The text of a name field that may fill its array without a terminator.
template <std::size_t N>
std::string_view NameText(const std::array<char, N>& a) {
  return {a.data(), strnlen(a.data(), N)};
}

void ReportNoParser() { nc::Nil(xiEnv::errors)->FaultMsg(NullPos(), 11, nc::Args{}); }

}  // namespace

// ---------------------------------------------------------------------------
// code_rec

void RegisterBackend(void (*setUp)(), std::span<const char> name) {
  code_rec* remembered = code;
  code = nullptr;
  setUp();
  code_rec* made = nc::Nil(code);
  code = remembered;
  made->Register(name, static_cast<std::int32_t>(nc::TextOf(name).size()));
}

void code_rec::Hook0() {}

void code_rec::Register(std::span<const char> n, std::int32_t length) {
  if (code == nullptr) {
    code = this;
    next = this;
    prev = this;
  } else {
    // Put into the ring before the current entry, that is at the ring's end.
    next = code;
    prev = code->prev;
    code->prev->next = this;
    code->prev = this;
  }
  CopyName(name, n, length);
}

void code_rec::Selected() {}
void code_rec::GenModule(std::int32_t, std::int32_t) {}
void code_rec::Reserved4() { nc::Abstract(); }
void code_rec::Reserved5(std::intptr_t, std::intptr_t) { nc::Abstract(); }
void code_rec::ReaderHook(xiFiles::SymFileDesc*, struct_rec*, std::int32_t) { nc::Abstract(); }
void code_rec::AttrForward(xiFiles::SymFileDesc*, object_rec*) { nc::Abstract(); }
void code_rec::ReadObjAttrs(xiFiles::SymFileDesc*, object_rec*, std::int32_t) { nc::Abstract(); }
void code_rec::StripObjAttrs(object_rec*) { nc::Abstract(); }
void code_rec::WriteObjAttrs(xiFiles::SymFileDesc*, object_rec*) { nc::Abstract(); }
bool code_rec::HasObjAttrs(object_rec*) { nc::Abstract(); }
void code_rec::ImportHook(std::int32_t, const nc::String&) {}
void code_rec::ClassHook(std::int32_t, std::int32_t, std::int32_t) {}
std::int32_t code_rec::TypeAlign(struct_rec*) { nc::Abstract(); }
value_rec* code_rec::FieldOffset(std::uint8_t, object_rec*) { nc::Abstract(); }
std::int32_t code_rec::TypeSize(std::uint8_t, struct_rec*) { nc::Abstract(); }
void code_rec::SetMax(struct_rec*, value_rec*&) {}
void code_rec::SetMin(struct_rec*, value_rec*&) {}
void code_rec::Exit() {}
void code_rec::Ini() { nc::Abstract(); }

// ---------------------------------------------------------------------------
// pars_rec

void pars_rec::Hook0(std::intptr_t) {}
void pars_rec::ReadDependencies(const std::function<void(std::span<const char>)>&) {}
void pars_rec::Hook2(std::intptr_t) {}
bool pars_rec::Ready() {
  ReportNoParser();
  return false;
}
void pars_rec::BuildObjects() { ReportNoParser(); }
void pars_rec::GenerateCode() { ReportNoParser(); }
void pars_rec::Finish() {}
void pars_rec::BeginUnit(xiFiles::SymFileDesc*, std::int32_t) {}

void pars_rec::Register(std::uint8_t k, std::span<const char> n, std::int32_t length) {
  kind = k;
  CopyName(name, n, length);
  link = pars;
  pars = this;
}

// ---------------------------------------------------------------------------
// const_rec, unit_rec, RIDER, bext_rec, Import

void const_rec::PrepareInlining(object_rec*) { nc::Abstract(); }
void const_rec::Empty1() { nc::Abstract(); }
void const_rec::OptimiseUnit(object_rec*) { nc::Abstract(); }
void const_rec::EvalExpression(node_rec*) { nc::Abstract(); }
void const_rec::EvalConstExpr(node_rec*) { nc::Abstract(); }

void unit_rec::Op0(std::intptr_t, std::intptr_t) { nc::Abstract(); }
void unit_rec::Op1(std::intptr_t, std::intptr_t) { nc::Abstract(); }
void unit_rec::Op2(std::intptr_t, std::intptr_t) {}
void unit_rec::Op3(std::intptr_t, std::intptr_t) {}
void unit_rec::Op4(std::intptr_t, std::intptr_t) {}

void RIDER::Visit(object_rec*) {}

void bext_rec::WriteChain(xiFiles::SymFileDesc*) { nc::Abstract(); }

void Import::AddImportedObject(object_rec* o, const TPOS& pos1, const TPOS& pos2) {
  auto* r = nc::New<ImportedObject_rec>();
  r->pos1 = pos1;
  r->pos2 = pos2;
  r->obj = o;
  if (head == nullptr)
    head = r;
  else
    tail->next = r;
  tail = r;
}

// ---------------------------------------------------------------------------
// Back-end selection

void search_back_end() {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  nc::String wanted;
  config->EquationValue(nc::Chars("BACKEND"), wanted);
  if (wanted == nullptr) return;
  for (const char* option : {"__GEN_C__", "__GEN_X86__", "__GEN_O2__"})
    config->SetOption(nc::Chars(option), false);
  // Names are compared on at most 16 characters.
  std::string_view want = wanted->Text().substr(0, 16);
  code_rec* start = nc::Nil(code);
  code_rec* c = start;
  do {
    if (NameText(c->name) == want) {
      code = c;
      c->Selected();
      return;
    }
    c = c->next;
  } while (c != start);
  static const char kText[] = "Can not select back-end %s";
  nc::Nil(xiEnv::errors)->Message(NullPos(), 'f', nc::Chars(kText), nc::Args{wanted});
  code->Selected();
}

}  // namespace pcK
