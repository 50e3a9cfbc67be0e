// The integrity record: our extension of the archive layout that lets a reader check every
// byte before it trusts it. It lies directly after the last byte that the catalog addresses
// (the end of the last stream), outside everything a reader of the plain layout looks at,
// so installers with a record extract as before with readers that know nothing of it, and
// installers without one extract as before with readers that do. Authenticode signing
// appends its certificate table after it and changes nothing the record covers.
//
//   offset      size  contents (integers little-endian)
//   0           8     magic "LZSFXCRC"
//   8           4     version, 1
//   12          4     entry count n, the catalog's (configuration entry included)
//   16          4     CRC-32 of the catalog's bytes, ArchiveOffset up to DataStart
//   20          4n    CRC-32 of each entry's original bytes, in catalog order
//   20 + 4n     4     CRC-32 of bytes 0 .. 19 + 4n of the record
//
// CRC-32 is the one of zip and gzip (common/crc32.h). docs/integrity-record.md says more.
//
// Contract for hostile input: the reader reads through a CatalogSource with fixed buffers,
// never allocates, and takes nothing from the record before its own CRC and its entry count
// have been checked. A record that is there but damaged is never mistaken for no record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/catalog_reader.h"  // CatalogSource
#include "common/function_ref.h"

namespace lzsfx {

inline constexpr std::array<std::uint8_t, 8> IntegrityRecordMagic = {'L', 'Z', 'S', 'F', 'X', 'C', 'R', 'C'};
inline constexpr std::uint32_t IntegrityRecordVersion = 1;
inline constexpr std::size_t IntegrityRecordHeaderSize = 20;  // bytes: magic, version, count, catalog CRC
inline constexpr std::size_t IntegrityRecordCrcSize = 4;      // bytes per stored CRC

// Bytes of a record for entryCount entries.
constexpr std::size_t IntegrityRecordSize(std::size_t entryCount) {
  return IntegrityRecordHeaderSize + IntegrityRecordCrcSize * entryCount + IntegrityRecordCrcSize;
}

// Writes the record of a catalog whose bytes have catalogCrc and whose entries' original
// bytes have entryCrcs (catalog order) to out, which holds IntegrityRecordSize(entries).
void EncodeIntegrityRecord(std::uint32_t catalogCrc, std::span<const std::uint32_t> entryCrcs,
                           std::span<std::uint8_t> out);

enum class IntegrityStatus {
  Absent,          // no record: the installer is read as one without
  Valid,           // the record is sound and the catalog matches its CRC
  DamagedRecord,   // a record is there but its magic, version, count or own CRC is wrong
  DamagedCatalog,  // the record is sound, the catalog's bytes do not match their CRC
  Missing,         // no record, but the installer announces one: its tail is cut or zeroed
};

// Whether the installer announces a record before its archive (FeatureIntegrityRecord of
// common/stub_layout.h): then a record that cannot be found is damage, not an older installer.
enum class RecordAnnouncement { None, Announced };

struct IntegrityRecord {
  IntegrityStatus Status = IntegrityStatus::Absent;
  std::int64_t Position = 0;  // file position of the record, when one was found
  std::int32_t EntryCount = 0;
};

// One entry's stream as the catalog states it.
struct CatalogStream {
  std::int32_t Offset = 0;  // from DataStart
  std::int32_t CompressedSize = 0;
};

// Finds the record of the catalog at archiveOffset .. dataStart - 1, which holds entryCount
// entries whose streams streamOf gives by index, and checks it against the catalog.
//
// The record follows the last stream; a builder writes the streams back to back, so that is
// both the end of the last entry's stream and DataStart plus the sum of the compressed sizes.
// Both places are looked at, so that one damaged Offset or size in the catalog cannot hide
// the record (the catalog's CRC then reports the damage), and, for the last entry's own size,
// the places that one flipped bit of it would give. At the two main places a magic that
// differs in no more than two bytes is a damaged record, not a missing one: a bit flip in
// the magic must not turn checking off. No record at all is Absent, or Missing when the
// installer announces one.
IntegrityRecord FindIntegrityRecord(CatalogSource& source, std::int32_t archiveOffset, std::int32_t dataStart,
                                    std::int32_t entryCount, FunctionRef<CatalogStream(std::int32_t index)> streamOf,
                                    RecordAnnouncement announcement);

// The stored CRC of entry index of a Valid record; false when it cannot be read (index
// outside the record, or the file changed since it was checked).
bool ReadEntryCrc(CatalogSource& source, const IntegrityRecord& record, std::int32_t index, std::uint32_t& crc);

// A line for people: what status means, e.g. for `lzsfx list` and for failure messages.
const char* DescribeIntegrityStatus(IntegrityStatus status);

// The same for the statuses of a damaged installer (DamagedRecord, DamagedCatalog,
// Missing), all that a stub ever shows.
const char* DescribeIntegrityDamage(IntegrityStatus status);

}  // namespace lzsfx
