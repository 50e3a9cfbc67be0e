// Little-endian words, the byte order of everything this system reads and writes in a file
// (the archive's records, PE headers and resources), whatever the processor's own: one
// home for loading and storing them.
#pragma once

#include <cstdint>

namespace lzsfx {

inline void StoreLittleEndian(std::uint32_t value, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The low `width` bytes of value, least significant first: the 16- and 32-bit fields of
// headers whose width the caller names.
inline void StoreLittleEndian(std::uint64_t value, std::uint8_t* out, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

}  // namespace lzsfx
