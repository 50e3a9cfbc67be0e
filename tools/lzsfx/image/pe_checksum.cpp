#include "image/pe_checksum.h"

namespace lzsfx {

void PeChecksum::Add(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  if (hasOddByte_ && !bytes.empty()) {
    sum_ += oddByte_ | (bytes[0] << 8);
    hasOddByte_ = false;
    i = 1;
  }
  // Folding every word keeps the sum in 17 bits; 64 bits leave room to fold less often.
  std::uint64_t sum = sum_;
  for (; i + 1 < bytes.size(); i += 2) {
    sum += bytes[i] | (bytes[i + 1] << 8);
    if (sum >= (std::uint64_t{1} << 48)) sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum_ = sum;
  if (i < bytes.size()) {
    oddByte_ = bytes[i];
    hasOddByte_ = true;
  }
  length_ += bytes.size();
}

std::uint32_t PeChecksum::Finish() const {
  std::uint64_t sum = sum_ + (hasOddByte_ ? oddByte_ : 0);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + length_);
}

}  // namespace lzsfx
