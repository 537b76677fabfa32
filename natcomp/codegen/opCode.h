// The x86 code generator object and what it drives: module generation, the
// per-procedure pipeline, statement translation and the profiler tables.
//
// The driver reaches the whole back end through one object, registered as
// "X86" (opCode::Set makes it).  For one class the object:
//   - defines the class's objects and has the run-time class descriptor
//     built (GenerateClassDesc, through the emission table of PassTable.h);
//   - generates every procedure through gen_proc: the tree pre-pass
//     (opPrepare), statement translation (opCode_stmt.cpp) calling
//     expression translation (opE) and exception blocks (opTcf), then
//     compile_proc, the fixed list of passes of the triad optimiser and the
//     x86 back end (the pass table of PassTable.h);
//   - generates the module initialiser (the "'init" test, the type
//     descriptor and string table, the static initialisation, the
//     initialisers of imported classes) through the same pass list;
//   - has the object file written by the object-format item named by OBJFMT.
// The sources, by topic: opCode.cpp (the object, module generation, the
// release of attributes), opCode_proc.cpp (gen_proc, compile_proc,
// UnifyReturns, progress lines, debug locations), opCode_stmt.cpp
// (statements), opCode_prof.cpp (profiler tables).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/ClassGeneration.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace opCode {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

// On the o_forend of a counted loop: the loop is not to be unrolled (the
// copy of a versioned loop that keeps its index checks).
inline constexpr std::uint64_t tf_keepRolled = 1ull << 33;

// ---------------------------------------------------------------------------
// The code generator object

class x86_code_rec : public pcK::code_rec {
public:
  // The unit being generated, from Ini to Exit: the module that GenModule,
  // ImportHook or ClassHook began last, and what its generation collects.
  opAttrs::UnitState& unit = opAttrs::unit;

  void Hook0() override;
  void Selected() override;
  void GenModule(std::int32_t mno, std::int32_t mode) override;
  void Reserved5(std::intptr_t a, std::intptr_t b) override;
  void ReaderHook(xiFiles::SymFileDesc* file, struct_rec* procType, std::int32_t genKind) override;
  void AttrForward(xiFiles::SymFileDesc* file, object_rec* o) override;
  void ReadObjAttrs(xiFiles::SymFileDesc* file, object_rec* o, std::int32_t genKind) override;
  void StripObjAttrs(object_rec* o) override;
  void WriteObjAttrs(xiFiles::SymFileDesc* file, object_rec* o) override;
  bool HasObjAttrs(object_rec* o) override;
  void ImportHook(std::int32_t mno, const nc::String& dllName) override;
  void ClassHook(std::int32_t mno, std::int32_t mode, std::int32_t clock) override;
  std::int32_t TypeAlign(struct_rec* t) override;
  std::int32_t TypeSize(std::uint8_t unit, struct_rec* t) override;
  void SetMax(struct_rec* t, pcK::value_rec*& v) override;
  void SetMin(struct_rec* t, pcK::value_rec*& v) override;
  void Exit() override;
  void Ini() override;
};

// Makes the object (the kernel's current code generator, which the driver
// registers as "X86"), opens a configuration level and declares the back
// end's options.
void Set();

// Whether a class is being generated (GenModule is running).
bool generating();

// ---------------------------------------------------------------------------
// Module generation

void begin_module(opAttrs::UnitState& unit, std::int32_t n, std::uint8_t mode, const nc::String& dll);
void set_export_attrs_all(const opAttrs::UnitState& unit, const nc::String& dll);
void mark_intrinsic_types(object_rec* list);
using ProcVisitor = std::function<void(object_rec* o)>;
// Procedures of the list, and the methods of the class records it names.
void visit_procs(object_rec* list, const ProcVisitor& visitor);
void gen_proc_visit(opCode::ClassGeneration& generation, object_rec* o);
void warn_unused(object_rec* list);
void clear_module_marks(const opAttrs::UnitState& unit);
// Ends a bracket of the back end: the back-end attributes of every module
// of the compilation, of its members and of their types are dropped, with
// the marks that stand for them, so that the next class is generated as if
// it were the first.
void release_module_attrs();

