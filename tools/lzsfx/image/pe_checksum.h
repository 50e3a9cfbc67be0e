// The PE image checksum, for the tools that write a Windows installer.
#pragma once

#include <cstdint>
#include <span>

namespace lzsfx {

// The PE image checksum: 16-bit one's-complement sum of the file's little-endian words
// (an odd last byte counts as a word with a zero high byte), folded, plus the file length.
// Fed in file order, in pieces of any size; the CheckSum field must read as zero in them.
class PeChecksum {
 public:
  void Add(std::span<const std::uint8_t> bytes);
  std::uint32_t Finish() const;

 private:
  std::uint64_t sum_ = 0;
  std::uint64_t length_ = 0;
  bool hasOddByte_ = false;
  std::uint8_t oddByte_ = 0;
};

}  // namespace lzsfx
