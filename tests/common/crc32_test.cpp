#include "common/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace lzsfx {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The definition, one bit at a time: what the tables must agree with.
std::uint32_t BitwiseCrc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320 : 0);
  }
  return ~crc;
}

TEST(Crc32, KnownValues) {
  const struct {
    std::string_view text;
    std::uint32_t crc;
  } rows[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
      {std::string_view("\0\0\0\0", 4), 0x2144DF1C},
  };
  for (const auto& row : rows) EXPECT_EQ(Crc32(Bytes(row.text)), row.crc) << row.text;
}

// Every length around the sixteen-byte step and the 64-byte fold and every start
// alignment, split at every point: the folding, the sliced loop, their tails and the
// piecewise update all give the bitwise value.
TEST(Crc32, AgreesWithTheBitwiseDefinitionForAnyLengthAlignmentAndSplit) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> buffer(280);
  for (auto& byte : buffer) byte = static_cast<std::uint8_t>(random());
  const std::span<const std::uint8_t> all(buffer);
  for (std::size_t start = 0; start < 8; ++start) {
    for (std::size_t length = 0; start + length <= 272; ++length) {
      const auto piece = all.subspan(start, length);
      const std::uint32_t expected = BitwiseCrc32(piece);
      ASSERT_EQ(Crc32(piece), expected) << start << "+" << length;
      for (std::size_t split = 0; split <= length; split += 3) {
        ASSERT_EQ(UpdateCrc32(Crc32(piece.first(split)), piece.subspan(split)), expected) << split;
      }
    }
  }
}

TEST(Crc32, LargeRandomBufferAgreesWithTheBitwiseDefinition) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> buffer(1 << 20);
  for (auto& byte : buffer) byte = static_cast<std::uint8_t>(random());
  EXPECT_EQ(Crc32(buffer), BitwiseCrc32(buffer));
}

}  // namespace
}  // namespace lzsfx
