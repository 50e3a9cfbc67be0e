// Fuzz target of the builder's input side: the stub file it is given, and the program part
// of every installer that list, test and extract open. Inspecting must never crash or read
// outside the file; a stub the builder accepts must read back, once patched, the offset
// that was written into it, and the region after its image must lie inside the file.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "image/stub_image.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint32_t PatchedOffset = 123456789;  // all nine digits differ from the placeholder's

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lzsfx::StubImage image;
  try {
    image = lzsfx::InspectImage(lzsfx::MemoryByteSource(std::span(data, size)));
  } catch (const lzsfx::ToolError&) {
    return 0;  // a refused file is an expected outcome
  }
  Require(lzsfx::ArchiveRegionEnd(image, size) <= size);
  try {
    (void)lzsfx::StoredArchiveOffset(image);
  } catch (const lzsfx::ToolError&) {
  }
  try {
    lzsfx::CheckFreshStub(image, size);
  } catch (const lzsfx::ToolError&) {
    return 0;
  }
  std::vector<std::uint8_t> patched(data, data + size);
  lzsfx::PatchArchiveOffset(patched, image, PatchedOffset);
  const lzsfx::StubImage reread = lzsfx::InspectImage(lzsfx::MemoryByteSource(patched));
  Require(lzsfx::StoredArchiveOffset(reread) == static_cast<std::int32_t>(PatchedOffset));
  return 0;
}
