/*
 * Exercises the catalog reader: ReadCatalogEntries walks a tagged list that starts at an archive
 * offset inside a byte buffer, hands each entry to a callback, and reports validity and where the
 * data begins. Read collects those callbacks into a vector beside the result, and Concat assembles
 * files from byte pieces, so most tests build a file from tag bytes and shared fragments such as
 * NameA and SizesAndDate. Other tests drive ReadIntegerValue, AtListEnd and ReadTag directly on a
 * MemoryCatalogSource and check its Position after each call. The rejection cases cover bad
 * offsets, wrong tags in each field, nested lists, oversized lengths, truncation and a refused
 * name.
 */
#include "archive/catalog_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "archive/archive_writer.h"
#include "archive/entry_table.h"
#include "archive/worked_example.h"
#include "common/failure.h"

namespace lzsfx {
namespace {

// dataStart is copied even when valid is false, so tests read it only after checking valid.
struct ReadResult {
  bool valid = false;
  std::int32_t dataStart = 0;
  std::vector<CatalogEntry> entries;
};

// Entries are pushed as the reader meets them, so a catalog refused midway still leaves the
// entries handed out before the failure in result.entries.
ReadResult Read(const ByteBuffer& file, std::int32_t archiveOffset) {
  ReadResult result;
  const CatalogResult catalog =
      ReadCatalogEntries(file, archiveOffset, [&](const CatalogEntry& e) { result.entries.push_back(e); });
  result.valid = catalog.valid;
  result.dataStart = catalog.dataStart;
  return result;
}

// Appends the pieces in argument order; an empty list gives an empty buffer.
ByteBuffer Concat(std::initializer_list<ByteBuffer> parts) {
  ByteBuffer out;
  for (const ByteBuffer& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// One well-formed entry after its Name: sizes 5 and 3, offset 0, attributes 32, Date 36201.
const ByteBuffer SizesAndDate = {0x02, 0x05, 0x02, 0x03, 0x02, 0x00, 0x02, 0x20, 0x04, 0x69, 0x8D, 0x00, 0x00};
// The one-character name "A", in the same form as the five-character name used in
// UnsafeNameRejectsTheWholeCatalog.
const ByteBuffer NameA = {0x06, 0x01, 'A'};

// The offset 4 skips 'M', 'Z' and two zeros, and the empty list takes bytes 4 and 5, so dataStart
// is 4 + 2 = 6 and the trailing 0xAA is never read as catalog.
TEST(CatalogReaderTest, EmptyCatalogEndsTwoBytesAfterTheOffset) {
  const ByteBuffer file = {'M', 'Z', 0, 0, 0x01, 0x00, 0xAA};
  const ReadResult result = Read(file, 4);
  EXPECT_TRUE(result.valid);
  EXPECT_TRUE(result.entries.empty());
  EXPECT_EQ(result.dataStart, 6);
}

// The catalog sits 46592 bytes in, far from zero, and the appended TagEnd closes the list;
// dataStart 46592 + 41 means the example start plus that TagEnd use 41 bytes.
TEST(CatalogReaderTest, WorkedExampleFirstEntry) {
  const ByteBuffer image(46592, 0);
  const ByteBuffer file = Concat({image, test::ExampleCatalogStart, {TagEnd}});
  const ReadResult result = Read(file, 46592);
  ASSERT_TRUE(result.valid);
  ASSERT_EQ(result.entries.size(), 1u);
  const CatalogEntry& entry = result.entries[0];
  EXPECT_EQ(entry.Name, test::ExampleName);
  EXPECT_EQ(entry.OriginalSize, 12342);
  EXPECT_EQ(entry.CompressedSize, 620);
  EXPECT_EQ(entry.Offset, 0);
  EXPECT_EQ(entry.Attributes, 32);
  // The formatted line must equal the worked example's text, tying the reader to FormatEntryLine.
  EXPECT_EQ(FormatEntryLine(entry), test::ExampleLine);
  EXPECT_EQ(result.dataStart, 46592 + 41);
}

TEST(CatalogReaderTest, IntegerWidthsAreInterchangeableAndSignExtended) {
  struct Row {
    ByteBuffer bytes;
    std::int32_t value;
  };
  // Each width's all-0xFF row gives -1, so narrow values are sign-extended; the last two rows set
  // only the top byte, giving each width's most negative value, and -2147483647 - 1 writes
  // INT32_MIN without a literal too large for int.
  const Row rows[] = {
      {{0x02, 0xFF}, -1},
      {{0x03, 0xFF, 0xFF}, -1},
      {{0x04, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0x02, 0x20}, 32},
      {{0x03, 0x20, 0x00}, 32},
      {{0x04, 0x20, 0x00, 0x00, 0x00}, 32},
      {{0x03, 0x00, 0x80}, -32768},
      {{0x04, 0x00, 0x00, 0x00, 0x80}, -2147483647 - 1},
  };
  for (const Row& row : rows) {
    MemoryCatalogSource source(row.bytes);
    EXPECT_EQ(ReadIntegerValue(source), row.value);
    // Position must equal the row length: the reader consumes the tag and its value bytes and
    // nothing more.
    EXPECT_EQ(source.Position(), static_cast<std::int64_t>(row.bytes.size()));
  }
}

// The Date in SizesAndDate is in integer form rather than the ten-byte form of the date used in
// MalformedCatalogsAreRejected; it reads as the whole day 36201.0 and prints with no fraction.
TEST(CatalogReaderTest, DateMayBeAnIntegerMeaningMidnight) {
  const ByteBuffer file = Concat({{TagList}, NameA, SizesAndDate, {TagEnd}});
  const ReadResult result = Read(file, 0);
  ASSERT_EQ(result.entries.size(), 1u);
  EXPECT_EQ(result.entries[0].Date, 36201.0L);
  EXPECT_EQ(ExtractField(FormatEntryLine(result.entries[0]), "\t", FieldDate), "36201");
}

// AtListEnd only peeks: it sees TagEnd at position 0 without consuming it, so ReadTag still reads
// it, and after that the next byte is not TagEnd and the position stays 1.
TEST(CatalogReaderTest, AtListEndLeavesThePositionUnchanged) {
  const ByteBuffer bytes = {0x00, 0x06};
  MemoryCatalogSource source(bytes);
  EXPECT_TRUE(AtListEnd(source));
  EXPECT_EQ(source.Position(), 0);
  EXPECT_EQ(ReadTag(source), TagEnd);
  EXPECT_FALSE(AtListEnd(source));
  EXPECT_EQ(source.Position(), 1);
}

TEST(CatalogReaderTest, MalformedCatalogsAreRejected) {
  struct Row {
    const char* what;
    ByteBuffer file;
    std::int32_t archiveOffset;
  };
  // A ten-byte extended value: in the OriginalSize slot its tag alone must cause rejection, while
  // in the Attributes row it fills the Date slot correctly, so that row fails only on the name
  // given as Attributes.
  const ByteBuffer date = {0x05, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  // With offset -3 the read starts at 'M', which is not TagList, so that row fails where the -7
  // case below succeeds; the long-length rows must fail both when the length passes the end and
  // when it has the top bit set.
  const Row rows[] = {
      {"offset into the image", Concat({{'M', 'Z', 0x90, 0x00}, {TagList, TagEnd}}), 1},
      {"offset beyond the end", {TagList, TagEnd}, 5},
      {"negative offset reads the first byte", {'M', 'Z', TagList, TagEnd}, -3},
      {"no TagEnd", {TagList}, 0},
      {"TagExtended as OriginalSize", Concat({{TagList}, NameA, date, SizesAndDate, {TagEnd}}), 0},
      {"integer tag as Name", Concat({{TagList, 0x02, 0x41}, SizesAndDate, {TagEnd}}), 0},
      {"TagEnd as CompressedSize", Concat({{TagList}, NameA, {0x02, 0x05, TagEnd}}), 0},
      {"TagEnd as Date", Concat({{TagList}, NameA, {0x02, 5, 0x02, 3, 0x02, 0, 0x02, 0x20, TagEnd}}), 0},
      {"TagString as Attributes", Concat({{TagList}, NameA, {0x02, 5, 0x02, 3, 0x02, 0}, NameA, date, {TagEnd}}), 0},
      {"tag outside the table", Concat({{TagList}, NameA, {0x07, 0x05}, SizesAndDate, {TagEnd}}), 0},
      {"nested list", Concat({{TagList, TagList}, {TagEnd, TagEnd}}), 0},
      {"string length past the end", {TagList, 0x06, 0x10, 'A', 'B', TagEnd}, 0},
      {"long length past the end", {TagList, 0x0C, 0xF0, 0xFF, 0xFF, 0x7F, 'A', TagEnd}, 0},
      {"long length of 2^31", {TagList, 0x0C, 0x00, 0x00, 0x00, 0x80, TagEnd}, 0},
      {"long length of 2^32 - 1", {TagList, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, TagEnd}, 0},
      // 2^1024: finite in the 80-bit format, infinite as the double of the entry line
      {"Date beyond a double", Concat({{TagList}, NameA, {0x02, 5, 0x02, 3, 0x02, 0, 0x02, 0x20},
                                       {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x43}, {TagEnd}}), 0},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(Read(row.file, row.archiveOffset).valid) << row.what;
  }
}

// With -7 the read begins at the first byte, where TagList stands, so dataStart is 2, the bytes
// used, not -7 + 2.
TEST(CatalogReaderTest, NegativeOffsetReadsFromTheFirstByte) {
  // A negative position cannot be set: the catalog is read from where the file stands.
  const ReadResult result = Read({TagList, TagEnd}, -7);
  EXPECT_TRUE(result.valid);
  EXPECT_EQ(result.dataStart, 2);
}

// The catalog holds two entries, the worked-example start and an entry named A, and is followed by
// 700 data bytes; every cut before the catalog's end must fail, while cuts at or past its end,
// data included, give both entries and the same dataStart.
TEST(CatalogReaderTest, FileCutInsideTheCatalogIsRejectedCutInsideTheDataIsNot) {
  const ByteBuffer catalog = Concat({test::ExampleCatalogStart, NameA, SizesAndDate, {TagEnd}});
  const ByteBuffer data(700, 0x5A);
  const ByteBuffer file = Concat({{'M', 'Z'}, catalog, data});

  // cut = 2 keeps only 'M' and 'Z', leaving offset 2 at the very end of the file.
  for (std::size_t cut = 2; cut < 2 + catalog.size(); ++cut) {
    const ByteBuffer shortFile(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(Read(shortFile, 2).valid) << "cut at " << cut;
  }
  for (std::size_t cut : {2 + catalog.size(), 2 + catalog.size() + 1, file.size() - 1, file.size()}) {
    const ByteBuffer shortFile(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    const ReadResult result = Read(shortFile, 2);
    EXPECT_TRUE(result.valid) << "cut at " << cut;
    EXPECT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.dataStart, static_cast<std::int32_t>(2 + catalog.size()));
  }
}

// The callback sees A before the reader meets the "..\" name, so collected entries count only once
// valid is known to be true.
TEST(CatalogReaderTest, UnsafeNameRejectsTheWholeCatalog) {
  // The safe first entry is handed out before the unsafe second one is met.
  const ByteBuffer file = Concat({{TagList}, NameA, SizesAndDate, {0x06, 0x05, '.', '.', '\\', 'A', 'B'}, SizesAndDate, {TagEnd}});
  std::vector<std::string> names;
  EXPECT_FALSE(ReadCatalogEntries(file, 0, [&](const CatalogEntry& e) { names.push_back(std::string(e.Name)); }).valid);
  EXPECT_EQ(names, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace lzsfx
