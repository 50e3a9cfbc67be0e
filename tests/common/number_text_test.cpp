/*
 * Tests the number conversions: integer formatting, two integer parsers with different grammars,
 * fifteen-digit general float formatting and the parser that reads it back, each checked row by
 * row against a table. A failing parse is caught as EConvertError, and its message is compared
 * with the runtime text for an invalid integer or float filled with the rejected text. The decimal
 * separator is process-wide state used by FormatGeneral and ParseFloatText. A test that changes it
 * holds a SeparatorGuard for its whole body, and the guard puts the previous separator back on
 * scope exit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/failure.h"
#include "common/number_text.h"
#include "common/runtime_text.h"

namespace lzsfx {
namespace {

// The decimal separator is process-wide; each test that changes it puts it back.
class SeparatorGuard {
 public:
  // Reads the current separator before setting the new one, so the destructor restores whatever
  // was in force, even a separator set by an enclosing guard.
  explicit SeparatorGuard(char separator) : saved_(DecimalSeparator()) { SetDecimalSeparator(separator); }
  ~SeparatorGuard() { SetDecimalSeparator(saved_); }

 private:
  char saved_;
};

// Runs one conversion and returns its failure message, or a fixed marker when nothing is raised,
// so a parse that wrongly succeeds shows up as a mismatched string. Exceptions of other types are
// not caught here and propagate out of the test.
std::string ConvertErrorMessage(void (*convert)(std::string_view), std::string_view text) {
  try {
    convert(text);
  } catch (const EConvertError& failure) {
    // Each EConvertError raised by the parsers must carry its class name and a non-null address as
    // well as the message.
    EXPECT_STREQ(failure.ClassName(), "EConvertError");
    EXPECT_NE(failure.Address(), nullptr);
    return std::string(failure.Message());
  }
  return "(no failure)";
}

TEST(FormatDecimal, WritesDigitsAndSign) {
  EXPECT_EQ(FormatDecimal(0), "0");
  EXPECT_EQ(FormatDecimal(12342), "12342");
  EXPECT_EQ(FormatDecimal(-1), "-1");
  EXPECT_EQ(FormatDecimal(2147483647), "2147483647");
  // The most negative value is written as -2147483647 - 1 because 2147483648 does not fit an int
  // literal before negation.
  EXPECT_EQ(FormatDecimal(-2147483647 - 1), "-2147483648");
}

TEST(ParseInteger, ReadsASignAndDigitsInTheFullRange) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } rows[] = {{"0", 0},   {"+7", 7},  {"-7", -7},  {"007", 7},  {"2147483647", 2147483647},
              {"-2147483648", -2147483647 - 1},   {"2147483648", {}}, {"-2147483649", {}},
              {"", {}},   {"-", {}},  {" 1", {}},  {"1 ", {}},  {"$10", {}}, {"1x", {}},
              {"99999999999999999999", {}}};
  // ParseInteger allows no blanks and no hexadecimal. A value outside the int32 range gives an
  // empty optional rather than wrapping, as the "2147483648" row and the 20-digit row show.
  for (const auto& row : rows) EXPECT_EQ(ParseInteger(row.text), row.value) << '"' << row.text << '"';
}

// ParseDecimal allows leading blanks and a '$' prefix for hexadecimal. Hex digits are read as 32
// unsigned bits, so $FFFFFFFF comes back as -1. Leading zeros of any length are fine as long as
// the value fits.
TEST(ParseDecimal, AcceptsBlanksSignsDigitsAndHexadecimal) {
  const struct {
    const char* text;
    std::int32_t value;
  } rows[] = {
      {"000046592", 46592}, {"  42", 42},          {"+7", 7},
      {"-7", -7},           {"2147483647", 2147483647}, {"-2147483647", -2147483647},
      {"$10", 16},          {"$7fffFFFF", 2147483647},  {"$FFFFFFFF", -1},
      {"  $0", 0},          {"0000000000000000001", 1},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseDecimal(row.text), row.value) << row.text;
}

// Decimal text is held to plus or minus 2147483647, so -2147483648 is refused. Trailing blanks,
// tabs, a sign before '$', more than 32 bits of hex and a 0x prefix are refused as well.
TEST(ParseDecimal, RejectsEverythingElseWithTheTextInTheMessage) {
  const char* const rows[] = {"",    " ",     "46592 ", "-",         "+",          "$",
                              "1.5", "12a",   "0x10",   "2147483648", "-2147483648", "$123456789",
                              "-$1", "\t1",   "1 2",    "99999999999999999999"};
  for (const char* text : rows) {
    // The expected message is built from the same runtime text with the rejected text inserted, so
    // the test follows the resources rather than a fixed string.
    const Text expected = FormatRuntimeText(RuntimeTextId::InvalidInteger, text);
    EXPECT_EQ(ConvertErrorMessage([](std::string_view t) { ParseDecimal(t); }, text), expected) << text;
  }
  // The message itself, in the resources' code page as the default ANSI code page shows it.
  EXPECT_EQ(FormatRuntimeText(RuntimeTextId::InvalidInteger, "x"), "'x' nie je platn\xE1 integer hodnota");
}

// FormatGeneral keeps fifteen significant digits and rounds a half away from zero. It uses fixed
// notation from 0.0001 up to fifteen integer digits, and E notation otherwise, with no plus sign
// and no exponent padding. Trailing fraction zeros are dropped.
TEST(FormatGeneral, WritesFifteenSignificantDigits) {
  const struct {
    long double value;
    const char* text;
  } rows[] = {
      {36201.514537037037037L, "36201.514537037"},
      {static_cast<long double>(36201.51608796296), "36201.516087963"},
      {36201, "36201"},
      {0, "0"},
      {-2.5L, "-2.5"},
      {0.5L, "0.5"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {123456789012345.0L, "123456789012345"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {1e15L, "1E15"},
      {999999999999999.5L, "1E15"},        // rounds up into the next decade
      {100000000000000.5L, "100000000000001"},  // a half is rounded away from zero
      {-100000000000000.5L, "-100000000000001"},
      {1.5e300L, "1.5E300"},
      {2.5e-300L, "2.5E-300"},
      // The extremes of the format: every one of the 64 significand bits, the largest
      // finite value, the smallest normal and the smallest subnormal.
      {18446744073709551615.0L, "1.84467440737096E19"},
      {std::numeric_limits<long double>::max(), "1.18973149535723E4932"},
      {std::numeric_limits<long double>::min(), "3.36210314311209E-4932"},
      {std::numeric_limits<long double>::denorm_min(), "3.64519953188247E-4951"},
  };
  // For example, 1234567890123456 has sixteen digits, so its last digit 6 rounds the fifteenth up,
  // giving 1.23456789012346E15.
  for (const auto& row : rows) EXPECT_EQ(FormatGeneral(row.value), row.text);
}

TEST(FormatGeneral, UsesTheDecimalSeparator) {
  SeparatorGuard comma(',');
  // Only the separator changes; the E and the exponent sign are written as before, as the second
  // call shows.
  EXPECT_EQ(FormatGeneral(36201.514537037037037L), "36201,514537037");
  EXPECT_EQ(FormatGeneral(1.25e-7L), "1,25E-7");
}

// Round trip under each separator: the parser must read the separator currently set. Comparing
// re-formatted text rather than values ignores differences beyond fifteen digits.
TEST(ParseFloatText, ReadsWhatFormatGeneralWrites) {
  for (const char separator : {'.', ','}) {
    SeparatorGuard guard(separator);
    for (const long double value : {36201.514537037037037L, 36201.0L, -0.25L, 1.5e300L, 2.5e-300L}) {
      const Text text = FormatGeneral(value);
      EXPECT_EQ(FormatGeneral(ParseFloatText(text)), text);
    }
  }
}

// Blanks around the number, a point with digits on one side only and a signed exponent are
// accepted. An exponent far below range underflows to zero instead of failing.
TEST(ParseFloatText, AcceptsItsGrammar) {
  const struct {
    const char* text;
    long double value;
  } rows[] = {
      {"36201", 36201},  {"  -2.5  ", -2.5L}, {"+1e3", 1000}, {"1E-2", 0.01L},
      {".5", 0.5L},      {"5.", 5},           {"1e-99999", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseFloatText(row.text), row.value) << row.text;
}

// Rows with more digits, or larger powers, than fifteen-digit text holds must still come back
// close to the literal's value.
TEST(ParseFloatText, LongTextsAndLargePowersComeClose) {
  const struct {
    const char* text;
    long double value;
  } rows[] = {
      {"36201.5145370370370370370370", 36201.514537037037037037037L},
      {"123456789012345678901234567890", 1.2345678901234567890123456789e29L},
      {"0.000000000000000000000000000000000000001234", 1.234e-39L},
      {"2.5e-300", 2.5e-300L},
      {"1.18e4932", 1.18e4932L},
  };
  for (const auto& row : rows) {
    const long double parsed = ParseFloatText(row.text);
    // The ratio keeps the tolerance relative, so 1e-39 and 1e4932 are checked alike, and the ratio
    // fits a double where the values do not. Since 1e-17 is below double's spacing near 1, the
    // ratio must round to exactly 1.0.
    EXPECT_NEAR(static_cast<double>(parsed / row.value), 1.0, 1e-17) << row.text;
  }
}

// Overflow fails, unlike underflow: 1e4933 and 0.0001e5000 exceed the largest long double. NAN and
// INF words are refused, and so is a comma while the separator is '.'.
TEST(ParseFloatText, RejectsOtherTextAndOverflow) {
  const char* const rows[] = {"",    "  ",  ".",      "e5",     "1e",          "1e+",
                              "1,5", "1.5x", "- 1",   "NAN",    "INF",         "1e99999",
                              "1e4933", "0.0001e5000", "1e99999999999999999999"};
  for (const char* text : rows) {
    const Text expected = FormatRuntimeText(RuntimeTextId::InvalidFloat, text);
    EXPECT_EQ(ConvertErrorMessage([](std::string_view t) { ParseFloatText(t); }, text), expected) << text;
  }
}

// If RaiseOutOfMemory returns without throwing, or throws past this catch, the FAIL below or the
// test framework reports it.
TEST(Failures, OutOfMemoryCarriesItsRuntimeText) {
  try {
    RaiseOutOfMemory();
  } catch (const EOutOfMemory& failure) {
    EXPECT_STREQ(failure.ClassName(), "EOutOfMemory");
    EXPECT_EQ(failure.Message(), RuntimeText(RuntimeTextId::OutOfMemory));
    return;
  }
  FAIL() << "no failure";
}

}  // namespace
}  // namespace lzsfx
