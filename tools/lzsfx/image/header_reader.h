// Reading the headers of a stub program: random access to its bytes, integers at absolute
// positions, and byte ranges. Every read is checked against the file's size, so a truncated
// or hostile file ends in a ToolError naming the structure it ends in, never in a read
// outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "files/tool_error.h"

namespace lzsfx {

using tool::ToolError;

// Something in the headers that a program of the stub's kind cannot have: throws
// ToolError("not a usable stub: " + message).
[[noreturn]] void FailUnusableStub(const std::string& message);

// Random access to the bytes of a file (or of a buffer). ReadAt gives false when the
// range does not lie wholly inside the source.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  virtual bool ReadAt(std::uint64_t position, std::span<std::uint8_t> out) const = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t position, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Little- or big-endian integers at absolute positions of a ByteSource. A read that does
// not lie wholly inside the source throws ToolError saying which structure
// (`what`) the file ends in.
class HeaderReader {
 public:
  explicit HeaderReader(const ByteSource& file, bool bigEndian = false) : file_(file), bigEndian_(bigEndian) {}

  std::uint64_t Unsigned(std::uint64_t position, std::size_t width, const char* what) const;
  std::uint16_t U16(std::uint64_t position, const char* what) const {
    return static_cast<std::uint16_t>(Unsigned(position, 2, what));
  }
  std::uint32_t U32(std::uint64_t position, const char* what) const {
    return static_cast<std::uint32_t>(Unsigned(position, 4, what));
  }
  void Bytes(std::uint64_t position, std::span<std::uint8_t> out, const char* what) const;
  std::uint64_t Size() const { return file_.Size(); }
  const ByteSource& File() const { return file_; }

 private:
  const ByteSource& file_;
  bool bigEndian_;
};

// A byte range of the file.
struct FileRegion {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t End() const { return offset + size; }
};

}  // namespace lzsfx
