#include "archive/integrity_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive/archive_writer.h"
#include "common/byte_order.h"
#include "common/crc32.h"
#include "common/failure.h"

namespace lzsfx {
namespace {

constexpr std::int32_t ArchiveOffset = 64;

// A program file as the builder lays it out: image, catalog, streams (filler bytes of the
// stated sizes: the record does not look into them), record, and trailing bytes such as a
// certificate table.
struct Installer {
  ByteBuffer file;
  CatalogLayout layout;
  std::size_t recordStart = 0;
};

Installer MakeInstaller(std::size_t trailingBytes = 0) {
  const ArchiveMember files[] = {{"SETUP.EXE", 1000, 300, 0x20, 36201.514537037L, 0x11111111, {}},
                                 {"DATA\\A.BIN", 0, 0, 0x20, 36201.514537037L, 0, {}},
                                 {"DATA\\B.BIN", 70000, 20000, 0x21, 36201.514537037L, 0x33333333, {}}};
  const ArchiveMember configuration{"SETUP.INI", 100, 93, 0x20, 36201.514537037L, 0x44444444, {}};
  Installer installer;
  installer.layout = LayOutCatalog(files, configuration, ArchiveOffset);
  ByteBuffer& file = installer.file;
  file.assign(ArchiveOffset, 'M');
  file.insert(file.end(), installer.layout.Catalog.begin(), installer.layout.Catalog.end());
  file.resize(file.size() + 300 + 20000 + 93, 0xA5);
  installer.recordStart = file.size();
  file.insert(file.end(), installer.layout.IntegrityRecord.begin(), installer.layout.IntegrityRecord.end());
  file.resize(file.size() + trailingBytes, 0x30);
  EXPECT_EQ(static_cast<std::int64_t>(installer.recordStart + installer.layout.IntegrityRecord.size()),
            installer.layout.FileSize);
  return installer;
}

// What a reader finds in file: it reads the catalog, places the record from it, checks.
IntegrityRecord Check(const ByteBuffer& file, std::vector<CatalogEntry>* entries = nullptr,
                      RecordAnnouncement announcement = RecordAnnouncement::None) {
  std::vector<CatalogEntry> read;
  const CatalogResult catalog = ReadCatalogEntries(file, ArchiveOffset, [&](const CatalogEntry& e) { read.push_back(e); });
  if (!catalog.valid) Raise<Exception>(InvalidCatalogMessage);  // refused, as the callers expect
  MemoryCatalogSource source(file);
  if (entries) *entries = read;
  return FindIntegrityRecord(
      source, ArchiveOffset, catalog.dataStart, static_cast<std::int32_t>(read.size()),
      [&](std::int32_t index) {
        const CatalogEntry& entry = read[static_cast<std::size_t>(index)];
        return CatalogStream{entry.Offset, entry.CompressedSize};
      },
      announcement);
}

TEST(IntegrityRecordTest, LayoutOfTheWrittenRecord) {
  const std::uint32_t crcs[] = {0xCBF43926, 0};
  ByteBuffer record(IntegrityRecordSize(2));
  EncodeIntegrityRecord(0x01020304, crcs, record);
  const ByteBuffer expectedStart = {'L', 'Z', 'S', 'F', 'X', 'C', 'R', 'C', 1, 0, 0, 0, 2, 0, 0, 0,
                                    4, 3, 2, 1, 0x26, 0x39, 0xF4, 0xCB, 0, 0, 0, 0};
  ASSERT_EQ(record.size(), 32u);
  EXPECT_EQ(ByteBuffer(record.begin(), record.begin() + 28), expectedStart);
  const std::uint32_t selfCrc = Crc32(std::span(record).first(28));
  EXPECT_EQ(ByteBuffer(record.begin() + 28, record.end()),
            (ByteBuffer{static_cast<std::uint8_t>(selfCrc), static_cast<std::uint8_t>(selfCrc >> 8),
                        static_cast<std::uint8_t>(selfCrc >> 16), static_cast<std::uint8_t>(selfCrc >> 24)}));
}

TEST(IntegrityRecordTest, FoundFromTheCatalogWhateverFollowsIt) {
  for (std::size_t trailing : {0, 1, 5000}) {
    const Installer installer = MakeInstaller(trailing);
    const IntegrityRecord record = Check(installer.file);
    ASSERT_EQ(record.Status, IntegrityStatus::Valid) << trailing;
    EXPECT_EQ(record.Position, static_cast<std::int64_t>(installer.recordStart));
    MemoryCatalogSource source(installer.file);
    const std::uint32_t expected[] = {0x11111111, 0, 0x33333333, 0x44444444};
    for (std::int32_t index = 0; index < 4; ++index) {
      std::uint32_t crc = 0;
      ASSERT_TRUE(ReadEntryCrc(source, record, index, crc));
      EXPECT_EQ(crc, expected[index]);
    }
    std::uint32_t crc = 0;
    EXPECT_FALSE(ReadEntryCrc(source, record, 4, crc));
    EXPECT_FALSE(ReadEntryCrc(source, record, -1, crc));
  }
}

// Without a record an installer reads as one of an older builder, unless it announces a
// record: then a tail cut before the record, or zeroed as a download that never received
// its last part leaves it, is damage.
TEST(IntegrityRecordTest, AnInstallerWithoutARecordHasNone) {
  const std::size_t recordSize = MakeInstaller().layout.IntegrityRecord.size();
  const struct {
    const char* name;
    std::size_t keep;   // bytes of the record that stay
    std::size_t zeros;  // then this many zero bytes
  } tails[] = {
      {"cut before the record", 0, 0},
      {"record zeroed", 0, recordSize},
      {"record zeroed after its first bytes", 4, recordSize - 4},
      // Something else after the last stream (a certificate table) is no record either.
      {"zeros after the streams", 0, 600},
  };
  for (const auto& tail : tails) {
    SCOPED_TRACE(tail.name);
    Installer installer = MakeInstaller();
    installer.file.resize(installer.recordStart + tail.keep);
    installer.file.resize(installer.file.size() + tail.zeros, 0);
    EXPECT_EQ(Check(installer.file).Status, IntegrityStatus::Absent);
    EXPECT_EQ(Check(installer.file, nullptr, RecordAnnouncement::Announced).Status, IntegrityStatus::Missing);
  }
  const Installer whole = MakeInstaller();
  EXPECT_EQ(Check(whole.file, nullptr, RecordAnnouncement::Announced).Status, IntegrityStatus::Valid);
}

// Every single bit flip in the record or in the catalog is reported, or the catalog is no
// longer readable at all; a flip never makes the record look absent.
TEST(IntegrityRecordTest, EveryBitFlipInTheRecordOrTheCatalogIsCaught) {
  const Installer pristine = MakeInstaller(40);
  const std::size_t recordEnd = pristine.recordStart + pristine.layout.IntegrityRecord.size();
  std::vector<std::size_t> positions;
  for (std::size_t at = ArchiveOffset; at < ArchiveOffset + pristine.layout.Catalog.size(); ++at) positions.push_back(at);
  for (std::size_t at = pristine.recordStart; at < recordEnd; ++at) positions.push_back(at);
  for (std::size_t position : positions) {
    for (int bit = 0; bit < 8; ++bit) {
      ByteBuffer file = pristine.file;
      file[position] ^= static_cast<std::uint8_t>(1 << bit);
      IntegrityRecord record;
      try {
        record = Check(file);
      } catch (const Exception&) {
        continue;  // the catalog reader refused it
      }
      const IntegrityStatus expected =
          position >= pristine.recordStart ? IntegrityStatus::DamagedRecord : IntegrityStatus::DamagedCatalog;
      EXPECT_EQ(record.Status, expected) << "byte " << position << " bit " << bit;
    }
  }
}

// A record sound in itself (its own CRC right) that states another count than the
// catalog's is not trusted for a single entry.
TEST(IntegrityRecordTest, ACountOtherThanTheCatalogsIsADamagedRecord) {
  const Installer pristine = MakeInstaller();
  const std::uint8_t* catalogCrc = &pristine.file[pristine.recordStart + 16];
  for (std::size_t count : {0, 3, 5}) {
    ByteBuffer file(pristine.file.begin(), pristine.file.begin() + static_cast<std::ptrdiff_t>(pristine.recordStart));
    ByteBuffer record(IntegrityRecordSize(count));
    const std::vector<std::uint32_t> crcs(count);
    EncodeIntegrityRecord(LoadLittleEndian(catalogCrc), crcs, record);
    file.insert(file.end(), record.begin(), record.end());
    EXPECT_EQ(Check(file).Status, IntegrityStatus::DamagedRecord) << count;
  }
}

TEST(IntegrityRecordTest, AMagicWithThreeDifferentBytesIsNoRecord) {
  Installer installer = MakeInstaller();
  for (std::size_t i = 0; i < 3; ++i) installer.file[installer.recordStart + i] ^= 0x40;
  EXPECT_EQ(Check(installer.file).Status, IntegrityStatus::Absent);
}

}  // namespace
}  // namespace lzsfx
