// The code generator object, module generation, and the release of the
// back end's attributes at the end of a bracket.
#include "natcomp/codegen/opCode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opIO.h"
#include "natcomp/codegen/opPrepare.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/opTcf.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opCode {

namespace {

using ControlGraph::AddNode;
using ControlGraph::PutTriade;
using ControlGraph::SwitchNode;

constexpr char kVersion[] = "x86, 1.0";
constexpr std::int32_t kGeneratorKind = 336;
constexpr std::uint32_t kAcceptedKinds = 0x7;  // kinds 334, 335 and 336
constexpr std::int32_t kSmallValueBound = 8;
constexpr std::int32_t kErrorNoObjectFormat = 501;
constexpr std::int32_t kWarnUnusedVar = 300;
constexpr std::int32_t kWarnUnusedParam = 301;
constexpr std::int32_t kWarnUnusedProc = 303;

// Tags, xtags and marks read or cleared here.
constexpr std::uint32_t kTagUsedVar = 0x2;          // on ob_var: a variable warned about as a parameter
constexpr std::uint32_t kTagDefined = 0x200;
constexpr std::uint32_t kTagVersionKey = 0x4000;
constexpr std::uint32_t kTagDescLocal = 0x8000;
constexpr std::uint32_t kReadAttrsClear = 0x000A9E00;
constexpr std::uint32_t kXtagNotGenerated = 0x400;
constexpr std::uint32_t kXtagNothingToGenerate = 0x4000000;
constexpr std::uint32_t kMarkUsed = 0x400;
constexpr std::uint32_t kMarkUsed2 = 0x1000000;
constexpr std::uint64_t kTypeIntrinsic = 1ull << 14;
constexpr std::uint32_t kNodeLabelled = 0x400;
constexpr std::uint32_t kNodeTranslated = 0x20000;
constexpr std::uint8_t kLangNoInitialiser = 5;

bool in_generation = false;

// What the release at the end of a bracket (release_module_attrs) has to
// visit.  A release leaves no module with attributes or with the tags it
// clears.  A bracket that only began one module, as the announcement of
// an imported class does (Ini, ImportHook or ClassHook, Exit), put
// attributes on that module's objects alone: its release visits that
// module instead of every module known, which would make each import cost
// as much as all the classes loaded before it.
struct ReleaseScope {
  bool clean = false;              // nothing put since the last release
  std::uint64_t putsAtClean = 0;   // opAttrs::attrs_put() after it
  std::int32_t only = -1;          // the one module begun since, -1 none
  std::uint64_t putsAfterOnly = 0; // opAttrs::attrs_put() after its beginning
  bool wide = false;               // anything more happened: visit every module
};
ReleaseScope releaseScope;

void NoteModuleBegun(std::int32_t n, std::uint64_t putsBefore) {
  ReleaseScope& r = releaseScope;
  if (r.clean && !r.wide && r.only < 0 && putsBefore == r.putsAtClean) {
    r.only = n;
    r.putsAfterOnly = opAttrs::attrs_put();
  } else {
    r.wide = true;
  }
}

xiEnv::ConfigDesc* Config() { return nc::Nil(xiEnv::config); }
bool OptionOn(const char* name) { return Config()->OptionValue(nc::Chars(name)); }
// The equation's value; NIL when it is unset or empty.
nc::String Equation(const char* name) {
  nc::String value;
  Config()->EquationValue(nc::Chars(name), value);
  return value != nullptr && value->TextLength() > 0 ? value : nullptr;
}
std::int16_t ErrorCount() { return xiEnv::errors != nullptr ? xiEnv::errors->errCount : 0; }

bool IsProcMode(std::uint8_t mode) {
  return mode == pcK::ob_proc || mode == pcK::ob_xproc || mode == pcK::ob_eproc || mode == pcK::ob_aux8;
}

bool HasDescriptor(const struct_rec* t) { return t->lang == 0 || t->lang == 3 || t->lang == 4; }

object_rec* ModuleObject(std::int32_t n) {
  return nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(n, pcK::mods.size()))]);
}

// The rider that gives every object of a module's scope its export attributes.
class setattr_rider : public pcK::RIDER {
public:
  explicit setattr_rider(const opAttrs::UnitState& u) : unit(u) {}
  const opAttrs::UnitState& unit;
  nc::String dll;
  void Visit(object_rec* o) override { opAttrs::set_export_attrs(unit, o, dll); }
};

