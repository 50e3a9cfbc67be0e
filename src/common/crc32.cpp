#include "common/crc32.h"

#include <array>

#include "common/byte_order.h"

namespace lzsfx {
namespace {

constexpr std::uint32_t ReflectedPolynomial = 0xEDB88320;
constexpr int SliceCount = 16;  // bytes consumed per step of the main loop

using Crc32Tables = std::array<std::array<std::uint32_t, 256>, SliceCount>;

// Table 0 is the classic byte table; table k gives the CRC of a byte followed by k zero
// bytes, so that sixteen independent table look-ups fold in sixteen bytes at once (the
// look-ups of one step wait on one another only through the CRC, once per step). Made on
// the heap at the first use rather than at compile time: 16 KB of tables in the program
// file would be a third of the stub, while making them takes microseconds. They live as
// long as the process.
const Crc32Tables* MakeTables() {
  auto* tables = new Crc32Tables;
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? ReflectedPolynomial : 0);
    (*tables)[0][byte] = crc;
  }
  for (int slice = 1; slice < SliceCount; ++slice) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t previous = (*tables)[slice - 1][byte];
      (*tables)[slice][byte] = (previous >> 8) ^ (*tables)[0][previous & 0xFF];
    }
  }
  return tables;
}

const Crc32Tables& Tables() {
  static const Crc32Tables* const tables = MakeTables();
  return *tables;
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const Crc32Tables& tables = Tables();
  crc = ~crc;
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= SliceCount; left -= SliceCount, next += SliceCount) {
    std::uint32_t folded = 0;
    for (int word = 0; word < SliceCount / 4; ++word) {
      const std::uint32_t value = LoadLittleEndian(next + 4 * word) ^ (word == 0 ? crc : 0);
      const auto* table = &tables[SliceCount - 1 - 4 * word];  // the tables of its four bytes, first byte's first
      folded ^= table[0][value & 0xFF] ^ table[-1][(value >> 8) & 0xFF] ^ table[-2][(value >> 16) & 0xFF] ^
                table[-3][value >> 24];
    }
    crc = folded;
  }
  for (; left > 0; --left, ++next) crc = (crc >> 8) ^ tables[0][(crc ^ *next) & 0xFF];
  return ~crc;
}

}  // namespace lzsfx
