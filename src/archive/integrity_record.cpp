/*
 * Finds, checks, encodes and reads the integrity record that follows the archive's last stream.
 * FindIntegrityRecord passes every catalog stream to IntegrityRecordPlace to get two candidate
 * positions and probes them with MatchMagic. If neither holds a magic, it tries the positions that
 * one flipped bit in the last stream's size would give. A record it finds must pass IsSoundRecord
 * before the catalog's CRC is compared. ReadEntryCrc reads entry CRCs only from a record that
 * reached Valid.
 */
#include "archive/integrity_record.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>

#include "archive/archive_bytes.h"
#include "common/crc32.h"

namespace lzsfx {
namespace {

// Offsets of the header fields, as in the layout of integrity_record.h. The magic fills bytes 0 to
// 7.
constexpr std::size_t VersionOffset = 8;
constexpr std::size_t CountOffset = 12;
constexpr std::size_t CatalogCrcOffset = 16;
constexpr std::size_t TolerableMagicDamage = 2;  // bytes of the magic that may differ in a damaged record
// A stored int32 size has 31 bits below its sign bit, and each of them is tried as the flipped
// one.
constexpr int SizeBits = 31;                     // value bits of a stored size

enum class MagicMatch { None, Exact, Damaged };

// Counts the bytes that differ from the magic: 0 is Exact, 1 or 2 is Damaged, and 3 or more is
// None. A failed read is also None.
MagicMatch MatchMagic(CatalogSource& source, std::int64_t position) {
  std::uint8_t bytes[IntegrityRecordMagic.size()];
  if (!ReadAt(source, position, bytes, sizeof bytes)) return MagicMatch::None;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < sizeof bytes; ++i) differing += bytes[i] != IntegrityRecordMagic[i];
  if (differing == 0) return MagicMatch::Exact;
  return differing <= TolerableMagicDamage ? MagicMatch::Damaged : MagicMatch::None;
}

// Checks the record at position, whose magic is exact: version, count and its own CRC.
bool IsSoundRecord(CatalogSource& source, std::int64_t position, std::int32_t entryCount, std::uint32_t& catalogCrc) {
  std::uint8_t header[IntegrityRecordHeaderSize];
  if (!ReadAt(source, position, header, sizeof header)) return false;
  // Hostile input: the count must be the catalog's before it says how far the record goes.
  if (LoadLittleEndian(header + VersionOffset) != IntegrityRecordVersion ||
      LoadLittleEndian(header + CountOffset) != static_cast<std::uint32_t>(entryCount)) {
    return false;
  }
  // For 3 entries the record has 20 + 12 + 4 = 36 bytes, so its own CRC lies at position + 32. The
  // length comes from the catalog's count, which was compared above.
  const std::int64_t crcPosition =
      position + static_cast<std::int64_t>(IntegrityRecordSize(static_cast<std::size_t>(entryCount)) - IntegrityRecordCrcSize);
  // Written before the CRC check, but the caller uses it only when this returns true.
  catalogCrc = LoadLittleEndian(header + CatalogCrcOffset);
  return RecordCrcMatches(source, position, crcPosition);
}

// Where a record would begin, worked out from the catalog's streams (FindIntegrityRecord).
class IntegrityRecordPlace {
 public:
  // With no streams added, both places stay at dataStart, so an empty catalog looks for its record
  // right at DataStart.
  explicit IntegrityRecordPlace(std::int32_t dataStart)
      : dataStart_(dataStart), lastStreamEnd_(dataStart), backToBackEnd_(dataStart) {}
  // One entry's stream, in catalog order. Negative values (a damaged catalog) count as 0.
  void AddStream(CatalogStream stream) {
    lastStreamSize_ = stream.CompressedSize;
    // Example: dataStart 1000 and a last stream at Offset 100 of size 50 give 1150. Back to back
    // after a first stream of 100 also gives 1150, while a damaged Offset moves only this place.
    lastStreamEnd_ = dataStart_ + std::max(stream.Offset, 0) + std::max(stream.CompressedSize, 0);
    backToBackEnd_ += std::max(stream.CompressedSize, 0);
  }
  // The last entry's stream ends at LastStreamEnd; LastStreamSize is its size as stored.
  std::int64_t LastStreamEnd() const { return lastStreamEnd_; }
  std::int64_t BackToBackEnd() const { return backToBackEnd_; }
  std::int32_t LastStreamSize() const { return lastStreamSize_; }

 private:
  std::int64_t dataStart_;
  std::int64_t lastStreamEnd_;
  std::int64_t backToBackEnd_;
  std::int32_t lastStreamSize_ = 0;
};

}  // namespace

void EncodeIntegrityRecord(std::uint32_t catalogCrc, std::span<const std::uint32_t> entryCrcs,
                           std::span<std::uint8_t> out) {
  assert(out.size() == IntegrityRecordSize(entryCrcs.size()));
  std::copy(IntegrityRecordMagic.begin(), IntegrityRecordMagic.end(), out.begin());
  StoreLittleEndian(IntegrityRecordVersion, &out[VersionOffset]);
  StoreLittleEndian(static_cast<std::uint32_t>(entryCrcs.size()), &out[CountOffset]);
  StoreLittleEndian(catalogCrc, &out[CatalogCrcOffset]);
  std::size_t at = IntegrityRecordHeaderSize;
  for (std::uint32_t crc : entryCrcs) {
    StoreLittleEndian(crc, &out[at]);
    at += IntegrityRecordCrcSize;
  }
  StoreLittleEndian(Crc32(out.first(at)), &out[at]);
}

