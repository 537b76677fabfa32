// Name tables of the object model's mode enumerations.
#include "natcomp/model/pcVisIR.h"

#include "natcomp/util/Module.h"

namespace pcVisIR {

const char objectModeNames[pcK::kObjectModes][14] = {
    "ob_inv",    "ob_var",   "ob_varpar", "ob_seq",    "ob_label",     "ob_proc",
    "ob_xproc",  "ob_eproc", "ob_cproc",  "ob_aux8",   "ob_cons",      "ob_type",
    "ob_sproc",  "ob_field", "ob_field_bts", "ob_unused", "ob_module", "ob_header",
    "ob_interface", "ob_aux1", "ob_aux2", "ob_aux3",   "ob_aux4",      "ob_aux5",
    "ob_aux6",
};

const char typeModeNames[pcK::kTypeModes][16] = {
    "ty_shortcard", "ty_cardinal", "ty_longcard", "ty_shortint", "ty_integer",
    "ty_longint",   "ty_longlongint", "ty_ZZ",    "ty_real",     "ty_longreal",
    "ty_ld_real",   "ty_RR",       "ty_complex",  "ty_lcomplex", "ty_CC",
    "ty_boolean",   "ty_char",     "ty_AA",       "ty_range",    "ty_enum",
    "ty_opaque",    "ty_pointer",  "ty_set",      "ty_proctype", "ty_array",
    "ty_array_of",  "ty_SS",       "ty_record",   "ty_protection", "ty_uchar",
    "ty_void",      "ty_loc",      "ty_module",   "ty_process",  "ty_free",
    "ty_aux1",      "ty_aux2",     "ty_aux3",     "ty_aux4",     "ty_aux5",
    "ty_aux6",      "ty_aux7",     "ty_longlongcard",
};

const char nodeModeNames[pcK::kNodeModes][15] = {
    "nd_inv",      "nd_module",   "nd_var",     "nd_proc",     "nd_sproc",
    "nd_method",   "nd_type",     "nd_prot",    "nd_field",    "nd_index",
    "nd_deref",    "nd_eguard",   "nd_guard",   "nd_binary",   "nd_unary",
    "nd_lconv",    "nd_value",    "nd_aggregate", "nd_sequence", "nd_pair",
    "nd_node",     "nd_replace",  "nd_call",    "nd_assign",   "nd_while",
    "nd_repeat",   "nd_loop",     "nd_exit",    "nd_return",   "nd_for",
    "nd_with",     "nd_wtrap",    "nd_ftrap",   "nd_if",       "nd_case",
    "nd_caselse",  "nd_casedo",   "nd_null",    "nd_eval",     "nd_goto",
    "nd_label",    "nd_block",    "nd_finally", "nd_except",   "nd_reraise",
    "nd_activate", "nd_retry",    "nd_protect", "nd_synchron", "nd_throw",
    "nd_catch",    "nd_break",    "nd_continue", "nd_java_for", "nd_last",
};

const char subModeNames[pcK::kSubModes][20] = {
    "su_none",        "su_bits",        "su_bytes",       "su_size",
    "su_words",       "su_min",         "su_max",         "su_is",
    "su_abs",         "su_neg",         "su_cc",          "su_adr",
    "su_adr_o2",      "su_cap",         "su_conv",        "su_cast",
    "su_odd",         "su_not",         "su_compl",       "su_entier",
    "su_length",      "su_im",          "su_re",          "su_bit_offs",
    "su_byte_offs",   "su_word_offs",   "su_width",       "su_ptr2vptr",
    "su_vptr2ptr",    "sb_high",        "sb_len",         "sb_equ",
    "sb_neq",         "sb_lss",         "sb_leq",         "sb_gtr",
    "sb_geq",         "sb_in",          "sb_mul",         "sb_div",
    "sb_mod",         "sb_rem",         "sb_slash",       "sb_plus",
    "sb_minus",       "sb_and",         "sb_or",          "sb_xor",
    "sb_bic",         "sb_cand",        "sb_cor",         "sb_ash",
    "sb_lsh",         "sb_rot",         "sb_addadr",      "sb_subadr",
    "sb_difadr",      "sb_pre_inc",     "sb_pre_dec",     "sb_post_inc",
    "sb_post_dec",    "sb_concat",      "sb_bit",         "sb_cmplx",
    "sb_exp",         "sb_shl",         "sb_shr",         "sb_sar",
    "sb_asplus",      "sb_asminus",     "sb_asmul",       "sb_asdiv",
    "sb_asmod",       "sb_asand",       "sb_asor",        "sb_asxor",
    "sb_asar",        "sb_ashl",        "sb_ashr",        "sp_assert",
    "sp_halt",        "sp_abort",       "sp_new",         "sp_dispose",
    "sp_sysnew",      "sp_code",        "sp_move",        "sp_incl",
    "sp_excl",        "sp_get",         "sp_getreg",      "sp_put",
    "sp_putreg",      "sp_fill",        "sp_copy",        "sp_jnew",
    "sp_getxobj",     "sp_icast",       "sp_iinstof",     "sp_lockobj",
    "sp_freeobj",     "sp_arrcast",     "sp_ainstof",     "sp_initstr",
    "sp_chknull",     "sp_jstacknew",   "sp_initarr",     "su_hiword",
    "sp_checkclinit", "sp_getclass",    "sp_stdout",      "sp_trace_proc",
    "su_method_is",   "sp_lighticast",  "sp_illegalcast", "sp_noclassdeffound",
    "sp_nosuchfield", "sp_nosuchmethod", "sp_incclasschange", "sp_perfectfatalerr",
    "sp_instantiationerr", "sp_verifyerror", "sp_strconcat", "sp_classcastexc",
};

std::int16_t level = 0;
bool enabled = false;

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
}

void Ini() {
  level = 0;
  enabled = true;
}

}  // namespace pcVisIR
