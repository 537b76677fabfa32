// The kernel of the compiler's object model.
//
// Every compiler subsystem shares three record families: the named entity
// object_rec (class, field, method, variable, constant, parameter, module),
// the type struct_rec and the tree node node_rec, all extensions of one root
// irobject_rec.  This module declares them, the four mode enumerations that
// say what each record is, the compile-time value interface value_rec, the
// interfaces through which the passes are plugged in (code generator, front
// end, tree optimiser, make-model unit, visitor, back-end attachments), the
// queries every pass asks about types and objects, the type-compatibility
// rules of Java, and the kernel variables through which the passes find the
// standard types, the module table, the value factory and each other.
//
// Records are owned by an arena (normally the object store's) and point at
// each other with plain pointers; NIL is nullptr.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace xiFiles {
class SymFileDesc;
}

namespace pcK {

using xiEnv::TPOS;

class irobject_rec;
class object_rec;
class struct_rec;
class node_rec;
class value_rec;
class code_rec;
class pars_rec;
class const_rec;
class bext_rec;
class usage_rec;
class RIDER;

// ---------------------------------------------------------------------------
// Mode enumerations
//
// Each is one list, X(name) per value in value order, from which both the
// enumeration and its name table (pcVisIR) are made; kXxxModes counts it.

#define PCK_OBJECT_MODES(X) \
  X(ob_inv) X(ob_var) X(ob_varpar) X(ob_seq) X(ob_label) X(ob_proc) X(ob_xproc) X(ob_eproc) \
  X(ob_cproc) X(ob_aux8) X(ob_cons) X(ob_type) X(ob_sproc) X(ob_field) X(ob_field_bts) \
  X(ob_unused) X(ob_module) X(ob_header) X(ob_interface) X(ob_aux1) X(ob_aux2) X(ob_aux3) \
  X(ob_aux4) X(ob_aux5) X(ob_aux6)

#define PCK_TYPE_MODES(X) \
  X(ty_shortcard) X(ty_cardinal) X(ty_longcard) X(ty_shortint) X(ty_integer) X(ty_longint) \
  X(ty_longlongint) X(ty_ZZ) X(ty_real) X(ty_longreal) X(ty_ld_real) X(ty_RR) X(ty_complex) \
  X(ty_lcomplex) X(ty_CC) X(ty_boolean) X(ty_char) X(ty_AA) X(ty_range) X(ty_enum) X(ty_opaque) \
  X(ty_pointer) X(ty_set) X(ty_proctype) X(ty_array) X(ty_array_of) X(ty_SS) X(ty_record) \
  X(ty_protection) X(ty_uchar) X(ty_void) X(ty_loc) X(ty_module) X(ty_process) X(ty_free) \
  X(ty_aux1) X(ty_aux2) X(ty_aux3) X(ty_aux4) X(ty_aux5) X(ty_aux6) X(ty_aux7) \
  X(ty_longlongcard)

#define PCK_NODE_MODES(X) \
  X(nd_inv) X(nd_module) X(nd_var) X(nd_proc) X(nd_sproc) X(nd_method) X(nd_type) X(nd_prot) \
  X(nd_field) X(nd_index) X(nd_deref) X(nd_eguard) X(nd_guard) X(nd_binary) X(nd_unary) \
  X(nd_lconv) X(nd_value) X(nd_aggregate) X(nd_sequence) X(nd_pair) X(nd_node) X(nd_replace) \
  X(nd_call) X(nd_assign) X(nd_while) X(nd_repeat) X(nd_loop) X(nd_exit) X(nd_return) \
  X(nd_for) X(nd_with) X(nd_wtrap) X(nd_ftrap) X(nd_if) X(nd_case) X(nd_caselse) X(nd_casedo) \
  X(nd_null) X(nd_eval) X(nd_goto) X(nd_label) X(nd_block) X(nd_finally) X(nd_except) \
  X(nd_reraise) X(nd_activate) X(nd_retry) X(nd_protect) X(nd_synchron) X(nd_throw) \
  X(nd_catch) X(nd_break) X(nd_continue) X(nd_java_for) X(nd_last)

// Node sub-modes; the same numbers are the operation codes of the
// compile-time arithmetic (value_rec::binary and value_rec::unary).
#define PCK_SUB_MODES(X) \
  /* unary operations 0-28 */ \
  X(su_none) X(su_bits) X(su_bytes) X(su_size) X(su_words) X(su_min) X(su_max) X(su_is) \
  X(su_abs) X(su_neg) X(su_cc) X(su_adr) X(su_adr_o2) X(su_cap) X(su_conv) X(su_cast) X(su_odd) \
  X(su_not) X(su_compl) X(su_entier) X(su_length) X(su_im) X(su_re) X(su_bit_offs) \
  X(su_byte_offs) X(su_word_offs) X(su_width) X(su_ptr2vptr) X(su_vptr2ptr) \
  /* binary operations 29-78 */ \
  X(sb_high) X(sb_len) X(sb_equ) X(sb_neq) X(sb_lss) X(sb_leq) X(sb_gtr) X(sb_geq) X(sb_in) \
  X(sb_mul) X(sb_div) X(sb_mod) X(sb_rem) X(sb_slash) X(sb_plus) X(sb_minus) X(sb_and) X(sb_or) \
  X(sb_xor) X(sb_bic) X(sb_cand) X(sb_cor) X(sb_ash) X(sb_lsh) X(sb_rot) X(sb_addadr) \
  X(sb_subadr) X(sb_difadr) X(sb_pre_inc) X(sb_pre_dec) X(sb_post_inc) X(sb_post_dec) \
  X(sb_concat) X(sb_bit) X(sb_cmplx) X(sb_exp) X(sb_shl) X(sb_shr) X(sb_sar) X(sb_asplus) \
  X(sb_asminus) X(sb_asmul) X(sb_asdiv) X(sb_asmod) X(sb_asand) X(sb_asor) X(sb_asxor) \
  X(sb_asar) X(sb_ashl) X(sb_ashr) \
  /* standard procedures and late unary forms 79-123 */ \
  X(sp_assert) X(sp_halt) X(sp_abort) X(sp_new) X(sp_dispose) X(sp_sysnew) X(sp_code) \
  X(sp_move) X(sp_incl) X(sp_excl) X(sp_get) X(sp_getreg) X(sp_put) X(sp_putreg) X(sp_fill) \
  X(sp_copy) X(sp_jnew) X(sp_getxobj) X(sp_icast) X(sp_iinstof) X(sp_lockobj) X(sp_freeobj) \
  X(sp_arrcast) X(sp_ainstof) X(sp_initstr) X(sp_chknull) X(sp_jstacknew) X(sp_initarr) \
  X(su_hiword) X(sp_checkclinit) X(sp_getclass) X(sp_stdout) X(sp_trace_proc) \
  X(su_method_is) X(sp_lighticast) X(sp_illegalcast) X(sp_noclassdeffound) \
  X(sp_nosuchfield) X(sp_nosuchmethod) X(sp_incclasschange) X(sp_perfectfatalerr) \
  X(sp_instantiationerr) X(sp_verifyerror) X(sp_strconcat) X(sp_classcastexc)

#define PCK_ENUMERATOR(name) name,
#define PCK_COUNT_ONE(name) +1

enum ObjectMode : std::uint8_t { PCK_OBJECT_MODES(PCK_ENUMERATOR) };
inline constexpr int kObjectModes = 0 PCK_OBJECT_MODES(PCK_COUNT_ONE);

enum TypeMode : std::uint8_t { PCK_TYPE_MODES(PCK_ENUMERATOR) };
inline constexpr int kTypeModes = 0 PCK_TYPE_MODES(PCK_COUNT_ONE);

enum NodeMode : std::uint8_t { PCK_NODE_MODES(PCK_ENUMERATOR) };
inline constexpr int kNodeModes = 0 PCK_NODE_MODES(PCK_COUNT_ONE);

enum SubMode : std::uint8_t { PCK_SUB_MODES(PCK_ENUMERATOR) };
inline constexpr int kSubModes = 0 PCK_SUB_MODES(PCK_COUNT_ONE);

static_assert(kObjectModes == 25 && kTypeModes == 43 && kNodeModes == 55 && kSubModes == 124,
              "the mode enumerations have the sizes that symbol files and tables rely on");

// Bits of the flag sets that the object model itself tests.
inline constexpr std::uint32_t tag_exported = 1u << 0;
inline constexpr std::uint32_t tag_valpar = 1u << 1;
inline constexpr std::uint32_t tag_member_exported = 1u << 2;
inline constexpr std::uint32_t tag_cpref = 1u << 8;
inline constexpr std::uint32_t tag_receiver = 1u << 13;
inline constexpr std::uint32_t xtag_static = 1u << 3;
inline constexpr std::uint32_t xtag_skip2 = 1u << 6;
inline constexpr std::uint32_t xtag_native = 1u << 8;
inline constexpr std::uint32_t xtag_interface = 1u << 9;
inline constexpr std::uint32_t xtag_no_code = 1u << 26;

// ---------------------------------------------------------------------------
// Procedure types of the interfaces

// A procedure applied to a record (irobject_rec::apply).
using ApplyProc = std::function<void(irobject_rec*)>;
// Writes the type reference of a value into a symbol file (NIL for ty_ZZ).
using TypeWriter = std::function<void(struct_rec*)>;
// Reads a type reference back; answers a type record or NIL.
using TypeReader = std::function<irobject_rec*()>;

// ---------------------------------------------------------------------------
// Records of the object model

class irobject_rec : public nc::Managed {
public:
  std::int32_t number = 0;

