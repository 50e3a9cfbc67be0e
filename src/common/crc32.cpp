#include "common/crc32.h"

#include <array>

namespace lzsfx {
namespace {

constexpr std::uint32_t ReflectedPolynomial = 0xEDB88320;
constexpr int SliceCount = 8;  // bytes consumed per step of the main loop

using Crc32Tables = std::array<std::array<std::uint32_t, 256>, SliceCount>;

// Table 0 is the classic byte table; table k gives the CRC of a byte followed by k zero
// bytes, so that eight table look-ups fold in eight bytes at once.
constexpr Crc32Tables MakeTables() {
  Crc32Tables tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? ReflectedPolynomial : 0);
    tables[0][byte] = crc;
  }
  for (int slice = 1; slice < SliceCount; ++slice) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t previous = tables[slice - 1][byte];
      tables[slice][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr Crc32Tables Tables = MakeTables();
static_assert(Tables[0][1] == 0x77073096 && Tables[0][255] == 0x2D02EF8D);

// Little-endian by construction, whatever the processor's byte order.
std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  crc = ~crc;
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= SliceCount; left -= SliceCount, next += SliceCount) {
    const std::uint32_t low = LoadLittleEndian(next) ^ crc;
    const std::uint32_t high = LoadLittleEndian(next + 4);
    crc = Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^ Tables[4][low >> 24] ^
          Tables[3][high & 0xFF] ^ Tables[2][(high >> 8) & 0xFF] ^ Tables[1][(high >> 16) & 0xFF] ^
          Tables[0][high >> 24];
  }
  for (; left > 0; --left, ++next) crc = (crc >> 8) ^ Tables[0][(crc ^ *next) & 0xFF];
  return ~crc;
}

}  // namespace lzsfx
