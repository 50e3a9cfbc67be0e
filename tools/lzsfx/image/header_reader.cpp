/*
 * Turns ByteSource reads into header fields. Unsigned builds an integer of up to eight bytes in
 * the reader's byte order, Bytes copies a range, and both report a short read through
 * FailUnusableStub; MemoryByteSource answers the same reads from a span in memory.
 */
#include "image/header_reader.h"

#include <algorithm>
#include <array>

namespace lzsfx {

void FailUnusableStub(const std::string& message) { throw ToolError("not a usable stub: " + message); }

std::uint64_t HeaderReader::Unsigned(std::uint64_t position, std::size_t width, const char* what) const {
  std::array<std::uint8_t, 8> bytes{};
  // overflow detection: positions come from the file
  if (position > file_.Size() || !file_.ReadAt(position, std::span(bytes.data(), width))) {
    FailUnusableStub(std::string("the file ends inside its ") + what);
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Little-endian takes the last byte first: bytes 34 12 at width 2 give 0x1234.
    const std::size_t index = bigEndian_ ? i : width - 1 - i;
    value = (value << 8) | bytes[index];
  }
  return value;
}

void HeaderReader::Bytes(std::uint64_t position, std::span<std::uint8_t> out, const char* what) const {
  if (!file_.ReadAt(position, out)) FailUnusableStub(std::string("the file ends inside its ") + what);
}

bool MemoryByteSource::ReadAt(std::uint64_t position, std::span<std::uint8_t> out) const {
  // Tests the room left after position instead of adding position and size, a sum that could wrap.
  if (position > bytes_.size() || out.size() > bytes_.size() - position) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position), out.size(), out.begin());
  return true;
}

}  // namespace lzsfx