  // Unused0 and Unused1 only keep the root's slots: no record type
  // implements them, nothing calls them, and they stop when called.
  virtual void Unused0();
  virtual void Unused1();
  virtual void apply(const ApplyProc& p);
};

class object_rec : public irobject_rec {
public:
  std::uint8_t mode = ob_inv;
  std::uint8_t lev = 0;
  std::uint8_t lang = 0;
  std::int32_t mno = 0;
  std::int16_t memberNo = 0;
  // The tree optimiser's slot: a variable's index in its table of known
  // values, a procedure's reference count; -1 for none.
  std::int16_t optSlot = -1;
  nc::String name;
  object_rec* next = nullptr;
  object_rec* link = nullptr;
  struct_rec* type = nullptr;
  struct_rec* host = nullptr;
  std::uint32_t tags = 0;
  std::uint32_t xtags = 0;
  node_rec* val = nullptr;
  nc::Managed* extra = nullptr;  // neither set nor read by the object model
  TPOS pos;
  TPOS end;
  bext_rec* attr = nullptr;
  // Last, so that the 4 bytes after it can hold a derived record's small
  // fields (the store's records are made by the ten thousand).
  std::uint32_t marks = 0;

  virtual bool IsExported();
  virtual nc::String ExtName(bool qualified, bool withSignature);
};

class struct_rec : public irobject_rec {
public:
  std::uint8_t mode = ty_shortcard;
  std::uint8_t lang = 0;
  std::uint8_t align = 0;
  std::int32_t mno = 0;
  std::int32_t stamp = 0;
  std::uint64_t flags = 0;
  object_rec* obj = nullptr;
  object_rec* locals = nullptr;
  object_rec* members = nullptr;
  struct_rec* base = nullptr;
  struct_rec* inx = nullptr;
  std::int32_t len = 0;
  std::int32_t extent = 0;
  value_rec* min = nullptr;
  value_rec* max = nullptr;
  TPOS pos;
  TPOS end;
  usage_rec* use = nullptr;
  bext_rec* attr = nullptr;
  // The tree passes' own marks of the type, cleared before code generation.
  std::uint32_t optMarks = 0;
  // A procedure type whose results do not keep its body from inlining.
  std::uint8_t inlineResults = 0;

