// Expression translation: kernel trees become triads.
//
// gen_value is the one entry through which every expression node becomes
// triads appended to the current flow-graph node of the procedure being
// translated; it answers in an ir::Arg where the value is (a constant, a
// local, a variable, an address, nothing).  The module holds, by topic:
//   - opE_state.cpp: labels of statements, the return temporary, the frame
//     record, the class-initialisation scopes and the host classes of
//     inlined bodies, zero values, the outside-try mark, and two triad
//     builders for the lowering passes;
//   - opE_value.cpp: gen_value itself, the finishing steps it shares with
//     the other topics, aggregates and sequences;
//   - opE_ops.cpp: arithmetic, logical and shift operators, updates;
//   - opE_desig.cpp: variables, fields, dereferences, array elements,
//     stores, assignments and the run-time checks that guard them;
//   - opE_cond.cpp: conditions, boolean values, conditional expressions;
//   - opE_conv.cpp: conversions and casts;
//   - opE_calls.cpp: call translation, run-time routine calls, intrinsics;
//   - opE_sproc.cpp: standard procedures: allocation, string
//     concatenation, interface and array tests, error throws;
//   - opE_typetest.cpp: type guards, class tests, method-identity tests.
//
// Every translator takes the procedure being translated explicitly.  The
// state that lives across calls (labels, scopes, the side-effect mode) is
// the procedure's translation state (Translation.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/model/pcK.h"