// GenModule runs inside this bracket: Ini may not reset the tables meanwhile.
class GenerationBracket {
public:
  GenerationBracket() { in_generation = true; }
  ~GenerationBracket() { in_generation = false; }
  GenerationBracket(const GenerationBracket&) = delete;
  GenerationBracket& operator=(const GenerationBracket&) = delete;
};

// ---------------------------------------------------------------------------
// The module initialiser

// The "'init" byte of the module and a local of the initialiser for it.
std::int32_t make_init_flag(ir::Proc& proc) {
  const opTrans::Translation& tr = opTrans::Of(proc);
  object_rec* flag = opAttrs::new_gen_obj(opTrans::Unit(proc), nc::StrOf("'init"),
                                          nc::Nil(pcK::std_types.shortcard_type), nc::Nil(tr.module)->type, pcK::ob_var,
                                          false);
  opDef::DataSink* sink = nc::Nil(opDef::data_sink);
  opAttrs::attr_ext_rec* seg = sink->NewSegment();
  sink->GenByte(*nc::Nil(seg), 0);
  sink->SetObjectSegment(flag, seg);
  std::int32_t l = ir::NewLocal(proc, flag->name, opDef::owner_of(proc, tr.module), opAttrs::target.base_align);
  ir::LocalType& e = proc.locals[static_cast<std::size_t>(l)];
  e.obj = flag;
  std::uint8_t cls = 0, size = 0;
  opDef::type_info(flag->type, cls, size);
  e.typeClass = cls;
  e.size = size;
  return l;
}

void gen_string_table_init(ir::Proc& proc, const xiEnv::TPOS& pos) {
  object_rec* table = opDef::first_flagged_obj(opTrans::Of(proc).moduleNo);
  if (table == nullptr) return;
  ir::Triade* t = opE::call_std(proc, pos, opStd::std_init_java_strings, true);
  ir::Arg a;
  opDef::obj_arg(proc, pos, table, opDef::rq_address, a);
  ir::ParFromArg(proc, t->params[1], &a);
  ir::Arg n;
  opE::int_const(nc::Nil(table->type)->len, n);
  ir::ParFromArg(proc, t->params[2], &n);
  PutTriade(proc, t);
}

void call_module_init(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* mod) {
  struct_rec* mt = nc::Nil(mod->type);
  if (!HasDescriptor(mt) || (mod->xtags & kXtagNothingToGenerate) != 0) return;
  ir::Triade* t = ir::NewTriadeInit(proc, 1, ir::o_call, ir::tc_void, 0);
  t->pos = pos;
  t->proto = opDef::proto_no_of_type(mt);
  ir::Arg a;
  opDef::obj_arg(proc, pos, mod, 0, a);
  ir::ParFromArg(proc, t->params[0], &a);
  PutTriade(proc, t);
}

void call_import_inits(ir::Proc& proc, const xiEnv::TPOS& pos) {
  for (pcK::usage_rec* u = nc::Nil(opTrans::Of(proc).module)->type->use; u != nullptr; u = u->next) {
    object_rec* mod = nc::Nil(u->obj);
    pcO::CompleteModuleRead(mod->mno);
    call_module_init(proc, pos, mod);
  }
}

void define_initialised_vars(ir::Proc& proc, object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next)
    if (o->mode == pcK::ob_var && o->val != nullptr) opDef::def_obj(&proc, o);
}

