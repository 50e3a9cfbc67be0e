// Number texts of the core: integers and floating-point values to and from text, with
// no grouping characters. The float texts use the decimal separator of the system's
// default locale, which the platform reads once at start-up (SetDecimalSeparator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/text.h"

namespace lzsfx {

// Decimal digits without leading zeros, '-' before negative values.
Text FormatDecimal(std::int32_t value);

// The same text written to out, for callers that must not allocate; gives its length.
inline constexpr std::size_t MaxDecimalLength = sizeof "-2147483648" - 1;
std::size_t WriteDecimal(std::int32_t value, char (&out)[MaxDecimalLength]);

// An optional '+' or '-' and one or more decimal digits, nothing before or after, in the
// 32-bit signed range; empty for anything else. The integer texts of the system and of
// the builder are all read with it.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// Optional leading blanks, then an optional '+' or '-' and decimal digits
// (-2147483647..2147483647), or '$' and one to eight hexadecimal digits; nothing may
// follow. Anything else raises EConvertError ("'%s' nie je platná integer hodnota").
std::int32_t ParseDecimal(std::string_view text);

// 15 significant digits, halves rounded away from zero, trailing zeros dropped; fixed
// notation for 0.d1d2... x 10^e with -3 <= e <= 15, else d[.ddd]E[-]n.
Text FormatGeneral(long double value);

// Optional blanks, optional sign, digits with an optional separator and fraction, an
// optional exponent, optional trailing blanks. Anything else, and an overflow, raises
// EConvertError ("'%s' nie je platná floating point hodnota").
long double ParseFloatText(std::string_view text);

// The decimal separator used by FormatGeneral and ParseFloatText; '.' until set.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

}  // namespace lzsfx
