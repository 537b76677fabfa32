// The base behaviour of compile-time values: every operation that a value
// kind must implement stops with an internal error; a few have defaults.
#include "natcomp/model/pcK.h"

namespace pcK {

node_rec* value_rec::get_link() { return link; }
value_rec* value_rec::read_value(xiFiles::SymFileDesc*, const TypeReader&) { nc::Abstract(); }
void value_rec::write_value(xiFiles::SymFileDesc*, const TypeWriter&) { nc::Abstract(); }
value_rec* value_rec::new_value(const TPOS& p, struct_rec*) {
  pos = p;
  nc::Abstract();
}
void value_rec::reserved4() { nc::Abstract(); }
void value_rec::get_elem(std::int32_t, value_rec*) { nc::Abstract(); }
void value_rec::set_elem(std::int32_t, value_rec*) { nc::Abstract(); }
void value_rec::set_wide(std::span<const std::uint16_t>) { nc::Abstract(); }
void value_rec::set_utf8(std::span<const std::uint8_t>, std::int32_t) { nc::Abstract(); }
void value_rec::to_text(std::span<char>, std::int32_t) { nc::Abstract(); }
void value_rec::from_text(std::span<const char>) { nc::Abstract(); }
void value_rec::reserved11() { nc::Abstract(); }
void value_rec::reserved12() { nc::Abstract(); }
bool value_rec::real_check() { nc::Abstract(); }
void value_rec::set_longreal(double) { nc::Abstract(); }
double value_rec::get_longreal() { nc::Abstract(); }
void value_rec::set_real(float) { nc::Abstract(); }
float value_rec::get_real() { nc::Abstract(); }
std::int16_t value_rec::count_clear_bits(std::int16_t&) { nc::Abstract(); }
std::int16_t value_rec::count_set_bits(std::int16_t&) { nc::Abstract(); }
void value_rec::extend_from_32(bool) { nc::Abstract(); }
void value_rec::fit_to_type(const std::uint8_t*) { nc::Abstract(); }
void value_rec::set_cardinal(std::uint32_t) { nc::Abstract(); }
void value_rec::set_integer(std::int32_t) { nc::Abstract(); }
void value_rec::set_max_bits(std::int16_t, bool) { nc::Abstract(); }
void value_rec::set_min_bits(std::int16_t, bool) { nc::Abstract(); }
void value_rec::set_word(std::int16_t, std::uint32_t) { nc::Abstract(); }
std::uint32_t value_rec::get_word(std::int16_t) { nc::Abstract(); }
std::uint16_t value_rec::get_half(std::int16_t) { nc::Abstract(); }
void value_rec::set_byte(std::int16_t, std::uint8_t) { nc::Abstract(); }
std::uint8_t value_rec::get_byte(std::int16_t) { nc::Abstract(); }
std::int16_t value_rec::bit_length(bool) { nc::Abstract(); }
std::uint32_t value_rec::get_integer() { nc::Abstract(); }
std::int32_t value_rec::get_cardinal() { nc::Abstract(); }
bool value_rec::is_one() { nc::Abstract(); }
bool value_rec::is_zero() { nc::Abstract(); }
bool value_rec::is_neg() { nc::Abstract(); }
void value_rec::binary(std::uint8_t, value_rec*, value_rec*) { nc::Abstract(); }
void value_rec::unary(std::uint8_t, value_rec*) { nc::Abstract(); }
struct_rec* value_rec::get_type() { nc::Abstract(); }
bool value_rec::is_longreal() { return false; }
bool value_rec::is_integer() { return false; }
bool value_rec::accepts_type(struct_rec*) { return false; }

}  // namespace pcK