void gen_module_initialiser(opCode::ClassGeneration& generation) {
  object_rec* mod = nc::Nil(nc::Nil(generation.unit)->module_obj);
  struct_rec* mt = nc::Nil(mod->type);
  ir::Proc proc;
  proc.obj = mod;
  generation.procNo = proc.procNo = opDef::obj_info_word(mod);
  proc.procSeq = ++generation.procSeq;
  pcK::node_rec* body = mod->val;
  const xiEnv::TPOS pos = body != nullptr ? body->pos : mod->pos;

  proc_gen_init(proc, generation);
  progress_proc(generation, mod);
  ControlGraph::StartNewNode(proc);

  std::int32_t flag = make_init_flag(proc);
  std::int32_t first = AddNode(proc);
  std::int32_t done = AddNode(proc);
  ir::Arg f;
  ir::ArgOfTemp(proc, &f, flag, 0);
  opE::gen_branch_0x31(proc, pos, f, 0, first, done);
  ControlGraph::FinishNode(proc);

  SwitchNode(proc, first);
  const ir::LocalType& fl = proc.locals[static_cast<std::size_t>(flag)];
  ir::Triade* set = ir::NewTriadeTagged(proc, 1, ir::o_assign, ir::tag_local, fl.typeClass,
                                        static_cast<std::uint8_t>(fl.size));
  set->pos = pos;
  set->res = flag;
  ir::ParConst(set->params[0], Calc::CalcMake(1, fl.typeClass, static_cast<std::uint8_t>(fl.size)));
  PutTriade(proc, set);
  ir::Triade* init = opE::call_std(proc, pos, opStd::std_init_type, true);
  ir::Arg desc;
  opDef::type_desc_addr(proc, nc::Nil(nc::Nil(mt->inx)->base), desc);
  ir::ParFromArg(proc, init->params[1], &desc);
  PutTriade(proc, init);
  gen_profile_register(proc);
  gen_string_table_init(proc, pos);

  opE::ini_labels(proc);
  opDef::TMP_VAR_REC* saved = nullptr;
  opDef::save_temps(proc, saved);
  std::int32_t exit = AddNode(proc);
  opTrans::prepare_tree(proc, body);
  stat_seq_goto(proc, body != nullptr ? body->r : nullptr, false, false, exit);
  SwitchNode(proc, exit);
  opDef::release_temps(proc, saved);
  opDef::end_proc_temps(proc);

  call_import_inits(proc, pos);
  ControlGraph::GenGoto(proc, done);
  SwitchNode(proc, done);
  ir::SetSilentMode(proc);
  ir::Triade* ret = ir::NewTriadeInit(proc, 0, ir::o_ret, ir::tc_void, 0);
  ret->pos = mod->end;
  PutTriade(proc, ret);
  define_initialised_vars(proc, mt->members);
  ir::SetNormalMode(proc);
  opE::exit_labels(proc);
  compile_proc(proc);
}

void gen_module(opCode::ClassGeneration& generation) {
  opAttrs::UnitState& unit = *nc::Nil(generation.unit);
  object_rec* mod = nc::Nil(unit.module_obj);
  struct_rec* mt = nc::Nil(mod->type);
  unit.float_used = 0;
  opDef::def_obj(unit, mod);
  PassTable::Need(PassTable::emission.GenerateClassDesc, "emission.GenerateClassDesc")(unit);
  profile_begin_module(generation);
  for (object_rec* list : {mt->locals, mt->members})
    visit_procs(list, [&generation](object_rec* o) { gen_proc_visit(generation, o); });
  nc::String only = Equation("gen_only_proc");
  bool skip = only != nullptr && (mod->name == nullptr || only->Text() != mod->name->Text());
  if (!skip && mod->lang != kLangNoInitialiser) gen_module_initialiser(generation);
  progress_clear(generation);
  if (xiEnv::shell != nullptr && xiEnv::shell->Active()) xiEnv::shell->ShowStatus(nc::Chars(""));
}

// ---------------------------------------------------------------------------
// Marks

void clear_node_marks(node_rec* list) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    n->nflags &= ~(kNodeLabelled | kNodeTranslated);
    switch (n->mode) {
      case pcK::nd_exit:
      case pcK::nd_goto: break;
      case pcK::nd_return: clear_node_marks(n->l); break;
      default:
        clear_node_marks(n->l);
        clear_node_marks(n->r);
    }
  }
}

void clear_proc_marks(object_rec* p) {
  NC_ASSERT_CODE(IsProcMode(nc::Nil(p)->mode), nc::kAssertBackEnd);
  if (p->val != nullptr) clear_node_marks(p->val->r);
}

// ---------------------------------------------------------------------------
// Release

void ReleaseType(struct_rec* t) {
  if (t != nullptr) t->attr = nullptr;
}

void ReleaseObject(object_rec* o) {
  o->attr = nullptr;
  o->tags &= ~(kTagDefined | kTagDescLocal);
  ReleaseType(o->type);
}

