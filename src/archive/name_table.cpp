/*
 * Writes and reads the table of UTF-8 entry names that follows the integrity record.
 * EncodeNameTable lays out the header, the NUL-ended names and a closing CRC. ReadNameTable checks
 * the version, the count and the CRC before it walks the names and hands each to the sink.
 */
#include "archive/name_table.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "archive/archive_bytes.h"
#include "archive/entry_name.h"
#include "common/code_page.h"
#include "common/crc32.h"
#include "common/text.h"

namespace lzsfx {
namespace {

constexpr std::size_t VersionOffset = 8;
constexpr std::size_t CountOffset = 12;
constexpr std::size_t LengthOffset = 16;

}  // namespace

std::size_t NameTableSize(std::span<const std::string_view> names) {
  // Each name adds its bytes and one NUL. For example, the names "a" and "bc" give 20 + 4 + 2 + 3
  // = 29 bytes.
  std::size_t size = NameTableHeaderSize + NameTableCrcSize;
  for (std::string_view name : names) size += name.size() + 1;
  return size;
}

void EncodeNameTable(std::span<const std::string_view> names, std::span<std::uint8_t> out) {
  assert(out.size() == NameTableSize(names));
  std::copy(NameTableMagic.begin(), NameTableMagic.end(), out.begin());
  StoreLittleEndian(NameTableVersion, &out[VersionOffset]);
  StoreLittleEndian(static_cast<std::uint32_t>(names.size()), &out[CountOffset]);
  // L is what remains after the header and the CRC, 5 in the example above, which is exactly what
  // the loop below writes.
  const std::size_t length = out.size() - NameTableHeaderSize - NameTableCrcSize;
  StoreLittleEndian(static_cast<std::uint32_t>(length), &out[LengthOffset]);
  std::size_t at = NameTableHeaderSize;
  for (std::string_view name : names) {
    assert(name.find('\0') == std::string_view::npos);
    std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += name.size();
    out[at++] = 0;
  }
  StoreLittleEndian(Crc32(out.first(at)), &out[at]);
}

NameTableStatus ReadNameTable(CatalogSource& source, std::int64_t position, std::int32_t entryCount,
                              const NameSink& sink) {
  std::uint8_t header[NameTableHeaderSize];
  if (!ReadAt(source, position, header, sizeof header) ||
      !std::equal(NameTableMagic.begin(), NameTableMagic.end(), header)) {
    return NameTableStatus::Absent;
  }
  // Hostile input: the count must be the catalog's, and the names must lie in the file,
  // before anything is read or kept from them.
  const std::int64_t namesStart = position + static_cast<std::int64_t>(NameTableHeaderSize);
  // L is taken from the header but used only after the CRC found at namesStart + L has matched.
  const std::int64_t crcPosition = namesStart + LoadLittleEndian(header + LengthOffset);
  if (LoadLittleEndian(header + VersionOffset) != NameTableVersion ||
      LoadLittleEndian(header + CountOffset) != static_cast<std::uint32_t>(entryCount) || entryCount < 0 ||
      !RecordCrcMatches(source, position, crcPosition)) {
    return NameTableStatus::Damaged;
  }
  // Sound: each name up to its NUL, exactly entryCount of them filling the length.
  std::int32_t index = 0;
  Text name;
  const bool read = ForEachFileChunk(source, namesStart, crcPosition, [&](std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      if (byte != 0) {
        name += static_cast<char>(byte);
        continue;
      }
      // A NUL after the last expected name, or a name that IsSafeUnicodeEntryName refuses, stops
      // the walk and makes the table Damaged. Names already given to sink stay given.
      if (index == entryCount || !IsSafeUnicodeEntryName(name)) return false;
      sink(index++, name);
      name.clear();
    }
    return true;
  });
  // Valid needs every chunk read, exactly entryCount NULs and no bytes after the last NUL. For
  // example, "a\0b" with a count of 2 leaves "b" unended and is Damaged.
  return read && index == entryCount && name.empty() ? NameTableStatus::Valid : NameTableStatus::Damaged;
}

const char* DescribeNameTableStatus(NameTableStatus status) {
  switch (status) {
    case NameTableStatus::Absent:
      return "no name table";
    case NameTableStatus::Valid:
      return "name table (the UTF-8 name of every entry)";
    case NameTableStatus::Damaged:
      return "the name table is damaged";
  }
  // Reached only for a value outside the enum.
  return "";
}

}  // namespace lzsfx