IntegrityRecord FindIntegrityRecord(CatalogSource& source, std::int32_t archiveOffset, std::int32_t dataStart,
                                    std::int32_t entryCount, FunctionRef<CatalogStream(std::int32_t index)> streamOf,
                                    RecordAnnouncement announcement) {
  IntegrityRecordPlace place(dataStart);
  for (std::int32_t index = 0; index < entryCount; ++index) place.AddStream(streamOf(index));
  IntegrityRecord record;
  record.EntryCount = entryCount;
  MagicMatch match = MagicMatch::None;
  // LastStreamEnd is probed first, and an Exact magic there ends the loop.
  for (std::int64_t candidate : {place.LastStreamEnd(), place.BackToBackEnd()}) {
    const MagicMatch here = MatchMagic(source, candidate);
    if (here == MagicMatch::None || match == MagicMatch::Damaged) continue;
    match = here;
    record.Position = candidate;
    if (here == MagicMatch::Exact) break;
  }
  // One flipped bit in the last entry's size moves both places alike. A flipped sign bit of
  // a narrow integer tag gives a negative size, which the flip back of that bit restores.
  const std::int32_t size = place.LastStreamSize();
  std::int64_t sizes[SizeBits + 3] = {};
  std::size_t count = 0;
  // Example: a true size of 1000 with bit 3 cleared is stored as 992. Flipping bit 3 gives the
  // candidate 1000, which is probed at streamStart + 1000.
  for (int bit = 0; bit < SizeBits; ++bit) sizes[count++] = size ^ (std::int32_t{1} << bit);
  if (size < 0) {
    // An 8-bit 100 with its sign bit set sign-extends to -28, and -28 & 127 gives 100 back.
    if (size >= INT8_MIN) sizes[count++] = size & INT8_MAX;
    if (size >= INT16_MIN) sizes[count++] = size & INT16_MAX;
    sizes[count++] = size & INT32_MAX;
  }
  // A negative stored size subtracts nothing, since AddStream counted it as 0.
  const std::int64_t streamStart = place.LastStreamEnd() - std::max(size, 0);
  for (std::size_t i = 0; i < count && match == MagicMatch::None; ++i) {
    // Every XOR of a negative size stays negative, because bit 31 is never flipped, so it is
    // skipped. Only an exact magic is accepted here.
    if (sizes[i] < 0 || MatchMagic(source, streamStart + sizes[i]) != MagicMatch::Exact) continue;
    match = MagicMatch::Exact;
    record.Position = streamStart + sizes[i];
  }
  if (match == MagicMatch::None) {
    if (announcement == RecordAnnouncement::Announced) record.Status = IntegrityStatus::Missing;
    return record;
  }

  std::uint32_t storedCatalogCrc = 0, catalogCrc = 0;
  // The count is tested for a negative value before IsSoundRecord converts it to size_t.
  if (match == MagicMatch::Damaged || entryCount < 0 || !IsSoundRecord(source, record.Position, entryCount, storedCatalogCrc)) {
    record.Status = IntegrityStatus::DamagedRecord;
  } else if (!CrcOfFileBytes(source, archiveOffset, dataStart, catalogCrc) || catalogCrc != storedCatalogCrc) {
    record.Status = IntegrityStatus::DamagedCatalog;
  } else {
    record.Status = IntegrityStatus::Valid;
  }
  return record;
}

bool ReadEntryCrc(CatalogSource& source, const IntegrityRecord& record, std::int32_t index, std::uint32_t& crc) {
  if (record.Status != IntegrityStatus::Valid || index < 0 || index >= record.EntryCount) return false;
  std::uint8_t bytes[IntegrityRecordCrcSize];
  // Entry CRCs follow the 20-byte header, 4 bytes each, so index 2 lies at Position + 28.
  const std::int64_t position = record.Position + static_cast<std::int64_t>(IntegrityRecordHeaderSize) +
                                static_cast<std::int64_t>(IntegrityRecordCrcSize) * index;
  if (!ReadAt(source, position, bytes, sizeof bytes)) return false;
  crc = LoadLittleEndian(bytes);
  return true;
}

const char* DescribeIntegrityStatus(IntegrityStatus status) {
  switch (status) {
    case IntegrityStatus::Absent:
      return "no integrity record";
    case IntegrityStatus::Valid:
      return "integrity record (CRC-32 of the catalog and of every entry)";
    default:
      return DescribeIntegrityDamage(status);
  }
}

const char* DescribeIntegrityDamage(IntegrityStatus status) {
  switch (status) {
    case IntegrityStatus::DamagedRecord:
      return "the integrity record is damaged";
    case IntegrityStatus::DamagedCatalog:
      return "the catalog does not match its CRC-32 in the integrity record";
    // Missing, and any status not named above, gets the missing-record text.
    default:
      return "the integrity record it announces is missing";
  }
}

}  // namespace lzsfx