namespace opE {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

// ---------------------------------------------------------------------------
// Marks and flags

// Node flags read or set by expression translation.
enum : std::uint32_t {
  nf_negFlagged = 0x1,     // a negation whose triad checks overflow
  nf_check = 0x2,          // the node's run-time check is wanted
  nf_sideEffects = 0x80,   // the expression holds calls, assignments or updates
  nf_labelled = 0x400,     // the statement has a label entry
  nf_unordered = 0x1000,   // sense of an unordered floating comparison
  nf_stackAlloc = 0x4000,  // the body allocates objects on the stack
  nf_translated = 0x20000, // translated; the node's slot holds its value
};

// Triad flags set here.
enum : std::uint64_t {
  tf_lengthLoad = 1ull << 4,   // a load of an array header word
  tf_indexCheck = 1ull << 5,
  tf_rangeCheck = 1ull << 6,
  tf_flaggedAddr = 1ull << 10, // an access through a marked address
  tf_floatSense = 1ull << 17,  // an exchanged floating comparison
  tf_outsideTry = 1ull << 18,
  tf_zeroBased = 1ull << 30,   // the only check of an array indexed from 0
};

// Xtags of variables.
enum : std::uint32_t {
  xt_noCapture = 0x2000,  // a front-end local or a variable of constant value
  xt_classStatic = 0x4000,
};

// Errors reported by expression translation.
enum : std::int32_t {
  err_noLength = 1006,
  err_noDimension = 1007,
  err_unsupported = 1008,
  err_castTarget = 1009,
  err_castSize = 1010,
  err_aggregate = 1011,
};

// ---------------------------------------------------------------------------
// Labels, returns, frame records

struct label_rec {
  std::int32_t node = ir::kNoNode;
  node_rec* stmt = nullptr;
};

// Starts a procedure's labels (and empties the scope stacks).
void ini_labels(ir::Proc& proc);
void exit_labels(ir::Proc& proc);
std::int32_t label_node(ir::Proc& proc, node_rec* stmt);
std::int32_t find_label(ir::Proc& proc, node_rec* stmt);
void add_label(ir::Proc& proc, node_rec* stmt, std::int32_t node);
void unlabel(ir::Proc& proc, node_rec* stmt);
void clear_marks_tree(ir::Proc& proc, node_rec* stmt);
// The number of entries and the capacity of the label table (for tests).
std::int32_t label_count(ir::Proc& proc);
std::int32_t label_capacity(ir::Proc& proc);

void set_env_local(ir::Proc& proc, std::int32_t l);
std::int32_t get_env_local(ir::Proc& proc);
void link_frame_record(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t& l);
void unlink_frame_record(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t l);

// The procedure's return temporary (proc.returnTemp), made on first use.
void make_ret_tmp(ir::Proc& proc, struct_rec* type);
void gen_return(ir::Proc& proc, struct_rec* type, const xiEnv::TPOS& pos, ir::Arg& val, std::int32_t exit_node,
                bool unified);
void gen_return_void(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t exit_node, bool unified);
void gen_ret_void(ir::Proc& proc, const xiEnv::TPOS& pos);

// ---------------------------------------------------------------------------
// Class-initialisation scopes and host classes of inlined bodies

void clinit_enter(ir::Proc& proc, node_rec* block);
void clinit_leave(ir::Proc& proc, node_rec* block);
std::int32_t clinit_top_level(ir::Proc& proc);
void clinit_push(ir::Proc& proc, struct_rec* rec, std::int32_t level);
std::int32_t clinit_depth(ir::Proc& proc);

void host_record_push(ir::Proc& proc, node_rec* block);
void host_record_pop(ir::Proc& proc, node_rec* block);
// The host classes of the inlined bodies around the current point,
// innermost first, as a call carries them (Triade::context); NIL in the
// procedure's own body.
struct context_list : nc::Managed {
  std::vector<struct_rec*> records;
};
context_list* class_context_list(const ir::Proc& proc);

// ---------------------------------------------------------------------------
// Small shared operations

void default_value_arg(struct_rec* type, ir::Arg& res);
void mark_outside_try(const ir::Proc& proc, ir::Triade* t);
void gen_branch_0x31(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg, std::int32_t value,
                     std::int32_t equal_node, std::int32_t other_node);
void load_word_20(ir::Proc& proc, ir::Arg& arg);

// ---------------------------------------------------------------------------
// Expression translation

void gen_value(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void value_to_addr(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void apply_invert(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
// Puts op(arg), of the given type, into a new variable that arg then names:
// a copy (o_assign) keeps a value that a later write of its variable changes.
void unary_into_new_var(ir::Proc& proc, std::uint8_t op, struct_rec* type, const xiEnv::TPOS& pos, ir::Arg& arg);
void unsupported_op(const xiEnv::TPOS& pos, ir::Arg& res);
void new_temp_of_type(ir::Proc& proc, struct_rec* type, std::int32_t& local);
void gen_fi(ir::Proc& proc, const xiEnv::TPOS& pos, std::int16_t n, std::uint8_t cls, std::uint8_t size,
            std::span<ir::Arg> args, ir::Arg& res);
void gen_array_aggregate(ir::Proc& proc, node_rec* node, ir::Arg& dest);
void gen_record_aggregate(ir::Proc& proc, node_rec* node, ir::Arg& dest);
void gen_sequence(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void store_local_at(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, std::int32_t local,
                    std::int32_t offset, ir::Arg& value);
std::int32_t sequence_size(node_rec* node);
// The 4-byte integer constant n.
void int_const(std::int32_t n, ir::Arg& res);
bool side_effect_mode(ir::Proc& proc);
// The operands of a binary node, left then right, as gen_value translates
// an operator's: when the node has side effects every variable the left
// one reads is captured before the right one runs.
void gen_operands(ir::Proc& proc, node_rec* node, ir::Arg& left, ir::Arg& right);
// Whether the value of node, read as a variable, may change before the
// expression that reads it ends (front-end locals and constants cannot).
bool may_change(node_rec* node);

// ---------------------------------------------------------------------------
// Operators

void gen_binary(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void gen_unary(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
ir::Triade* operator_triad(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t sub, ir::Arg& left, ir::Arg& right,
                           struct_rec* type);
void gen_update(ir::Proc& proc, node_rec* node, ir::Arg& res);
void gen_negate(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, bool flagged,
                ir::Arg& value);
pcK::value_rec* low_bits_mask(std::uint8_t cls, std::uint8_t size, std::int32_t n);
void gen_mul(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& a, ir::Arg& b, std::uint8_t cls, std::uint8_t size,
             ir::Arg& res);
// op > 0: a two-operand triad of that opcode; -11: o_add with operand 1 negated.
void gen_binop(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t op, ir::Arg& a, ir::Arg b, std::uint8_t cls,
               std::uint8_t size, ir::Arg& res);
inline constexpr std::int32_t kSubtract = -11;

// ---------------------------------------------------------------------------
// Designators, stores and checks

void var_arg(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* obj, std::uint32_t flags, ir::Arg& res);
void clinit_check(ir::Proc& proc, struct_rec* cls, const xiEnv::TPOS& pos);
bool clinit_known(const ir::Proc& proc, struct_rec* cls);
bool class_in_chain(struct_rec* cls, struct_rec* record);
struct_rec* declaring_class(object_rec* obj);
void gen_clinit(ir::Proc& proc, struct_rec* cls, const xiEnv::TPOS& pos);
void null_check(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg);
void gen_chknil(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg);
bool is_unnamed_var(object_rec* obj);
void gen_store(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, ir::Arg& addr,
               ir::Arg& value);
void gen_store_at(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, ir::Arg addr,
                  ir::Arg& value, std::int32_t offset);
void load_desc_word(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg);
void gen_check(ir::Proc& proc, std::uint8_t op, std::uint64_t extra, ir::Arg& a, ir::Arg& b, std::uint8_t cls,
               std::uint8_t size, const xiEnv::TPOS& pos);
void gen_check_typed(ir::Proc& proc, std::uint8_t op, std::uint64_t extra, ir::Arg& a, ir::Arg& b, struct_rec* type,
                     const xiEnv::TPOS& pos);
// An object's field store and method call evaluate the object, then the
// stored value or every argument, and check the object for null only at
// the store or the call: p.f = g() and p.m(g()) call g() before a null p
// throws.  When one of operands (a list) may throw or have an effect, the
// object is translated here, ahead of them, and kept: TRUE, and its null
// check is to follow them.  Operands of constants, variables and arithmetic
// without checks leave the object alone (FALSE).  flags: the requests of
// the object's translation.
bool object_before_operands(ir::Proc& proc, node_rec* object, node_rec* operands, std::uint32_t flags = 0);
// TRUE when at most one of operands (a list) may throw or have an effect:
// then the order of their evaluation cannot be seen, and the first that
// throws is the one Java's left-to-right order throws.
bool at_most_one_may_throw(const ir::Proc& proc, node_rec* operands);
void gen_index_addr(ir::Proc& proc, node_rec* node, ir::Arg& res);
void gen_index_value(ir::Proc& proc, node_rec* idx, node_rec* arr, std::int32_t dim, std::uint64_t flags,
                     ir::Arg& x);
void index_value(ir::Proc& proc, node_rec* idx, ir::Arg& x);
void gen_array_length(ir::Proc& proc, node_rec* node, std::int32_t dim, struct_rec* type, ir::Arg& res);
void gen_elem_size(ir::Proc& proc, node_rec* node, std::int32_t dim, ir::Arg& res);
void open_array_size(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* obj, std::int32_t dim, ir::Arg& res);
// The designator modes of gen_value.
void gen_field(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void gen_deref(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void gen_index(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void gen_assign(ir::Proc& proc, node_rec* node, ir::Arg& res);

// ---------------------------------------------------------------------------
// Conditions

void gen_cond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f);
struct_rec* compare_operand_type(node_rec* node);
void gen_bool_value(ir::Proc& proc, node_rec* node, bool inverted, ir::Arg& res);
void join_bool_value(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t a, std::int32_t b, ir::Arg& res);
void gen_cond_expr(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void fi_operand(ir::Proc& proc, ir::Arg& a);

// ---------------------------------------------------------------------------
// Conversions and casts

void gen_conversion(ir::Proc& proc, node_rec* node, ir::Arg& res);
void gen_cast(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
bool same_representation(struct_rec* a, struct_rec* b);
void conv_triad(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t op, ir::Arg& value, std::uint8_t fromClass,
                std::uint8_t fromSize, std::uint8_t toClass, std::uint8_t toSize);
void gen_conv(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& value, std::uint8_t fromClass, std::uint8_t fromSize,
              std::uint8_t toClass, std::uint8_t toSize);
void gen_cast_triad(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& value, std::uint8_t fromClass,
                    std::uint8_t fromSize, std::uint8_t toClass, std::uint8_t toSize);
void gen_conv_types(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& value, struct_rec* from, struct_rec* to);

// ---------------------------------------------------------------------------
// Calls, standard procedures, guards and type tests (call translation)

// The method is one of java/lang/String.indexOf(String) and indexOf(String, int)
// (calls of them carry cf_indexOf; the optimiser names them in warning 1904).
bool IsIndexOf(pcK::object_rec* obj);

// Object flag of a method or class that the whole-program stage removed.
inline constexpr std::uint32_t xt_removed = 0x4000000;

// Call-triad flags.
inline constexpr std::uint64_t cf_convention = 1ull << 8;  // a callee of the C-like conventions 2, 3, 6, 8, 9
inline constexpr std::uint64_t cf_indexOf = 3ull << 14;  // java/lang/String.indexOf(String[, int])
inline constexpr std::uint64_t cf_rt14 = 1ull << 14;
inline constexpr std::uint64_t cf_rt15 = 1ull << 15;
inline constexpr std::uint64_t cf_rt10 = 1ull << 10;
inline constexpr std::uint64_t cf_module = 1ull << 23;  // the callee's type belongs to a module
inline constexpr std::uint64_t cf_context = 1ull << 26;  // the call records its class context
inline constexpr std::uint64_t cf_objectResult = 1ull << 27;  // a native call returning an object
inline constexpr std::uint64_t cf_nativeContext = 1ull << 28;
inline constexpr std::uint64_t tf_allocInit = 1ull << 20;  // an allocation that still needs a class-initialisation check

// Warnings of call translation and type tests.
enum : std::int32_t {
  warn_removedMethod = 340,
  warn_removedInstanceof = 341,
  warn_removedInterfTest = 342,
  warn_removedArrayTest = 343,
  warn_removedGuard = 344,
  warn_removedInterfCast = 345,
  warn_removedArrayCast = 346,
  warn_removedCatch = 347,
};

// The class-descriptor writer's queries, installed by it at start-up: the
// number of virtual slots of a class record and the position of an
// interface in a class's table of interfaces.
using VirtualSlotCountHook = std::int32_t (*)(struct_rec* cls);
using InterfaceSlotHook = std::int16_t (*)(struct_rec* cls, struct_rec* intf);
extern VirtualSlotCountHook virtual_slot_count;
extern InterfaceSlotHook interface_slot;

void gen_call(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
// TRUE when control does not continue after the standard procedure.
bool gen_sproc(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void gen_guard(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
void gen_type_test_cond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f);
void gen_method_is_cond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f);

bool is_static_bound(object_rec* obj);
// Integer modes shorter than a word that calls and concatenations widen.
bool is_small_int_mode(std::uint8_t mode);
// The module object of a module number; NIL outside the module table.
object_rec* module_of(std::int32_t mno);
// The name of the module a type or an object belongs to (the type's own
// name when its module has none).
nc::String module_name(struct_rec* t);
nc::String module_name(object_rec* o);
void gen_dispatch_base(ir::Proc& proc, node_rec* receiver, bool checknull, ir::Arg& base, ir::Arg& recv, bool& done);
void set_call_context(const ir::Proc& proc, ir::Triade* t, bool native);
nc::String qualified_jni_name(object_rec* obj);

// Run-time routine calls: a call triad of routine n with `extra` further
// operands, not yet placed; operands 1 and up are left for the caller.
ir::Triade* new_std_call(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t extra, std::int32_t n,
                         bool want_result);
ir::Triade* call_std(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t n, bool want_result);
void type_desc_arg(ir::Proc& proc, const xiEnv::TPOS& pos, struct_rec* type, ir::Arg& res);
void string_const_arg(ir::Proc& proc, const xiEnv::TPOS& pos, std::string_view text, std::int32_t length,
                      ir::Arg& res);
void eval_for_effects(ir::Proc& proc, node_rec* list);
std::int32_t intrinsic_index(object_rec* proc);
bool is_intrinsic(object_rec* proc);
bool gen_intrinsic(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res);
bool gen_intrinsic_body(ir::Proc& proc, object_rec* method);

// Standard procedures, allocation, string concatenation, throws.
// gen_alloca sets the procedure's needsFrame: a procedure that allocates on
// its stack keeps an EBP frame and its ESP in a slot.
void init_object_header(ir::Proc& proc, const xiEnv::TPOS& pos, struct_rec* type, ir::Arg& addr, ir::Arg* len);
void gen_alloca(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& size, ir::Arg& res);
void init_stack_object(ir::Proc& proc, const xiEnv::TPOS& pos, struct_rec* type, ir::Arg addr, ir::Arg& size,
                       ir::Arg* len);
ir::Triade* gen_strconcat(ir::Proc& proc, const xiEnv::TPOS& pos, node_rec* args);
void gen_trap_code(ir::Proc& proc, std::int32_t code, const xiEnv::TPOS& pos);
void gen_throw_classcast(ir::Proc& proc, node_rec* node);
void gen_fatal_error(ir::Proc& proc, node_rec* node);
void gen_chknull(ir::Proc& proc, node_rec* node);

// Type tests and method-identity tests.
bool is_null_literal(node_rec* node);
node_rec* strip_guards(node_rec* node);
void gen_type_test(ir::Proc& proc, node_rec* node, struct_rec* type, ir::Arg& res, std::int32_t ok, std::int32_t fail,
                   bool test, std::int32_t warning);
void gen_null_split(ir::Proc& proc, node_rec* node, std::int32_t null_node, ir::Arg& v, ir::Arg& d,
                    struct_rec*& known);
void gen_desc_test(ir::Proc& proc, ir::Arg d, const xiEnv::TPOS& pos, struct_rec* type, std::int32_t ok,
                   std::int32_t fail, bool test, std::int32_t warning);
void gen_illegal_cast(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& obj);
void gen_receiver_desc(ir::Proc& proc, node_rec* node, ir::Arg& d);
void gen_method_is(ir::Proc& proc, ir::Arg d, const xiEnv::TPOS& pos, struct_rec* method, std::int32_t t,
                   std::int32_t f);
bool critical_method_addr(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* method, ir::Arg& a);

void Init();

}  // namespace opE