void ReleaseList(object_rec* list);

// A member and what the back end hangs on its parts: the parameters of a
// procedure, the fields and methods of a class record.
void ReleaseMember(object_rec* o) {
  ReleaseObject(o);
  struct_rec* t = o->type;
  if (t == nullptr) return;
  if (IsProcMode(o->mode) && t->mode == pcK::ty_proctype) {
    for (object_rec* p = t->members; p != nullptr; p = p->next) ReleaseObject(p);
  } else if (o->mode == pcK::ob_type && t->mode == pcK::ty_record) {
    ReleaseList(t->members);
    ReleaseList(t->locals);
  }
}

void ReleaseList(object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next) ReleaseMember(o);
}

}  // namespace

// ---------------------------------------------------------------------------
// The object

void x86_code_rec::Hook0() {}

void x86_code_rec::Selected() { Config()->SetOption(nc::Chars("__GEN_X86__"), true); }

void x86_code_rec::GenModule(std::int32_t n, std::int32_t mode) {
  GenerationBracket bracket;
  releaseScope.wide = true;
  unit.module_no = n;
  unit.module_obj = ModuleObject(n);
  unit.module_mode = static_cast<std::uint8_t>(mode);
  // The mode tells whether the class is the program's main class, which
  // the object-file and debug writers ask.
  unit.main_module = mode != 0 ? 1 : 0;
  object_rec* mod = unit.module_obj;
  if ((mod->xtags & kXtagNothingToGenerate) != 0) return;
  PassTable::Need(PassTable::emission.GetTargetOptions, "emission.GetTargetOptions")(mod);
  PassTable::Need(PassTable::emission.GetGencodeOptions, "emission.GetGencodeOptions")(mod);
  // The export marks that ClassHook gave the class's objects ended with its
  // bracket (release_module_attrs): they are given again, as ClassHook does.
  set_export_attrs_all(unit, nullptr);
  struct_rec* mt = nc::Nil(mod->type);
  if (OptionOn("INTRINSIC")) {
    mark_intrinsic_types(mt->members);
    mark_intrinsic_types(mt->locals);
  }
  nc::Managed* output = PassTable::Need(PassTable::passes.InitOutput, "InitOutput")(unit);
  module_gen_init();
  opCode::ClassGeneration generation(&unit);
  generation.output = output;
  gen_module(generation);
  clear_module_marks(unit);
  if (ErrorCount() == 0) {
    warn_unused(mt->locals);
    PassTable::Need(PassTable::emission.WriteObjectFile, "emission.WriteObjectFile")(unit);
  }
}

void x86_code_rec::Reserved5(std::intptr_t, std::intptr_t) {}
void x86_code_rec::ReaderHook(xiFiles::SymFileDesc*, struct_rec*, std::int32_t) {}

void x86_code_rec::AttrForward(xiFiles::SymFileDesc* file, object_rec*) {
  opAttrs::skip_attrs(file, opAttrs::kGeneratorKind);
}

void x86_code_rec::ReadObjAttrs(xiFiles::SymFileDesc* file, object_rec* o, std::int32_t gen) {
  opAttrs::read_obj_attrs(file, o, gen);
  nc::Nil(o)->tags &= ~kReadAttrsClear;
}

void x86_code_rec::StripObjAttrs(object_rec* o) { opAttrs::strip_attrs(o); }
void x86_code_rec::WriteObjAttrs(xiFiles::SymFileDesc* file, object_rec* o) { opAttrs::write_obj_attrs(file, o); }
bool x86_code_rec::HasObjAttrs(object_rec* o) { return opAttrs::has_obj_attrs(o); }

void x86_code_rec::ImportHook(std::int32_t n, const nc::String& dll) {
  if (ErrorCount() == 0) begin_module(unit, n, 0, dll);
}

void x86_code_rec::ClassHook(std::int32_t n, std::int32_t mode, std::int32_t) {
  if (ErrorCount() == 0) begin_module(unit, n, static_cast<std::uint8_t>(mode), nullptr);
}

std::int32_t x86_code_rec::TypeAlign(struct_rec* t) { return opDef::type_align(t); }

