// The entry table: one text line per catalog entry, filled by ReadCatalog and read by the
// extraction with EntryTable::Line and ExtractField. One table per run; one thread.
//
// An entry line holds six tab-separated fields, no tab at the end:
//   1 Name (stored bytes)  2 OriginalSize  3 CompressedSize  4 Attributes  5 Date  6 Offset
// Integers are FormatDecimal texts; the Date is rounded to a double and written with
// FormatGeneral, so it carries the system's decimal separator. FormatEntryLine writes a
// line and ParseEntryLine reads it back.
#pragma once

#include <cstdint>
#include "common/text.h"
#include <string_view>

#include "archive/catalog_format.h"

namespace lzsfx {

inline constexpr std::int32_t EntryTableFirstCapacity = 8;  // slots of the first storage
inline constexpr std::string_view EntryFieldDelimiter = "\t";

// Field numbers of the entry line, counted from 1.
enum EntryField : int {
  FieldName = 1,
  FieldOriginalSize = 2,
  FieldCompressedSize = 3,
  FieldAttributes = 4,
  FieldDate = 5,
  FieldOffset = 6,
};

struct TStringItem {
  lzsfx::Text Text;
};

// The entry lines of one run, in catalog order; the run owns one (extract/extraction_run.h).
class EntryTable {
 public:
  EntryTable() = default;
  EntryTable(const EntryTable&) = delete;
  EntryTable& operator=(const EntryTable&) = delete;
  ~EntryTable() { Clear(); }

  // Appends a copy of line; when the table is full it first grows to twice its slots (to
  // EntryTableFirstCapacity at first), so that filling it takes time in proportion to the
  // count. False, with the table as it was, when no memory can be had for the slots or the line.
  [[nodiscard]] bool Add(std::string_view line);

  std::int32_t Count() const { return count_; }

  // Slots allocated; observable so that the growth rule can be checked.
  std::int32_t Capacity() const { return capacity_; }

  // The line at the 0-based index, until the table changes; the caller keeps 0 <= index < count.
  const Text& Line(std::int32_t index) const;

  // Puts name in place of field 1 (the Name) of the line at the 0-based index.
  void SetName(std::int32_t index, std::string_view name);

  // Releases every line and the storage; count and capacity become 0.
  void Clear();

 private:
  bool Grow();

  TStringItem* items_ = nullptr;  // capacity_ slots; those at and beyond count_ hold no text
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
};

// The n-th field (from 1) of line, fields being separated by delimiter. Field n exists when
// the line holds at least n - 1 delimiters; otherwise, and for n < 1, the result is empty.
// With an empty delimiter the whole line is field 1.
Text ExtractField(std::string_view line, std::string_view delimiter, int n);

// The entry line of one catalog entry (fields as above).
Text FormatEntryLine(const CatalogEntry& entry);

// The catalog entry of an entry line, the reverse of FormatEntryLine. The fields are
// converted in the order 2, 3, 4, 5, 6; the first that does not convert raises
// EConvertError.
// Kept out of line: inlined into the stub's extraction it costs some 300 bytes of code.
[[gnu::noinline]] CatalogEntry ParseEntryLine(std::string_view line);

}  // namespace lzsfx