  virtual void CloseMembers(RIDER& rider);
  virtual bool IsSignedType();
  virtual struct_rec* BaseScalar();
  virtual bool IsOrdinalType();
};

class node_rec : public irobject_rec {
public:
  std::uint8_t mode = nd_inv;
  std::uint8_t sub = 0;
  std::uint32_t nflags = 0;
  node_rec* next = nullptr;
  struct_rec* type = nullptr;
  object_rec* obj = nullptr;
  TPOS pos;
  TPOS end;
  node_rec* l = nullptr;
  node_rec* r = nullptr;
  value_rec* val = nullptr;
  nc::Managed* extra = nullptr;  // neither set nor read by the object model

  virtual void CopyNode(node_rec* src);
  virtual struct_rec* ExactType();
};

// ---------------------------------------------------------------------------
// Compile-time values (the kinds are implemented by module pcNum)

class value_rec : public nc::Managed {
public:
  TPOS pos;
  node_rec* link = nullptr;

  // The 43 operations, in slot order.  The base stops with an internal
  // error for every operation that a kind must override.
  virtual node_rec* get_link();
  virtual value_rec* read_value(xiFiles::SymFileDesc* reader, const TypeReader& readType);
  virtual void write_value(xiFiles::SymFileDesc* writer, const TypeWriter& writeType);
  virtual value_rec* new_value(const TPOS& pos, struct_rec* type);
  virtual void reserved4();
  virtual void get_elem(std::int32_t i, value_rec* aggregate);
  virtual void set_elem(std::int32_t i, value_rec* x);
  virtual void set_wide(std::span<const std::uint16_t> units);
  virtual void set_utf8(std::span<const std::uint8_t> bytes, std::int32_t count);
  virtual void to_text(std::span<char> buffer, std::int32_t format);
  virtual void from_text(std::span<const char> text);
  virtual void reserved11();
  virtual void reserved12();
  virtual bool real_check();
  virtual void set_longreal(double x);
  virtual double get_longreal();
  virtual void set_real(float x);
  virtual float get_real();
  virtual std::int16_t count_clear_bits(std::int16_t& last);
  virtual std::int16_t count_set_bits(std::int16_t& last);
  virtual void extend_from_32(bool isSigned);
  virtual void fit_to_type(const std::uint8_t* image);
  virtual void set_cardinal(std::uint32_t x);
  virtual void set_integer(std::int32_t x);
  virtual void set_max_bits(std::int16_t n, bool isSigned);
  virtual void set_min_bits(std::int16_t n, bool isSigned);
  virtual void set_word(std::int16_t i, std::uint32_t w);
  virtual std::uint32_t get_word(std::int16_t i);
  virtual std::uint16_t get_half(std::int16_t i);
  virtual void set_byte(std::int16_t i, std::uint8_t b);
  virtual std::uint8_t get_byte(std::int16_t i);
  virtual std::int16_t bit_length(bool isSigned);
  virtual std::uint32_t get_integer();
  virtual std::int32_t get_cardinal();
  virtual bool is_one();
  virtual bool is_zero();
  virtual bool is_neg();
  virtual void binary(std::uint8_t op, value_rec* a, value_rec* b);
  virtual void unary(std::uint8_t op, value_rec* x);
  virtual struct_rec* get_type();
  virtual bool is_longreal();
  virtual bool is_integer();
  virtual bool accepts_type(struct_rec* t);
};

// ---------------------------------------------------------------------------
// Pass interfaces

// Back-end attachment of an object or a type (the attr lists).
class bext_rec : public nc::Managed {
public:
  bext_rec* next = nullptr;
  virtual void WriteChain(xiFiles::SymFileDesc* file);  // abstract
};

// Back-end data of a node.
class backend_node_info : public nc::Managed {
public:
  std::int32_t word = 0;
};

// An element of a type's usage list.
class usage_rec : public nc::Managed {
public:
  object_rec* obj = nullptr;
  std::uint32_t flags = 0;
  usage_rec* next = nullptr;
};

class ImportedObject_rec : public nc::Managed {
public:
  TPOS pos1;
  TPOS pos2;
  object_rec* obj = nullptr;
  ImportedObject_rec* next = nullptr;
};

// Import list of a unit.
class Import : public nc::Managed {
public:
  std::array<std::int32_t, 6> words{};  // set by no operation of the system
  ImportedObject_rec* head = nullptr;
  ImportedObject_rec* tail = nullptr;