std::int32_t x86_code_rec::TypeSize(std::uint8_t unit, struct_rec* t) {
  std::int32_t size = opDef::type_size(t);
  switch (unit) {
    case 1: return size > 0 ? size * 8 : size;
    case 2:
    case 3: return size;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

void x86_code_rec::SetMax(struct_rec* t, pcK::value_rec*& v) { Calc::CalcTypeMax(t, v); }
void x86_code_rec::SetMin(struct_rec* t, pcK::value_rec*& v) { Calc::CalcTypeMin(t, v); }

void x86_code_rec::Exit() {
  release_module_attrs();
  opDef::exi(unit);
}

void x86_code_rec::Ini() {
  if (in_generation) {
    object_rec* mod = unit.module_obj;
    std::string name = mod != nullptr && mod->name != nullptr ? std::string(mod->name->Text()) : std::string();
    throw nc::InternalFailure(nc::SourceName(__FILE__), __LINE__, nc::kAssertBackEnd,
                              "the code generator was started again while it generated the class " + name);
  }
  const std::uint64_t putsBefore = opAttrs::attrs_put();
  limits[0] = kSmallValueBound;
  PassTable::Need(PassTable::emission.GetTargetOptions, "emission.GetTargetOptions")(unit.module_obj);
  opDef::ini(unit);
  // The attributes put so far belong to the bracket's own new records (its
  // types and the run-time objects of no module), which no release visits.
  ReleaseScope& r = releaseScope;
  if (r.clean && !r.wide && r.only < 0 && putsBefore == r.putsAtClean) r.putsAtClean = opAttrs::attrs_put();
}

void Set() {
  auto* c = nc::New<x86_code_rec>();
  std::memset(c->version.data(), 0, c->version.size());
  std::memcpy(c->version.data(), kVersion, sizeof kVersion);
  c->kind = kGeneratorKind;
  c->acceptedKinds = kAcceptedKinds;
  c->switches = {1, 0, 1};
  pcK::code = c;
  Config()->PushLevel();
  PassTable::Need(PassTable::emission.InitOptsEqus, "emission.InitOptsEqus")();
}

bool generating() { return in_generation; }

// ---------------------------------------------------------------------------
// Module generation

void begin_module(opAttrs::UnitState& unit, std::int32_t n, std::uint8_t mode, const nc::String& dll) {
  const std::uint64_t putsBefore = opAttrs::attrs_put();
  unit.module_no = n;
  unit.module_obj = ModuleObject(n);
  unit.module_mode = mode;
  if (OptionOn("VERSIONKEY")) unit.module_obj->tags |= kTagVersionKey;
  struct_rec* mt = nc::Nil(unit.module_obj->type);
  if (OptionOn("INTRINSIC")) mark_intrinsic_types(mt->members);
  set_export_attrs_all(unit, dll);
  NoteModuleBegun(n, putsBefore);
}

void set_export_attrs_all(const opAttrs::UnitState& unit, const nc::String& dll) {
  object_rec* mod = nc::Nil(unit.module_obj);
  opAttrs::set_export_attrs(unit, mod, dll);
  setattr_rider rider(unit);
  rider.dll = dll;
  nc::Nil(mod->type)->CloseMembers(rider);
}

void mark_intrinsic_types(object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next) {
    if (o->mode != pcK::ob_proc && o->mode != pcK::ob_xproc && o->mode != pcK::ob_eproc) continue;
    if (opE::is_intrinsic(o)) nc::Nil(o->type)->flags |= kTypeIntrinsic;
  }
}

void visit_procs(object_rec* list, const ProcVisitor& visitor) {
  for (object_rec* o = list; o != nullptr; o = o->next) {
    if (IsProcMode(o->mode)) {
      visitor(o);
    } else if (o->mode == pcK::ob_type && o->type != nullptr && o->type->mode == pcK::ty_record &&
               HasDescriptor(o->type)) {
      for (object_rec* m = o->type->locals; m != nullptr; m = m->next) visitor(m);
    }
  }
}

void gen_proc_visit(opCode::ClassGeneration& generation, object_rec* o) {
  NC_ASSERT_CODE(IsProcMode(nc::Nil(o)->mode), nc::kAssertBackEnd);
  if (o->mno != nc::Nil(generation.unit)->module_no || o->mode == pcK::ob_eproc) return;
  if ((o->xtags & (kXtagNotGenerated | kXtagNothingToGenerate)) != 0) return;
  if ((nc::Nil(o->type)->flags & kTypeIntrinsic) != 0 && !opE::is_intrinsic(o)) return;
  nc::String only = Equation("gen_only_proc");
  if (only != nullptr) {
    nc::String name = o->ExtName(true, true);
    if (name == nullptr || name->Text() != only->Text()) return;
  }
  if (o->mode == pcK::ob_aux8) return;
  gen_proc(generation, o);
}

void warn_unused(object_rec* list) {
  xiEnv::ErrorsDesc* errors = nc::Nil(xiEnv::errors);
  for (object_rec* o = list; o != nullptr; o = o->next) {
    if ((o->marks & (kMarkUsed | kMarkUsed2)) == 0) {
      if (o->pos.PosLineIsNull() || o->name == nullptr || o->name->TextLength() == 0 || o->name->Text()[0] == '&')
        continue;
      std::int32_t warning = 0;
      switch (o->mode) {
        case pcK::ob_var:
          if ((o->tags & kTagUsedVar) != 0) warning = kWarnUnusedParam;
          else if (PassTable::Need(PassTable::emission.IsPlainIdent, "emission.IsPlainIdent")(o->name->span()))
            warning = kWarnUnusedVar;
          break;
        case pcK::ob_varpar:
        case pcK::ob_seq: warning = kWarnUnusedParam; break;
        case pcK::ob_proc:
        case pcK::ob_xproc:
        case pcK::ob_eproc:
        case pcK::ob_aux8: warning = kWarnUnusedProc; break;
        default: break;
      }
      if (warning != 0) errors->WarningMsg(o->pos, warning, nc::Args{o->name});
    } else {
      o->marks &= ~kMarkUsed;
      if (o->mode == pcK::ob_proc || o->mode == pcK::ob_xproc || o->mode == pcK::ob_eproc)
        warn_unused(nc::Nil(o->type)->locals);
    }
  }
}

void clear_module_marks(const opAttrs::UnitState& unit) {
  struct_rec* mt = nc::Nil(nc::Nil(unit.module_obj)->type);
  visit_procs(mt->locals, clear_proc_marks);
  visit_procs(mt->members, clear_proc_marks);
}

namespace {

void ReleaseModuleAttrs(std::int32_t n) {
  object_rec* mod = pcK::mods[static_cast<std::size_t>(n)];
  if (mod == nullptr) return;
  // A module object keeps what symbol files carry; its procedure number
  // belonged to the bracket that ends.
  opAttrs::strip_attrs(mod);
  mod->tags &= ~(kTagDefined | kTagDescLocal);
  if (mod->type == nullptr) return;
  ReleaseList(mod->type->members);
  ReleaseList(mod->type->locals);
}

}  // namespace

void release_module_attrs() {
  ReleaseScope& r = releaseScope;
  const std::int32_t known = static_cast<std::int32_t>(std::min<std::size_t>(
      static_cast<std::size_t>(std::max<std::int32_t>(pcK::mod_cnt, 0)), pcK::mods.size()));
  if (r.clean && !r.wide && r.only >= 0 && r.only < known && opAttrs::attrs_put() == r.putsAfterOnly) {
    ReleaseModuleAttrs(r.only);
  } else {
    // A module that has not changed since the release after the last
    // class holds no attributes.
    for (std::int32_t n : pcO::ChangedModules())
      if (n < known) ReleaseModuleAttrs(n);
  }
  r = ReleaseScope{};
  r.clean = true;
  r.putsAtClean = opAttrs::attrs_put();
}

// ---------------------------------------------------------------------------

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  pcO::Init();
  xiEnv::Init();
  opIO::Init();
  ir::Init();
  ControlGraph::Init();
  Calc::Init();
  opAttrs::Init();
  opDef::Init();
  opE::Init();
  opPrepare::Init();
  opProcs::Init();
  opStd::Init();
  opTcf::Init();
  // A pass list that breaks what its passes need of each other is a fault
  // of the list, found before any procedure is compiled.
  if (std::string broken = CheckPassOrder(PassList(), PassOrderConstraints()); !broken.empty())
    throw nc::InternalFailure("opCode.cpp", __LINE__, nc::kAssertBackEnd, broken);
}

}  // namespace opCode
