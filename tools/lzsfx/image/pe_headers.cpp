/*
 * Parses a PE image's headers into PeHeaders and answers questions about its layout. ReadPeHeaders
 * follows the DOS header's pointer to the PE signature, then reads the COFF header, the optional
 * header and the section table, and refuses section layouts where the bytes the tools read would
 * differ from what Windows maps. DataDirectory, PeImageEnd, SectionHolding and RvaToFile work from
 * the PeHeaders it returns, and the last two turn RVAs into file positions.
 */
#include "image/pe_headers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/pe_layout.h"

namespace lzsfx {
namespace {

using namespace pe_layout;

constexpr std::uint32_t WindowsRawDataBoundary = 512;

}  // namespace

void FailPeImage(const std::string& message) { throw ToolError(message); }

PeHeaders ReadPeHeaders(const ByteSource& file) {
  const HeaderReader in(file);
  PeHeaders pe;
  const std::uint64_t peHeader = in.U32(DosNewHeaderField, "DOS header");
  std::array<std::uint8_t, 4> signature{};
  in.Bytes(peHeader, signature, "PE header");
  if (std::memcmp(signature.data(), "PE\0\0", 4) != 0) FailPeImage("it is an MZ file without a PE header");
  // The COFF header follows the four-byte signature, and the optional header follows the COFF
  // header's 20 bytes.
  const std::uint64_t coff = peHeader + 4;
  const std::uint16_t sectionCount = in.U16(coff + CoffSectionCount, "COFF header");
  const std::uint16_t optionalSize = in.U16(coff + CoffOptionalHeaderSize, "COFF header");
  pe.optionalHeader = coff + CoffHeaderSize;
  const std::uint16_t magic = in.U16(pe.optionalHeader, "optional header");
  std::uint64_t countField = 0;
  if (magic == Pe32Magic) {
    pe.format = ImageFormat::Pe32;
    countField = Pe32DirectoryCount;
  } else if (magic == Pe32PlusMagic) {
    pe.format = ImageFormat::Pe32Plus;
    countField = Pe32PlusDirectoryCount;
  } else {
    FailPeImage("its optional header is neither PE32 nor PE32+");
  }
  // The count field and its four bytes must lie inside the declared optional header, so
  // optionalSize - countField - 4 below cannot wrap.
  if (optionalSize < countField + 4) FailPeImage("its optional header is too short");
  pe.sizeOfHeaders = in.U32(pe.optionalHeader + OptionalSizeOfHeaders, "optional header");
  pe.sectionAlignment = in.U32(pe.optionalHeader + OptionalSectionAlignment, "optional header");
  pe.fileAlignment = in.U32(pe.optionalHeader + OptionalFileAlignment, "optional header");
  pe.directories = pe.optionalHeader + countField + 4;
  // Only the directories that fit the optional header's declared size count.
  const std::uint64_t room = (optionalSize - countField - 4) / 8;
  // For example, a PE32 optionalSize of 224 leaves (224 - 92 - 4) / 8 = 16 slots, so a count field
  // of 100 is cut to 16.
  pe.directoryCount = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(in.U32(pe.optionalHeader + countField, "optional header"), room));

  pe.sectionTable = pe.optionalHeader + optionalSize;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    // Each section header is 40 bytes, and the table starts at the optional header's declared end,
    // not at the end of the directories that were read.
    const std::uint64_t header = pe.sectionTable + i * SectionHeaderSize;
    std::array<std::uint8_t, 8> name{};
    in.Bytes(header, name, "section table");
    // The name takes up to eight bytes, cut at the first zero; offsets 12, 8, 16, 20 and 36 supply
    // virtual address, virtual size, raw size, raw pointer and characteristics, in PeSection's
    // member order.
    PeSection section{std::string(reinterpret_cast<const char*>(name.data()),
                                  std::find(name.begin(), name.end(), 0) - name.begin()),
                      in.U32(header + 12, "section table"), in.U32(header + 8, "section table"),
                      in.U32(header + 16, "section table"), in.U32(header + 20, "section table"),
                      in.U32(header + 36, "section table")};
    pe.sections.push_back(std::move(section));
  }
  // hostile input: Windows maps raw data from the 512-byte boundary at or below the pointer,
  // and sections that share addresses leave it to the loader which one is seen; either
  // would let the tools read other bytes than the running stub sees.
  for (std::size_t i = 0; i < pe.sections.size(); ++i) {
    const PeSection& s = pe.sections[i];
    if (s.rawSize != 0 && s.rawPointer % WindowsRawDataBoundary != 0) {
      FailPeImage("its section " + s.name + " starts its raw data off the 512-byte boundary that Windows reads from");
    }
    for (std::size_t j = 0; j < i; ++j) {
      const PeSection& other = pe.sections[j];
      // A section spans the larger of its virtual and raw sizes, summed in 64 bits; 0x1000 + 0x800
      // overlaps a section at 0x1600 because each starts before the other ends.
      const std::uint64_t end = std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, s.rawSize);
      const std::uint64_t otherEnd = std::uint64_t{other.virtualAddress} + std::max(other.virtualSize, other.rawSize);
      if (s.virtualAddress < otherEnd && other.virtualAddress < end) FailPeImage("two of its sections share addresses");
    }
  }
  return pe;
}

FileRegion DataDirectory(const ByteSource& file, const PeHeaders& pe, std::uint32_t index) {
  // An index at or past directoryCount gives {0, 0} without reading.
  if (index >= pe.directoryCount) return {};
  const HeaderReader in(file);
  return FileRegion{in.U32(pe.directories + index * 8, "data directories"),
                    in.U32(pe.directories + index * 8 + 4, "data directories")};
}

std::uint64_t PeImageEnd(const PeHeaders& pe) {
  std::uint64_t end = pe.sizeOfHeaders;
  for (const PeSection& s : pe.sections) {
    if (s.rawSize != 0) end = std::max<std::uint64_t>(end, std::uint64_t{s.rawPointer} + s.rawSize);
  }
  return end;
}

const PeSection* SectionHolding(const PeHeaders& pe, std::uint64_t rva, std::uint64_t length) {
  for (const PeSection& s : pe.sections) {
    // Only bytes within both the raw size and the virtual size count, and a virtual size of 0
    // falls back to the raw size; raw 0x200 with virtual 0x150 gives 0x150.
    const std::uint64_t rawSpan = std::min<std::uint64_t>(s.rawSize, s.virtualSize ? s.virtualSize : s.rawSize);
    if (rva >= s.virtualAddress && rva + length <= s.virtualAddress + rawSpan) return &s;
  }
  return nullptr;
}

std::uint64_t RvaToFile(const PeHeaders& pe, std::uint64_t rva, std::uint64_t length, const char* what) {
  const PeSection* section = SectionHolding(pe, rva, length);
  if (section == nullptr) FailPeImage(std::string("its ") + what + " lies outside the raw data of every section");
  // The offset into the section carries over: RVA 0x2010 in a section at 0x2000 with raw pointer
  // 0x400 gives 0x410.
  return section->rawPointer + (rva - section->virtualAddress);
}

}  // namespace lzsfx