  virtual void AddImportedObject(object_rec* obj, const TPOS& pos1, const TPOS& pos2);
};

class CommentRec : public nc::Managed {
public:
  std::array<std::intptr_t, 9> words{};
};

// The visitor that CloseMembers runs over the objects of a type.
class RIDER : public nc::Managed {
public:
  bool answer = false;  // TRUE asks CloseMembers to remove the object
  virtual void Visit(object_rec* o);
};

// The code generator interface.
class code_rec : public nc::Managed {
public:
  code_rec* next = nullptr;
  code_rec* prev = nullptr;
  std::array<char, 16> name{};
  std::array<char, 16> version{};
  std::int32_t kind = 0;
  std::uint32_t acceptedKinds = 0;
  // Target parameters, set by the code generator for itself.
  value_rec* maxInt = nullptr;
  std::array<std::uint8_t, 4> flags4{};
  std::array<std::uint8_t, 3> switches{1, 1, 1};
  std::array<std::int32_t, 2> limits{};
  std::uint64_t modeSet = 0;
  std::array<std::int32_t, 2> makeWords{};
  std::array<std::uint8_t, 3> lastBytes{};

  virtual void Hook0();
  virtual void Register(std::span<const char> name, std::int32_t length);
  virtual void Selected();
  virtual void GenModule(std::int32_t mno, std::int32_t word);
  virtual void Reserved4();
  virtual void Reserved5(std::intptr_t a, std::intptr_t b);
  virtual void ReaderHook(xiFiles::SymFileDesc* file, struct_rec* procType, std::int32_t genKind);
  virtual void AttrForward(xiFiles::SymFileDesc* file, object_rec* o);
  virtual void ReadObjAttrs(xiFiles::SymFileDesc* file, object_rec* o, std::int32_t genKind);
  virtual void StripObjAttrs(object_rec* o);
  virtual void WriteObjAttrs(xiFiles::SymFileDesc* file, object_rec* o);
  virtual bool HasObjAttrs(object_rec* o);
  virtual void ImportHook(std::int32_t mno, const nc::String& dllName);
  virtual void ClassHook(std::int32_t mno, std::int32_t flag, std::int32_t time);
  virtual std::int32_t TypeAlign(struct_rec* t);
  // The offset of a field, asked by the tree optimiser when it folds a
  // field-offset call (op: the call's sub-mode; o: its first operand's
  // object).  No back end of this system answers it: an internal failure.
  virtual value_rec* FieldOffset(std::uint8_t op, object_rec* o);
  virtual std::int32_t TypeSize(std::uint8_t unit, struct_rec* t);
  virtual void SetMax(struct_rec* t, value_rec*& v);
  virtual void SetMin(struct_rec* t, value_rec*& v);
  virtual void Exit();
  virtual void Ini();
};

// The front-end (parser) interface.
class pars_rec : public nc::Managed {
public:
  std::uint8_t kind = 0;
  std::array<char, 24> name{};
  pars_rec* link = nullptr;

