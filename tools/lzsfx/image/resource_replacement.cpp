#include "image/resource_replacement.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/byte_order.h"
#include "image/pe_layout.h"
#include "image/resource_section.h"

namespace lzsfx {
namespace {

using namespace pe_layout;

constexpr std::uint32_t LargestAlignment = 0x100000;
// IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ, as linkers mark .rsrc.
constexpr std::uint32_t ResourceSectionCharacteristics = 0x40000040;
constexpr const char* ResourceSectionName = ".rsrc";
constexpr const char* ReplacedResourceSectionName = ".rsrc0";

bool IsUsableAlignment(std::uint32_t alignment) {
  return alignment != 0 && alignment <= LargestAlignment && (alignment & (alignment - 1)) == 0;
}

// Where the new resource section goes.
struct SectionPlacement {
  std::size_t index = 0;               // its section header
  bool rewriteInPlace = false;         // the old resource section's place, else a new last section
  std::optional<std::size_t> current;  // the section that holds the resources today
  std::uint64_t rva = 0;
  std::uint64_t rawPointer = 0;
  std::uint64_t oldRawSize = 0;        // raw bytes of the section it takes the place of
  bool headersHaveRoom = true;         // for one more section header
};

// Plan: the section that holds the resources today, if it is the last one in the file and
// in memory, is rewritten in place; otherwise a new last section is added.
SectionPlacement PlanPlacement(const ByteSource& source, const PeHeaders& pe, std::uint64_t imageEnd) {
  const FileRegion directory = DataDirectory(source, pe, ResourceDirectoryIndex);
  SectionPlacement place;
  std::uint64_t virtualEnd = 0, rawEndOfOthers = 0;
  for (std::size_t i = 0; i < pe.sections.size(); ++i) {
    const PeSection& s = pe.sections[i];
    if (directory.size != 0 && &s == SectionHolding(pe, directory.offset, DirectoryHeaderSize)) place.current = i;
    virtualEnd = std::max<std::uint64_t>(virtualEnd, std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, s.rawSize));
  }
  if (place.current) {
    const PeSection& s = pe.sections[*place.current];
    place.rewriteInPlace = s.rawSize != 0 && std::uint64_t{s.rawPointer} + s.rawSize == imageEnd &&
                           std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, s.rawSize) == virtualEnd;
    for (std::size_t i = 0; i < pe.sections.size(); ++i) {
      if (i != *place.current && pe.sections[i].rawSize != 0) {
        rawEndOfOthers = std::max<std::uint64_t>(rawEndOfOthers, pe.sections[i].rawPointer + std::uint64_t{pe.sections[i].rawSize});
      }
    }
    place.rewriteInPlace = place.rewriteInPlace && rawEndOfOthers <= s.rawPointer;
  }

  place.index = pe.sections.size();
  place.rva = AlignUp(virtualEnd, pe.sectionAlignment);
  place.rawPointer = AlignUp(imageEnd, pe.fileAlignment);
  if (place.rewriteInPlace) {
    place.index = *place.current;
    place.rva = pe.sections[place.index].virtualAddress;
    place.rawPointer = pe.sections[place.index].rawPointer;
    place.oldRawSize = pe.sections[place.index].rawSize;
  } else {
    std::uint64_t firstRaw = pe.sizeOfHeaders;
    for (const PeSection& s : pe.sections) {
      if (s.rawSize != 0) firstRaw = std::min<std::uint64_t>(firstRaw, s.rawPointer);
    }
    place.headersHaveRoom = pe.sectionTable + (pe.sections.size() + 1) * SectionHeaderSize <= firstRaw;
  }
  return place;
}

// Patch: the section header, the section count, the resource directory entry, and the
// sizes the optional header keeps; the CheckSum field is cleared.
void PatchHeaders(std::vector<std::uint8_t>& out, const ByteSource& source, const PeHeaders& pe,
                  const SectionPlacement& place, std::uint64_t sectionSize, std::uint64_t rawSize,
                  std::uint64_t sizeOfImage) {
  auto put = [&](std::uint64_t at, std::uint64_t value, int width) { StoreLittleEndian(value, &out[at], width); };

  const std::uint64_t header = pe.sectionTable + place.index * SectionHeaderSize;
  if (!place.rewriteInPlace) {
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(header), SectionHeaderSize, 0);
    std::memcpy(out.data() + header, ResourceSectionName, std::strlen(ResourceSectionName));
    put(header + 36, ResourceSectionCharacteristics, 4);
    put(pe.optionalHeader - CoffHeaderSize + CoffSectionCount, pe.sections.size() + 1, 2);
    // The old resources stay where they are, under a name that no longer claims them.
    if (place.current && pe.sections[*place.current].name == ResourceSectionName) {
      const std::uint64_t oldHeader = pe.sectionTable + *place.current * SectionHeaderSize;
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(oldHeader), 8, 0);
      std::memcpy(out.data() + oldHeader, ReplacedResourceSectionName, std::strlen(ReplacedResourceSectionName));
    }
  }
  put(header + 8, sectionSize, 4);
  put(header + 12, place.rva, 4);
  put(header + 16, rawSize, 4);
  put(header + 20, place.rawPointer, 4);

  if (ResourceDirectoryIndex >= pe.directoryCount) FailPeImage("its optional header has no resource directory entry");
  put(pe.directories + ResourceDirectoryIndex * 8, place.rva, 4);
  put(pe.directories + ResourceDirectoryIndex * 8 + 4, sectionSize, 4);
  const HeaderReader in(source);
  const std::uint32_t initialized = in.U32(pe.optionalHeader + OptionalSizeOfInitializedData, "optional header");
  put(pe.optionalHeader + OptionalSizeOfInitializedData, initialized - place.oldRawSize + rawSize, 4);
  put(pe.optionalHeader + OptionalSizeOfImage, std::max<std::uint64_t>(sizeOfImage, in.U32(pe.optionalHeader + OptionalSizeOfImage, "optional header")), 4);
  put(pe.optionalHeader + OptionalCheckSum, 0, 4);
}

