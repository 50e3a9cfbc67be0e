#include "common/number_text.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/failure.h"
#include "common/runtime_text.h"

namespace lzsfx {

// The float texts round and convert in the x87 extended format.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the 80-bit x87 format");

namespace {

// Zero until set, which reads as '.': the stub's writable data then holds nothing but zeros.
char decimalSeparator = 0;

constexpr int GeneralDigits = 15;         // significant digits of FormatGeneral
constexpr int FixedExponentMin = -3;      // 0.1E-3 and above are written in fixed notation
constexpr int FixedExponentMax = 15;      // up to 15 integer digits
constexpr std::int64_t LargestDecimal = 2147483647;
constexpr int MaxHexDigits = 8;

[[noreturn]] void RaiseInvalidInteger(std::string_view text) {
  Raise<EConvertError>(FormatRuntimeText(RuntimeTextId::InvalidInteger, text));
}

[[noreturn]] void RaiseInvalidFloat(std::string_view text) {
  Raise<EConvertError>(FormatRuntimeText(RuntimeTextId::InvalidFloat, text));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

// The exact decimal digits of a finite, non-zero magnitude, and the exponent x of its
// first digit (d.ddd x 10^x). The value is m x 2^e with a 64-bit m; it is written as the
// integer m x 2^e, or m x 5^-e shifted by -e decimal places, in base-10^4 limbs. Exact
// for every value, and small: the stub carries no general float formatter.
struct DecimalDigits {
  Text digits;
  int exponent;
};

// Limbs of four decimal digits, so that a limb times a factor below 2^18, plus the carry,
// stays within 32 bits: the 32-bit stub then needs no 64-bit division from the compiler's
// library.
class BigDecimal {
 public:
  static constexpr std::uint32_t FactorLimit = std::uint32_t{1} << 18;

  explicit BigDecimal(std::uint64_t value) {
    constexpr int ChunkBits = 16;
    for (int shift = 64 - ChunkBits; shift >= 0; shift -= ChunkBits) {
      MultiplyAdd(std::uint32_t{1} << ChunkBits, static_cast<std::uint32_t>(value >> shift) & 0xFFFF);
    }
  }

  void Multiply(std::uint32_t factor) { MultiplyAdd(factor, 0); }

  Text Digits() const {
    Text text;
    text.reserve(count_ * LimbDigits);
    for (std::size_t i = count_; i-- > 0;) {
      char part[LimbDigits];
      std::uint32_t limb = limbs_[i];
      for (std::size_t k = LimbDigits; k-- > 0; limb /= 10) part[k] = static_cast<char>('0' + limb % 10);
      text.append(std::string_view(part, LimbDigits));
    }
    text.erase(0, text.view().find_first_not_of('0'));  // the top limb's leading zeros
    return text;
  }

 private:
  static constexpr std::uint32_t LimbBase = 10000;
  static constexpr std::size_t LimbDigits = 4;
  // 2^16384 has 4933 decimal digits; 5^16509, the most a subnormal's fraction is multiplied
  // by, has 11539: at most 2885 limbs either way.
  static constexpr std::size_t MaxLimbs = 2890;

  // this = this x factor + addend, both below FactorLimit.
  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    assert(factor < FactorLimit && addend < FactorLimit);
    std::uint32_t carry = addend;  // stays below FactorLimit
    for (std::size_t i = 0; i < count_; ++i) {
      const std::uint32_t product = limbs_[i] * factor + carry;
      limbs_[i] = static_cast<std::uint16_t>(product % LimbBase);
      carry = product / LimbBase;
    }
    for (; carry != 0; carry /= LimbBase) Push(carry % LimbBase);
  }

  void Push(std::uint32_t limb) {
    assert(count_ < MaxLimbs);
    limbs_[count_++] = static_cast<std::uint16_t>(limb);
  }

  std::uint16_t limbs_[MaxLimbs];  // least significant first
  std::size_t count_ = 0;
};

// The significand and binary exponent of a finite, non-zero magnitude (m x 2^e), read
// from the x87 format's bytes, which the static_assert above guarantees: the stub links
// no frexp.
void SplitMagnitude(long double magnitude, std::uint64_t& significand, int& binaryExponent) {
  constexpr int ExponentBias = 16383;
  constexpr int FractionBits = 63;  // below the explicit integer bit
  constexpr std::uint16_t ExponentMask = 0x7FFF;
  unsigned char bytes[sizeof magnitude];
  std::memcpy(bytes, &magnitude, sizeof magnitude);
  std::uint16_t signAndExponent = 0;
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signAndExponent, bytes + sizeof significand, sizeof signAndExponent);
  const int biased = signAndExponent & ExponentMask;
  binaryExponent = (biased == 0 ? 1 : biased) - ExponentBias - FractionBits;  // denormals: exponent 0 as 1
}

DecimalDigits ExactDigits(long double magnitude) {
  constexpr int TwoStep = 17;                                 // 2^17 < BigDecimal::FactorLimit
  constexpr int FiveStep = 7;                                 // 5^7 < BigDecimal::FactorLimit
  static constexpr std::uint32_t PowersOfFive[FiveStep + 1] = {1, 5, 25, 125, 625, 3125, 15625, 78125};
  static_assert((std::uint32_t{1} << TwoStep) < BigDecimal::FactorLimit && PowersOfFive[FiveStep] < BigDecimal::FactorLimit);
  std::uint64_t significand = 0;
  int binaryExponent = 0;
  SplitMagnitude(magnitude, significand, binaryExponent);
  while ((significand & 1) == 0) {
    significand >>= 1;
    ++binaryExponent;
  }
  BigDecimal number(significand);
  int decimalShift = 0;
  for (int left = binaryExponent; left > 0; left -= TwoStep) {
    number.Multiply(std::uint32_t{1} << (left < TwoStep ? left : TwoStep));
  }
  for (int left = -binaryExponent; left > 0; left -= FiveStep) {
    const int step = left < FiveStep ? left : FiveStep;
    number.Multiply(PowersOfFive[step]);
    decimalShift -= step;
  }
  DecimalDigits out{number.Digits(), 0};
  out.exponent = static_cast<int>(out.digits.size()) - 1 + decimalShift;
  return out;
}

// Rounds to `count` significant digits, halves away from zero, and drops trailing zeros.
void RoundDigits(DecimalDigits& value, int count) {
  Text& d = value.digits;
  if (static_cast<int>(d.size()) > count) {
    const bool up = d[count] >= '5';
    d.resize(count);
    if (up) {
      int i = count - 1;
      while (i >= 0 && d[i] == '9') d[i--] = '0';
      if (i >= 0) {
        ++d[i];
      } else {
        d.insert(0, 1, '1');
        d.pop_back();
        ++value.exponent;
      }
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
}

// Converts checked text of the form [sign]digits[.digits][e[sign]digits]. Up to 19
// significant digits with a power of ten within 10^27 take one correctly rounded
// operation on exact operands (the digits fit the 64-bit significand and 10^27 is exact
// in it); that covers every text the system writes. Longer texts keep 19 digits and
// scale by a power of ten built by squaring: within a few units in the last place.
// Gives infinity for a magnitude beyond the format.
long double ConvertDecimal(std::string_view plain) {
  constexpr int MaxSignificantDigits = 19;
  constexpr int MaxExactPowerOfTen = 27;
  constexpr int MaxUsefulExponent = 6000;  // far beyond the format's range either way
  std::uint64_t significand = 0;
  int digits = 0;
  long exponent = 0;
  bool fraction = false;
  std::size_t pos = (plain[0] == '+' || plain[0] == '-') ? 1 : 0;
  for (; pos < plain.size() && plain[pos] != 'e'; ++pos) {
    const char c = plain[pos];
    if (c == '.') {
      fraction = true;
    } else if (digits == 0 && c == '0') {
      if (fraction) --exponent;
    } else if (digits < MaxSignificantDigits) {
      significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
      if (fraction) --exponent;
    } else if (!fraction) {
      ++exponent;  // a dropped integer digit still counts
    }
  }
  if (pos < plain.size()) {
    long written = 0;
    const bool negative = plain[pos + 1] == '-';
    for (pos += (plain[pos + 1] == '+' || negative) ? 2 : 1; pos < plain.size(); ++pos) {
      if (written < MaxUsefulExponent * 10) written = written * 10 + (plain[pos] - '0');
    }
    exponent += negative ? -written : written;
  }
  long double value = static_cast<long double>(significand);
  if (significand != 0 && exponent != 0) {
    if (exponent > MaxUsefulExponent) {
      value = std::numeric_limits<long double>::infinity();
    } else if (exponent < -MaxUsefulExponent) {
      value = 0;
    } else {
      const long magnitude = exponent < 0 ? -exponent : exponent;
      long double power = 1;
      if (magnitude <= MaxExactPowerOfTen) {
        for (long i = 0; i < magnitude; ++i) power *= 10;
      } else {
        long double square = 10;
        for (long bits = magnitude; bits != 0; bits >>= 1, square *= square) {
          if (bits & 1) power *= square;
        }
      }
      value = exponent < 0 ? value / power : value * power;
    }
  }
  return plain[0] == '-' ? -value : value;
}

}  // namespace

char DecimalSeparator() { return decimalSeparator != 0 ? decimalSeparator : '.'; }

void SetDecimalSeparator(char separator) { decimalSeparator = separator; }

std::size_t WriteDecimal(std::int32_t value, char (&out)[MaxDecimalLength]) {
  // A plain loop: the stub has no use for the C++ library's table-driven conversion.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char digits[MaxDecimalLength];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t size = 0;
  if (value < 0) out[size++] = '-';
  while (count > 0) out[size++] = digits[--count];
  return size;
}

Text FormatDecimal(std::int32_t value) {
  char buffer[MaxDecimalLength];
  return Text(std::string_view(buffer, WriteDecimal(value, buffer)));
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos == text.size()) return std::nullopt;
  // The magnitude may reach one beyond INT32_MAX, so that -2147483648 reads.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    if (!IsDigit(text[pos])) return std::nullopt;
    magnitude = magnitude * 10 + (text[pos] - '0');
    if (magnitude > limit) return std::nullopt;  // also stops any overflow of magnitude
  }
  if (!negative && magnitude == limit) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t ParseDecimal(std::string_view text) {
  std::size_t pos = SkipBlanks(text, 0);
  if (pos < text.size() && text[pos] == '$') {
    ++pos;
    const std::size_t first = pos;
    std::uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
      const int digit = HexDigitValue(text[pos]);
      if (digit < 0 || pos - first == MaxHexDigits) RaiseInvalidInteger(text);
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (pos == first) RaiseInvalidInteger(text);
    return static_cast<std::int32_t>(value);
  }
  // The run-time's range is symmetric: -2147483648 does not convert.
  const std::optional<std::int32_t> value = ParseInteger(text.substr(pos));
  if (!value || *value < -LargestDecimal) RaiseInvalidInteger(text);
  return *value;
}

Text FormatGeneral(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  DecimalDigits decimal = ExactDigits(std::fabs(value));
  RoundDigits(decimal, GeneralDigits);
  std::string_view digits = decimal.digits;
  const int exponent = decimal.exponent + 1;  // value = 0.d1d2... x 10^exponent

  Text text = value < 0 ? "-" : "";
  if (exponent < FixedExponentMin || exponent > FixedExponentMax) {
    text += digits[0];
    if (digits.size() > 1) {
      text += DecimalSeparator();
      text.append(digits.substr(1));
    }
    text += 'E';
    text += FormatDecimal(exponent - 1);
  } else if (exponent <= 0) {
    text += '0';
    text += DecimalSeparator();
    text.append(static_cast<std::size_t>(-exponent), '0');
    text += digits;
  } else if (exponent >= static_cast<int>(digits.size())) {
    text += digits;
    text.append(static_cast<std::size_t>(exponent) - digits.size(), '0');
  } else {
    text.append(digits.substr(0, static_cast<std::size_t>(exponent)));
    text += DecimalSeparator();
    text.append(digits.substr(static_cast<std::size_t>(exponent)));
  }
  return text;
}

long double ParseFloatText(std::string_view text) {
  // Checked against the grammar and rewritten with '.' for ConvertDecimal.
  Text plain;
  std::size_t pos = SkipBlanks(text, 0);
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) plain += text[pos++];
  int mantissaDigits = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++mantissaDigits) plain += text[pos];
  if (pos < text.size() && text[pos] == DecimalSeparator()) {
    plain += '.';
    for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos, ++mantissaDigits) plain += text[pos];
  }
  if (mantissaDigits == 0) RaiseInvalidFloat(text);
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    plain += 'e';
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) plain += text[pos++];
    if (pos == text.size() || !IsDigit(text[pos])) RaiseInvalidFloat(text);
    while (pos < text.size() && IsDigit(text[pos])) plain += text[pos++];
  }
  if (SkipBlanks(text, pos) != text.size()) RaiseInvalidFloat(text);

  const long double value = ConvertDecimal(plain);
  if (std::isinf(value)) RaiseInvalidFloat(text);  // overflow
  return value;
}

}  // namespace lzsfx
