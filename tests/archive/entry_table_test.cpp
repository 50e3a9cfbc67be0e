/*
 * Tests EntryTable, a growable list of text lines, and the tab-separated entry line that
 * FormatEntryLine writes, ExtractField splits and ParseEntryLine reads back. The table tests check
 * that growth happens only when the table is full, that Clear returns capacity to zero, and that
 * lines are stored by value byte for byte. The field tests pin ExtractField's 1-based numbering
 * and its empty result for out-of-range numbers or empty fields. The line tests check date
 * rounding, the decimal separator, field order, round trips, and the conversion error that each
 * bad field raises.
 */
#include "archive/entry_table.h"

#include <gtest/gtest.h>

#include "archive/extended_float.h"
#include "archive/worked_example.h"
#include "common/failure.h"
#include "common/number_text.h"
#include "common/runtime_text.h"

namespace lzsfx {
namespace {

class EntryTableTest : public ::testing::Test {
 protected:
  EntryTable table_;
};

TEST_F(EntryTableTest, GrowsOnlyWhenFullAndGeometrically) {
  // Growing by a fixed step would move every line again and again: a catalog of 100,000
  // entries would take time in the square of its size.
  constexpr int Lines = 100000;
  int growths = 0;
  std::int32_t capacity = table_.Capacity();
  for (int added = 1; added <= Lines; ++added) {
    ASSERT_TRUE(table_.Add("line " + std::to_string(added)));
    if (table_.Capacity() != capacity) {
      // A change in capacity must come on the add just past full, when added - 1 equals the old
      // capacity.
      EXPECT_EQ(added - 1, capacity) << "grew before the table was full";
      EXPECT_GE(table_.Capacity(), 2 * capacity);
      capacity = table_.Capacity();
      ++growths;
    }
  }
  EXPECT_EQ(table_.Capacity(), capacity);
  EXPECT_LE(growths, 15);  // 8 slots at first, then at least doubling
  EXPECT_EQ(table_.Count(), Lines);
  // Index i holds "line i+1", including lines moved by every growth.
  for (int index : {0, 8, 16, 65535, Lines - 1}) {
    EXPECT_EQ(table_.Line(index), "line " + std::to_string(index + 1));
  }
}

// After nine adds the table has grown past 8, yet following Clear the next Add starts again at 8
// slots rather than keeping the larger capacity.
TEST_F(EntryTableTest, ClearLeavesAnEmptyTableThatFillsAgain) {
  table_.Clear();
  EXPECT_EQ(table_.Count(), 0);
  EXPECT_EQ(table_.Capacity(), 0);

  for (int i = 0; i < 9; ++i) ASSERT_TRUE(table_.Add("x"));
  table_.Clear();
  EXPECT_EQ(table_.Count(), 0);
  EXPECT_EQ(table_.Capacity(), 0);

  ASSERT_TRUE(table_.Add("first"));
  EXPECT_EQ(table_.Count(), 1);
  EXPECT_EQ(table_.Capacity(), 8);
  EXPECT_EQ(table_.Line(0), "first");
}

// Editing the caller's string after Add leaves the stored line unchanged, and the embedded NUL and
// the non-ASCII byte survive, so the length is kept rather than read up to a NUL.
TEST_F(EntryTableTest, StoresACopyOfTheLineWithItsBytesUnchanged) {
  std::string line("a\xE9\0b", 4);
  ASSERT_TRUE(table_.Add(line));
  line[0] = 'z';
  EXPECT_EQ(table_.Line(0), std::string("a\xE9\0b", 4));
}

// n is the 1-based field number and expected is what ExtractField returns.
struct FieldRow {
  const char* line;
  const char* delimiter;
  int n;
  const char* expected;
};

class ExtractFieldTest : public ::testing::TestWithParam<FieldRow> {};

TEST_P(ExtractFieldTest, PicksTheNthField) {
  const FieldRow& row = GetParam();
  EXPECT_EQ(ExtractField(row.line, row.delimiter, row.n), row.expected);
}

// Fields count from 1; n of 0, a negative n or one past the last field gives empty text, adjacent
// delimiters make an empty field, an empty delimiter returns the whole line as field 1, and a
// delimiter may be several characters.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractFieldTest,
    ::testing::Values(FieldRow{"a\tb\tc", "\t", 1, "a"}, FieldRow{"a\tb\tc", "\t", 2, "b"},
                      FieldRow{"a\tb\tc", "\t", 3, "c"}, FieldRow{"a\tb\tc", "\t", 4, ""},
                      FieldRow{"a\tb\tc", "\t", 0, ""}, FieldRow{"a\tb\tc", "\t", -1, ""},
                      FieldRow{"a\t\tc", "\t", 2, ""}, FieldRow{"a\t\tc", "\t", 3, "c"},
                      FieldRow{"a\tb\t", "\t", 3, ""}, FieldRow{"a\tb\t", "\t", 4, ""},
                      FieldRow{"whole line", "\t", 1, "whole line"}, FieldRow{"whole line", "\t", 2, ""},
                      FieldRow{"", "\t", 1, ""}, FieldRow{"a\tb", "", 1, "a\tb"}, FieldRow{"a\tb", "", 2, ""},
                      FieldRow{"a<>b<>c", "<>", 3, "c"}));

// The date is formatted and parsed under the global separator: with ',' the field reads
// 36201,514537037 and parses to the same value as the '.' text, and the separator is set back to
// '.' right after the comma parse for later tests.
TEST(EntryLineTest, WorkedExampleWithEitherDecimalSeparator) {
  ExtendedBytes dateBytes;
  std::copy(test::ExampleDateBytes.begin(), test::ExampleDateBytes.end(), dateBytes.begin());
  const CatalogEntry entry{test::ExampleName, 12342, 620, 0, 32, DecodeExtended(dateBytes)};

  EXPECT_EQ(FormatEntryLine(entry), test::ExampleLine);

  SetDecimalSeparator(',');
  const Text commaLine = FormatEntryLine(entry);
  const Text commaDate = ExtractField(commaLine, "\t", FieldDate);
  const long double backWithComma = ParseFloatText(commaDate);
  SetDecimalSeparator('.');
  EXPECT_EQ(commaDate, "36201,514537037");
  EXPECT_EQ(backWithComma, ParseFloatText("36201.514537037"));
}

// Each date makes the catalog's ten-byte round trip and is then printed as a double with at most
// fifteen significant digits: 36201.51608796296 rounds to 36201.5160879630, and the trailing zero
// is dropped.
TEST(EntryLineTest, DateIsRoundedToFifteenDigitsAfterRoundingToDouble) {
  struct Row {
    long double date;
    const char* text;
  };
  const Row rows[] = {
      {36201.51608796296L, "36201.516087963"},
      {36201.0L, "36201"},
      {0.0L, "0"},
      {-1.5L, "-1.5"},
  };
  for (const Row& row : rows) {
    // As stored in the catalog: ten extended bytes.
    const CatalogEntry entry{"F", 1, 2, 3, 4, DecodeExtended(EncodeExtended(row.date))};
    EXPECT_EQ(ExtractField(FormatEntryLine(entry), "\t", FieldDate), row.text);
  }
}

// The catalog order is sizes, offset, attributes, date, but the line order is name, sizes,
// attributes, date, offset, so 538603 ends the line, attributes 0x21 prints as 33, and nothing
// follows FieldOffset.
TEST(EntryLineTest, FieldsFollowTheLineOrderNotTheCatalogOrder) {
  const CatalogEntry entry{"DIR\\F.TXT", -1, 2147483647, 538603, 0x21, 2.0L};
  const Text line = FormatEntryLine(entry);
  EXPECT_EQ(line, "DIR\\F.TXT\t-1\t2147483647\t33\t2\t538603");
  EXPECT_EQ(ExtractField(line, "\t", FieldOffset), "538603");
  EXPECT_EQ(ExtractField(line, "\t", FieldOffset + 1), "");
}

// Format then Parse must return an equal entry, including -1 and 2147483647 sizes, a name ending
// in a backslash, and a negative date.
TEST(EntryLineTest, ParseReadsBackWhatFormatWrites) {
  const CatalogEntry entries[] = {{"DIR\\F.TXT", -1, 2147483647, 538603, 0x21, 36201.5L},
                                  {"SETUP.INI", 0, 0, 0, 0x20, 0.0L},
                                  {"EMPTY\\", 0, 2, 17, 0x10, -1.5L}};
  for (const CatalogEntry& entry : entries) EXPECT_EQ(ParseEntryLine(FormatEntryLine(entry)), entry) << entry.Name;
}

// Fields are converted in line order and conversion stops at the first bad one, so each message
// quotes that field; a five-field line fails on an empty sixth, since a missing field reads as
// empty text.
TEST(EntryLineTest, ParseConvertsTheFieldsInLineOrder) {
  const struct {
    const char* line;
    Text message;
  } rows[] = {
      {"F\tx\ty\tz\tw\tv", FormatRuntimeText(RuntimeTextId::InvalidInteger, "x")},
      {"F\t1\ty\tz\tw\tv", FormatRuntimeText(RuntimeTextId::InvalidInteger, "y")},
      {"F\t1\t2\tz\tw\tv", FormatRuntimeText(RuntimeTextId::InvalidInteger, "z")},
      {"F\t1\t2\t3\tw\tv", FormatRuntimeText(RuntimeTextId::InvalidFloat, "w")},
      {"F\t1\t2\t3\t4\tv", FormatRuntimeText(RuntimeTextId::InvalidInteger, "v")},
      {"F\t1\t2\t3\t4", FormatRuntimeText(RuntimeTextId::InvalidInteger, "")},
  };
  for (const auto& row : rows) {
    try {
      ParseEntryLine(row.line);
      ADD_FAILURE() << row.line;
    } catch (const EConvertError& failure) {
      EXPECT_EQ(failure.Message(), row.message) << row.line;
    }
  }
}

}  // namespace
}  // namespace lzsfx