// The image with one file alignment unit more for its headers, every section's bytes moved
// up by it: the room for one more section header when the headers fill theirs (the Windows
// stubs' are packed into 512 bytes). Only the section headers hold file positions here;
// an image whose certificate or debug directory holds one more is refused.
std::vector<std::uint8_t> WidenHeaders(std::span<const std::uint8_t> image, const ByteSource& source, const PeHeaders& pe) {
  const std::uint64_t grown = pe.sizeOfHeaders + std::uint64_t{pe.fileAlignment};
  std::uint64_t firstRva = pe.sectionAlignment;
  for (const PeSection& s : pe.sections) {
    firstRva = std::min<std::uint64_t>(firstRva, s.virtualAddress);
    if (s.rawSize != 0 && s.rawPointer < pe.sizeOfHeaders) FailPeImage("a section begins inside its headers");
  }
  const bool holdsFilePositions = DataDirectory(source, pe, CertificateDirectoryIndex).size != 0 ||
                                  DataDirectory(source, pe, DebugDirectoryIndex).size != 0;
  if (grown > firstRva || pe.sectionTable + (pe.sections.size() + 1) * SectionHeaderSize > grown || holdsFilePositions) {
    FailPeImage("its headers have no room for one more section");
  }
  std::vector<std::uint8_t> out(image.begin(), image.end());
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(pe.sizeOfHeaders), pe.fileAlignment, 0);
  StoreLittleEndian(grown, &out[pe.optionalHeader + OptionalSizeOfHeaders], 4);
  for (std::size_t i = 0; i < pe.sections.size(); ++i) {
    if (pe.sections[i].rawSize == 0) continue;
    StoreLittleEndian(pe.sections[i].rawPointer + std::uint64_t{pe.fileAlignment}, &out[pe.sectionTable + i * SectionHeaderSize + 20], 4);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> image, const ResourceTree& tree) {
  const MemoryByteSource source(image);
  const PeHeaders pe = ReadPeHeaders(source);
  const std::uint64_t imageEnd = PeImageEnd(pe);
  if (image.size() > imageEnd) FailPeImage("data follows its image");
  if (image.size() < imageEnd) FailPeImage("its sections reach beyond the end of the file");
  if (!IsUsableAlignment(pe.fileAlignment) || !IsUsableAlignment(pe.sectionAlignment)) {
    FailPeImage("its section or file alignment is not a usable power of two");
  }
  SectionPlacement place = PlanPlacement(source, pe, imageEnd);

  // New resources that fit the raw bytes of the section that holds them today go there,
  // wherever it lies: nothing else moves, and the installer is no larger than its stub
  // (the stub's texts replaced by a translation of about their length, for one).
  if (place.current && !place.rewriteInPlace) {
    const PeSection& current = pe.sections[*place.current];
    std::vector<std::uint8_t> section = LayOutResourceSection(tree, current.virtualAddress);
    if (section.size() <= current.rawSize) {
      place.index = *place.current;
      place.rewriteInPlace = true;
      place.rva = current.virtualAddress;
      place.rawPointer = current.rawPointer;
      place.oldRawSize = current.rawSize;
      std::vector<std::uint8_t> out(image.begin(), image.end());
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(place.rawPointer), current.rawSize, 0);
      std::copy(section.begin(), section.end(), out.begin() + static_cast<std::ptrdiff_t>(place.rawPointer));
      PatchHeaders(out, source, pe, place, section.size(), current.rawSize, 0);
      return out;
    }
  }

  if (!place.headersHaveRoom) return ReplaceResources(WidenHeaders(image, source, pe), tree);

  // Write: the image up to the section, then the section.
  const std::vector<std::uint8_t> section = LayOutResourceSection(tree, static_cast<std::uint32_t>(place.rva));
  const std::uint64_t rawSize = AlignUp(section.size(), pe.fileAlignment);
  const std::uint64_t sizeOfImage = AlignUp(place.rva + section.size(), pe.sectionAlignment);
  if (place.rawPointer + rawSize > 0x7FFFFFFF || sizeOfImage > 0xFFFFFFFF) FailPeImage("its image would grow beyond 2 GiB");
  std::vector<std::uint8_t> out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(place.rawPointer, image.size())));
  out.resize(place.rawPointer + rawSize, 0);
  std::copy(section.begin(), section.end(), out.begin() + static_cast<std::ptrdiff_t>(place.rawPointer));

  PatchHeaders(out, source, pe, place, section.size(), rawSize, sizeOfImage);
  return out;
}

}  // namespace lzsfx
