// The name table: our extension of the archive layout that gives every entry its name in
// UTF-8, so that names in any script reach the disk unchanged. The catalog keeps a classic
// name for each entry (in the builder's code page, or an ASCII stand-in), which a reader
// that knows nothing of the table writes as before. The table lies directly after the
// integrity record, outside everything a reader of the plain layout looks at; a stub
// expects it only when its resources announce it (stub_layout.h, FeatureUnicodeNames),
// and then an installer without a sound table is damaged.
//
//   offset      size  contents (integers little-endian)
//   0           8     magic "LZSFXUTF"
//   8           4     version, 1
//   12          4     entry count n, the catalog's (configuration entry included)
//   16          4     L, the bytes of the names
//   20          L     each entry's name in UTF-8 ('\' between folders), each ended by a
//                     NUL, in catalog order
//   20 + L      4     CRC-32 of bytes 0 .. 19 + L of the table
//
// docs/name-table.md says more.
//
// Contract for hostile input: the reader reads through a CatalogSource in fixed chunks,
// takes no name before the table's CRC and its count have been checked, allocates no more
// than one name at a time (never beyond the file's size), and hands out only names that
// IsSafeUnicodeEntryName accepts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "archive/catalog_reader.h"  // CatalogSource
#include "archive/integrity_record.h"
#include "common/function_ref.h"

namespace lzsfx {

inline constexpr std::array<std::uint8_t, 8> NameTableMagic = {'L', 'Z', 'S', 'F', 'X', 'U', 'T', 'F'};
inline constexpr std::uint32_t NameTableVersion = 1;
inline constexpr std::size_t NameTableHeaderSize = 20;  // bytes: magic, version, count, L
inline constexpr std::size_t NameTableCrcSize = 4;      // bytes

// Bytes of the table of names.
std::size_t NameTableSize(std::span<const std::string_view> names);

// Writes the table of names (catalog order, UTF-8, no NUL inside) to out, which holds
// NameTableSize(names) bytes.
void EncodeNameTable(std::span<const std::string_view> names, std::span<std::uint8_t> out);

enum class NameTableStatus {
  Absent,   // no table where it would lie
  Valid,    // the names were handed out
  Damaged,  // a table is there but its version, count, length or CRC is wrong, or a name is unsafe
};

// Where the table lies: directly after a Valid integrity record.
constexpr std::int64_t NameTablePosition(const IntegrityRecord& record) {
  return record.Position + static_cast<std::int64_t>(IntegrityRecordSize(static_cast<std::size_t>(record.EntryCount)));
}

using NameSink = FunctionRef<void(std::int32_t index, std::string_view name)>;

// Reads the table at position (the end of a Valid integrity record) of a catalog with
// entryCount entries and hands each name to sink, in catalog order, once the whole table
// has been checked; a name that IsSafeUnicodeEntryName refuses makes the table damaged
// (names before it have been handed out).
NameTableStatus ReadNameTable(CatalogSource& source, std::int64_t position, std::int32_t entryCount,
                              const NameSink& sink);

// A line for people: what status means, e.g. for `lzsfx list` and for failure messages.
const char* DescribeNameTableStatus(NameTableStatus status);

}  // namespace lzsfx
