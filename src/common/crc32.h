// CRC-32 as zip, gzip and PNG use it (IEEE 802.3: reflected polynomial 0xEDB88320, initial
// value and final XOR 0xFFFFFFFF), so that a stored value can be checked with any standard
// tool. The check value of the nine ASCII bytes "123456789" is 0xCBF43926.
//
// Table-driven, sixteen bytes per step (slicing-by-16), with the tables made on the heap at the
// first use; on x86-64 outside Windows, 64 bytes per step by carry-less multiplication where
// the processor has it: fast enough that checking every decoded byte hardly shows in
// extraction time.
// Reads exactly the bytes it is given; no state outside the value passed in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lzsfx {

// The CRC of no bytes at all, and the value to start a running CRC with.
inline constexpr std::uint32_t Crc32OfNothing = 0;

// The CRC of the bytes that gave crc, followed by bytes: a CRC is built up piece by piece,
// UpdateCrc32(UpdateCrc32(0, a), b) == Crc32(a followed by b).
std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

inline std::uint32_t Crc32(std::span<const std::uint8_t> bytes) { return UpdateCrc32(Crc32OfNothing, bytes); }

}  // namespace lzsfx
