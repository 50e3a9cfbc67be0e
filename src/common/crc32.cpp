#include "common/crc32.h"

#include <array>

namespace lzsfx {
namespace {

constexpr std::uint32_t ReflectedPolynomial = 0xEDB88320;
constexpr int SliceCount = 8;  // bytes consumed per step of the main loop

using Crc32Tables = std::array<std::array<std::uint32_t, 256>, SliceCount>;

// Table 0 is the classic byte table; table k gives the CRC of a byte followed by k zero
// bytes, so that eight table look-ups fold in eight bytes at once. Made on the heap at the
// first use rather than at compile time: 8 KB of tables in the program file would be a
// sixth of the stub, while making them takes microseconds. They live as long as the process.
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

// Little-endian by construction, whatever the processor's byte order.
std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const Crc32Tables& tables = Tables();
  crc = ~crc;
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= SliceCount; left -= SliceCount, next += SliceCount) {
    const std::uint32_t low = LoadLittleEndian(next) ^ crc;
    const std::uint32_t high = LoadLittleEndian(next + 4);
    crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^ tables[4][low >> 24] ^
          tables[3][high & 0xFF] ^ tables[2][(high >> 8) & 0xFF] ^ tables[1][(high >> 16) & 0xFF] ^
          tables[0][high >> 24];
  }
  for (; left > 0; --left, ++next) crc = (crc >> 8) ^ tables[0][(crc ^ *next) & 0xFF];
  return ~crc;
}

}  // namespace lzsfx
