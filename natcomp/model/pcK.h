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
// Mode enumerations (values are the indexes of the name tables of pcVisIR)

enum ObjectMode : std::uint8_t {
  ob_inv, ob_var, ob_varpar, ob_seq, ob_label, ob_proc, ob_xproc, ob_eproc,
  ob_cproc, ob_aux8, ob_cons, ob_type, ob_sproc, ob_field, ob_field_bts,
  ob_unused, ob_module, ob_header, ob_interface, ob_aux1, ob_aux2, ob_aux3,
  ob_aux4, ob_aux5, ob_aux6,
};
inline constexpr int kObjectModes = 25;

enum TypeMode : std::uint8_t {
  ty_shortcard, ty_cardinal, ty_longcard, ty_shortint, ty_integer, ty_longint,
  ty_longlongint, ty_ZZ, ty_real, ty_longreal, ty_ld_real, ty_RR, ty_complex,
  ty_lcomplex, ty_CC, ty_boolean, ty_char, ty_AA, ty_range, ty_enum, ty_opaque,
  ty_pointer, ty_set, ty_proctype, ty_array, ty_array_of, ty_SS, ty_record,
  ty_protection, ty_uchar, ty_void, ty_loc, ty_module, ty_process, ty_free,
  ty_aux1, ty_aux2, ty_aux3, ty_aux4, ty_aux5, ty_aux6, ty_aux7,
  ty_longlongcard,
};
inline constexpr int kTypeModes = 43;

enum NodeMode : std::uint8_t {
  nd_inv, nd_module, nd_var, nd_proc, nd_sproc, nd_method, nd_type, nd_prot,
  nd_field, nd_index, nd_deref, nd_eguard, nd_guard, nd_binary, nd_unary,
  nd_lconv, nd_value, nd_aggregate, nd_sequence, nd_pair, nd_node, nd_replace,
  nd_call, nd_assign, nd_while, nd_repeat, nd_loop, nd_exit, nd_return,
  nd_for, nd_with, nd_wtrap, nd_ftrap, nd_if, nd_case, nd_caselse, nd_casedo,
  nd_null, nd_eval, nd_goto, nd_label, nd_block, nd_finally, nd_except,
  nd_reraise, nd_activate, nd_retry, nd_protect, nd_synchron, nd_throw,
  nd_catch, nd_break, nd_continue, nd_java_for, nd_last,
};
inline constexpr int kNodeModes = 55;

// Node sub-modes; the same numbers are the operation codes of the
// compile-time arithmetic (value_rec::binary and value_rec::unary).
enum SubMode : std::uint8_t {
  // unary operations 0-28
  su_none, su_bits, su_bytes, su_size, su_words, su_min, su_max, su_is,
  su_abs, su_neg, su_cc, su_adr, su_adr_o2, su_cap, su_conv, su_cast, su_odd,
  su_not, su_compl, su_entier, su_length, su_im, su_re, su_bit_offs,
  su_byte_offs, su_word_offs, su_width, su_ptr2vptr, su_vptr2ptr,
  // binary operations 29-78
  sb_high, sb_len, sb_equ, sb_neq, sb_lss, sb_leq, sb_gtr, sb_geq, sb_in,
  sb_mul, sb_div, sb_mod, sb_rem, sb_slash, sb_plus, sb_minus, sb_and, sb_or,
  sb_xor, sb_bic, sb_cand, sb_cor, sb_ash, sb_lsh, sb_rot, sb_addadr,
  sb_subadr, sb_difadr, sb_pre_inc, sb_pre_dec, sb_post_inc, sb_post_dec,
  sb_concat, sb_bit, sb_cmplx, sb_exp, sb_shl, sb_shr, sb_sar, sb_asplus,
  sb_asminus, sb_asmul, sb_asdiv, sb_asmod, sb_asand, sb_asor, sb_asxor,
  sb_asar, sb_ashl, sb_ashr,
  // standard procedures and late unary forms 79-123
  sp_assert, sp_halt, sp_abort, sp_new, sp_dispose, sp_sysnew, sp_code,
  sp_move, sp_incl, sp_excl, sp_get, sp_getreg, sp_put, sp_putreg, sp_fill,
  sp_copy, sp_jnew, sp_getxobj, sp_icast, sp_iinstof, sp_lockobj, sp_freeobj,
  sp_arrcast, sp_ainstof, sp_initstr, sp_chknull, sp_jstacknew, sp_initarr,
  su_hiword, sp_checkclinit, sp_getclass, sp_stdout, sp_trace_proc,
  su_method_is, sp_lighticast, sp_illegalcast, sp_noclassdeffound,
  sp_nosuchfield, sp_nosuchmethod, sp_incclasschange, sp_perfectfatalerr,
  sp_instantiationerr, sp_verifyerror, sp_strconcat, sp_classcastexc,
};
inline constexpr int kSubModes = 124;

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

  virtual void Unused0();  // stops: no record type implements it
  virtual void Unused1();  // stops: no record type implements it
  virtual void apply(const ApplyProc& p);
};

class object_rec : public irobject_rec {
public:
  std::uint8_t mode = ob_inv;
  std::uint8_t lev = 0;
  std::uint8_t lang = 0;
  std::int32_t mno = 0;
  std::int16_t memberNo = 0;
  nc::String name;
  object_rec* next = nullptr;
  object_rec* link = nullptr;
  struct_rec* type = nullptr;
  struct_rec* host = nullptr;
  std::uint32_t tags = 0;
  std::uint32_t xtags = 0;
  std::uint32_t marks = 0;
  node_rec* val = nullptr;
  nc::Managed* extra = nullptr;  // neither set nor read by the object model
  TPOS pos;
  TPOS end;
  bext_rec* attr = nullptr;

  virtual bool IsExported();
  virtual nc::String ExtName(bool qualified, bool withSignature);
};

class struct_rec : public irobject_rec {
public:
  std::uint8_t mode = ty_shortcard;
  std::uint8_t lang = 0;
  std::uint8_t align = 0;
  std::int32_t mno = 0;
  std::uint64_t flags = 0;
  std::int32_t stamp = 0;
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
  virtual value_rec* Hook15(std::uint8_t op, object_rec* o);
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

  virtual void Op0(std::intptr_t a, std::intptr_t b);  // abstract
  virtual void Op1(std::intptr_t a, std::intptr_t b);  // abstract
  virtual void Op2(std::intptr_t a, std::intptr_t b);
  virtual void Op3(std::intptr_t a, std::intptr_t b);
  virtual void Op4(std::intptr_t a, std::intptr_t b);
};

// ---------------------------------------------------------------------------
// Kernel variables

// The standard types, made by CreatePrimitiveTypes.
extern struct_rec* ZZ_type;
extern struct_rec* RR_type;
extern struct_rec* void_type;
extern struct_rec* AA_type;
extern struct_rec* CC_type;
extern struct_rec* char_type;
extern struct_rec* uchar_type;
extern struct_rec* longint_type;
extern struct_rec* shortint_type;
extern struct_rec* integer_type;
extern struct_rec* longlongint_type;
extern struct_rec* free_type;
extern struct_rec* shortcard_type;
extern struct_rec* cardinal_type;
extern struct_rec* longcard_type;
extern struct_rec* real_type;
extern struct_rec* longreal_type;
extern struct_rec* ld_real_type;
extern struct_rec* complex_type;
extern struct_rec* lcomplex_type;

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
