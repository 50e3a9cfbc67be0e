// Decoding one entry under the catalog's sizes: what is read, what is kept, and how a
// short, damaged, unreadable or unwritable entry is told apart from a complete one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "common/crc32.h"
#include "lzhuf/entry_decoder.h"
#include "lzhuf/lzhuf_encoder.h"

namespace lzsfx {
namespace {

struct Archive {
  std::vector<std::uint8_t> bytes;  // the entry's stream, then whatever follows it
  std::size_t position = 0;
  std::size_t readable = SIZE_MAX;  // a read that reaches past this fails
  std::size_t writable = SIZE_MAX;  // a write that reaches past this fails
  std::uint32_t largest_read = 0;
  std::vector<std::uint8_t> written;
  std::size_t write_calls = 0;
};

bool Read(void* user, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& transferred) {
  auto& a = *static_cast<Archive*>(user);
  a.largest_read = std::max(a.largest_read, count);
  if (a.position + count > a.readable) return false;
  transferred = static_cast<std::uint32_t>(std::min<std::size_t>(count, a.bytes.size() - a.position));
  std::memcpy(buffer, a.bytes.data() + a.position, transferred);
  a.position += transferred;
  return true;
}

bool Write(void* user, const std::uint8_t* data, std::uint32_t count) {
  auto& a = *static_cast<Archive*>(user);
  ++a.write_calls;
  if (a.written.size() + count > a.writable) return false;
  a.written.insert(a.written.end(), data, data + count);
  return true;
}

std::vector<std::uint8_t> RandomText(std::size_t size) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>('a' + random() % 6);
  return bytes;
}

TEST(DecodeEntry, OutcomesUnderTheCatalogsSizes) {
  const std::vector<std::uint8_t> original = RandomText(10000);
  const std::vector<std::uint8_t> stream = EncodeBuffer(original);
  const auto compressed = static_cast<std::uint32_t>(stream.size());
  const auto size = static_cast<std::uint32_t>(original.size());
  const struct Row {
    const char* name;
    std::uint32_t compressed_size, original_size;
    std::size_t file_size;  // bytes of the stream in the file, then 100 bytes of 0xFF
    std::size_t readable, writable;
    EntryOutcome outcome;
    std::size_t kept;
  } rows[] = {
      {"complete", compressed, size, stream.size(), SIZE_MAX, SIZE_MAX, EntryOutcome::Complete, size},
      {"fewer bytes kept than decoded", compressed, 4000, stream.size(), SIZE_MAX, SIZE_MAX, EntryOutcome::Complete, 4000},
      {"nothing kept", compressed, 0, stream.size(), SIZE_MAX, SIZE_MAX, EntryOutcome::Complete, 0},
      {"file ends inside the data", compressed, size, stream.size() / 2, SIZE_MAX, SIZE_MAX, EntryOutcome::Truncated, SIZE_MAX},
      {"stream cut by its size", compressed / 2, size, stream.size(), SIZE_MAX, SIZE_MAX, EntryOutcome::DecodedShort, SIZE_MAX},
      {"more claimed than it decodes to", compressed, size + 1, stream.size(), SIZE_MAX, SIZE_MAX, EntryOutcome::DecodedShort, size},
      {"read fails", compressed, size, stream.size(), 100, SIZE_MAX, EntryOutcome::ReadFailed, SIZE_MAX},
      {"write fails", compressed, size, stream.size(), SIZE_MAX, 5000, EntryOutcome::WriteFailed, 4096},
  };
  for (const Row& row : rows) {
    Archive archive;
    archive.bytes.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(row.file_size));
    if (row.file_size == stream.size()) archive.bytes.insert(archive.bytes.end(), 100, 0xFF);
    archive.readable = row.readable;
    archive.writable = row.writable;
    const EntryIo io{&archive, Read, Write, 4096};
    const EntryResult result = DecodeEntry(io, row.compressed_size, row.original_size);
    EXPECT_EQ(result.outcome, row.outcome) << row.name;
    // Never a byte past the entry's compressed data, never more than 4096 at a time.
    EXPECT_LE(archive.position, row.compressed_size) << row.name;
    EXPECT_LE(archive.largest_read, 4096u) << row.name;
    if (row.kept != SIZE_MAX) {
      ASSERT_EQ(archive.written.size(), row.kept) << row.name;
      EXPECT_TRUE(std::equal(archive.written.begin(), archive.written.end(), original.begin())) << row.name;
    }
    // Every decoded block reaches the writer, kept or not: progress depends on it.
    EXPECT_EQ(archive.write_calls, (result.decoded + 4095) / 4096 + (result.decoded % 4096 == 0 ? 1 : 0)) << row.name;
  }
}

// The CRC is taken over exactly the bytes kept, only when there is one to check, and a
// damaged length is reported before it.
TEST(DecodeEntry, ChecksTheCrcOfTheKeptBytes) {
  const std::vector<std::uint8_t> original = RandomText(10000);
  const std::vector<std::uint8_t> stream = EncodeBuffer(original);
  const auto compressed = static_cast<std::uint32_t>(stream.size());
  const std::uint32_t crc = Crc32(original), crc4000 = Crc32(std::span(original).first(4000));
  const struct Row {
    const char* name;
    std::uint32_t original_size;
    EntryCrcCheck check;
    EntryOutcome outcome;
  } rows[] = {
      {"no CRC to check", 10000, {}, EntryOutcome::Complete},
      {"matching CRC", 10000, {true, crc}, EntryOutcome::Complete},
      {"matching CRC of the kept part", 4000, {true, crc4000}, EntryOutcome::Complete},
      {"CRC of another content", 10000, {true, crc ^ 1}, EntryOutcome::CrcMismatch},
      {"CRC of the whole stream, part kept", 4000, {true, crc}, EntryOutcome::CrcMismatch},
      {"short entry, CRC wrong as well", 10001, {true, crc}, EntryOutcome::DecodedShort},
  };
  for (const Row& row : rows) {
    Archive archive;
    archive.bytes = stream;
    const EntryResult result = DecodeEntry({&archive, Read, Write, 4096}, compressed, row.original_size, row.check);
    EXPECT_EQ(result.outcome, row.outcome) << row.name;
    EXPECT_EQ(result.crc, row.check.enabled ? Crc32(archive.written) : Crc32OfNothing) << row.name;
  }
}

}  // namespace
}  // namespace lzsfx