// ---------------------------------------------------------------------------
// Procedures

void module_gen_init();
// The procedure's generation begins as one of the class that generation
// keeps.
void proc_gen_init(ir::Proc& proc, opCode::ClassGeneration& generation);
void gen_proc(opCode::ClassGeneration& generation, object_rec* p);
// Runs the pass list over the procedure's graph.
void compile_proc(ir::Proc& proc);

// The pass list: one entry per step from the translated graph to the
// selected code, in the order compile_proc runs them.  An entry's name is
// unique and is the key that --dump-ir (NATCOMP_DUMP_IR) selects its dump
// point by; the letter is the older one-letter key of that point, shared by
// several entries ('-': none).  An entry without a pass is a dump point
// only.  After an entry that ran, compile_proc shows the graph when its
// point is selected and, under --verify-ir, verifies it there.
enum class PassWhen : std::uint8_t {
  always,
  optimizing,  // not under NOOPTIMIZE
  notSpace,    // not under SPACE
  unrolling,   // not under SPACE nor with nounrolls set
};
struct PassEntry {
  std::string_view name;
  char letter;
  PassWhen when;
  void (*run)(ir::Proc& proc);
  bool point;  // a dump and verification point after it
};
std::span<const PassEntry> PassList();
// The entries' names in list order: the keys a dump selection may name
// (irDump::Configure).
std::span<const std::string_view> PassNames();

// What the passes need of each other: `before` must run earlier than
// `after` (each names an entry).
struct PassOrder {
  std::string_view before, after;
  std::string_view why;
};
std::span<const PassOrder> PassOrderConstraints();
// The first constraint the list breaks or names no entry of, as a
// sentence; empty when all hold.  Checked when the module starts.
std::string CheckPassOrder(std::span<const PassEntry> list, std::span<const PassOrder> order);
void UnifyReturns(ir::Proc& proc);
std::int32_t triad_count(const ir::Proc& proc);
bool frame_required(const ir::Proc& proc);
// The progress line of the procedure or module o, which blanks what is left
// of the longer name before it in the class's generation.
void progress_proc(opCode::ClassGeneration& generation, object_rec* o);
void progress_clear(const opCode::ClassGeneration& generation);
void setup_params(ir::Proc& proc, object_rec* p);
void init_local_objects(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* p);
void attach_debug_locations(ir::Proc& proc);
void after_proc_cleanup(const opAttrs::UnitState& unit);

// ---------------------------------------------------------------------------
// Statements

// Errors of statement translation.
inline constexpr std::int32_t err_untranslated = 142;

void gen_stat(ir::Proc& proc, node_rec* node, bool via_exit, bool not_last);
void stat_seq(ir::Proc& proc, node_rec* list, bool via_exit, bool not_last);
// stat_seq, then a goto to target; with target none, a JR_FatalError call
// when control can still reach the end.
void stat_seq_goto(ir::Proc& proc, node_rec* list, bool via_exit, bool not_last, std::int32_t target);
// The number of labels of a case statement's variants.
std::int32_t case_label_count(node_rec* variants);
bool contains_block(node_rec* n);

// ---------------------------------------------------------------------------
// Profiler tables

inline constexpr std::int32_t kProfilerRecordSize = 40;

// The class's tables begin empty (made anew with profiling).
void profile_begin_module(ClassGeneration& generation);
// The entries of procedure p, translated into proc.
void profile_proc_entry(ClassGeneration& generation, ir::Proc& proc, object_rec* p);
// The module initialiser proc registers the class's tables with the run
// time: the initialiser's entries, and the tables completed.
object_rec* profile_module_record(ClassGeneration& generation, ir::Proc& proc);
void gen_profile_register(ir::Proc& proc);
bool module_is_empty(std::int32_t mno);

void Init();

}  // namespace opCode