  virtual void Hook0(std::intptr_t arg);
  virtual void ReadDependencies(const std::function<void(std::span<const char>)>& report);
  virtual void Hook2(std::intptr_t arg);
  virtual bool Ready();
  virtual void BuildObjects();
  virtual void GenerateCode();
  virtual void Finish();
  virtual void BeginUnit(xiFiles::SymFileDesc* source, std::int32_t word);
  virtual void Register(std::uint8_t kind, std::span<const char> name, std::int32_t length);
};

// The tree-optimiser interface.
class const_rec : public nc::Managed {
public:
  std::int32_t word = 0;

  virtual void PrepareInlining(object_rec* cls);
  virtual void Empty1();
  virtual void OptimiseUnit(object_rec* unit);
  virtual void EvalExpression(node_rec* n);
  virtual void EvalConstExpr(node_rec* n);
};

// A compilation unit of the make model.
class unit_rec : public nc::Managed {
public:
  std::int32_t word = 0;

  // The output unit's record of the files of a unit name (abstract here).
  virtual void Op0(std::intptr_t a, std::intptr_t b);
  // Op1 (abstract) and Op2-Op4 (empty) only keep the interface's slots:
  // no unit record of this system implements them and nothing calls them.
  virtual void Op1(std::intptr_t a, std::intptr_t b);
  virtual void Op2(std::intptr_t a, std::intptr_t b);
  virtual void Op3(std::intptr_t a, std::intptr_t b);
  virtual void Op4(std::intptr_t a, std::intptr_t b);
};

// ---------------------------------------------------------------------------
// Kernel variables

// The standard types, made by CreatePrimitiveTypes.
struct StandardTypes {
  struct_rec* ZZ_type = nullptr;
  struct_rec* RR_type = nullptr;
  struct_rec* void_type = nullptr;
  struct_rec* AA_type = nullptr;
  struct_rec* CC_type = nullptr;
  struct_rec* char_type = nullptr;
  struct_rec* uchar_type = nullptr;
  struct_rec* longint_type = nullptr;
  struct_rec* shortint_type = nullptr;
  struct_rec* integer_type = nullptr;
  struct_rec* longlongint_type = nullptr;
  struct_rec* free_type = nullptr;
  struct_rec* shortcard_type = nullptr;
  struct_rec* cardinal_type = nullptr;
  struct_rec* longcard_type = nullptr;
  struct_rec* real_type = nullptr;
  struct_rec* longreal_type = nullptr;
  struct_rec* ld_real_type = nullptr;
  struct_rec* complex_type = nullptr;
  struct_rec* lcomplex_type = nullptr;
};
extern StandardTypes std_types;

extern code_rec* code;        // current code generator; entry of the back-end ring
// Makes a code generator with setUp while the kernel has none (so that it
// starts a ring of its own), then registers it under the name; the current
// code generator stays as it was.
void RegisterBackend(void (*setUp)(), std::span<const char> name);
extern const_rec* const_;     // the tree optimiser
extern pars_rec* pars;        // head of the registered front ends, newest first
extern std::int32_t cur_mod;  // module that new objects and types belong to
extern std::int32_t mod_cnt;  // next module number to hand out
extern std::vector<object_rec*> mods;  // module objects by module number
// Pseudo-modules -1 (entry 0) and -2 (entry 1); made by the object store.
extern std::array<object_rec*, 2>* special_mods;
extern value_rec* value;  // the value factory (prototype)
// The arena that owns the records made while a compilation runs (the
// object store's, set while the store is up); NIL sends them to the
// process arena.  The value factory allocates through NewRecord.
extern nc::Arena* recordArena;
template <class T, class... A>
T* NewRecord(A&&... args) {
  return recordArena != nullptr ? recordArena->Make<T>(std::forward<A>(args)...)
                                : nc::New<T>(std::forward<A>(args)...);
}
// Primitive widening of Java by type mode: [source][target].
extern bool modeCompat[kTypeModes][kTypeModes];

// ---------------------------------------------------------------------------
// Module procedures

void Init();

// The null text position.
TPOS NullPos();

void InitObject(object_rec* o, std::uint8_t mode);
void InitStruct(struct_rec* t, std::uint8_t mode);
struct_rec* NewStruct(std::uint8_t mode);
void CreatePrimitiveTypes();
void SetStdTypeClass(struct_rec* t);
void RefreshPrimitiveTypes();
void search_back_end();

// Type compatibility.
bool TypeModeCompat(struct_rec* a, struct_rec* b);
bool SameType(struct_rec* a, struct_rec* b);
bool IsExtensionOf(struct_rec* a, struct_rec* b);
bool Implements(struct_rec* a, struct_rec* b);
bool AssignCompatible(struct_rec* a, struct_rec* b, bool nullResult);
bool RefCastCompatible(struct_rec* a, struct_rec* b);

// Type, object and node queries.
bool IsRealType(struct_rec* t);
bool IsIntegralType(struct_rec* t);
bool IsNumericType(struct_rec* t);
bool IsReferenceType(struct_rec* t);
bool IsFakeObjectType(struct_rec* t);
bool HasFakeObjectMark(struct_rec* t);
bool IsClassNamed(struct_rec* t, const char* name);
bool IsObjectClass(struct_rec* t);
bool IsStringClass(struct_rec* t);
bool IsObjectRef(struct_rec* t);
bool IsCloneableClass(struct_rec* t);
bool IsSerializableClass(struct_rec* t);
bool IsFakeObject(object_rec* o);
bool NodeIsFakeObject(node_rec* n);
bool IsNativeMethod(object_rec* o);
bool IsReceiverNode(node_rec* n);
bool IsClassOfModule(irobject_rec* x);
bool NodeInMarkedModule(node_rec* n);
struct_rec* RealTypeOfFake(struct_rec* t);
struct_rec* CompanionType(struct_rec* t);
struct_rec* StripPointers(struct_rec* t);
object_rec* HostObjectOf(object_rec* o);
struct_rec* ProcHostRecord(object_rec* o);
object_rec* FirstDeclaredParam(object_rec* o);
value_rec* TypeBoundValue(struct_rec* t);

// Mode sets of the queries.
bool IsScalarMode(std::uint8_t mode);
bool IsOrdinalMode(std::uint8_t mode);
bool IsProcMode(std::uint8_t mode);

}  // namespace pcK
