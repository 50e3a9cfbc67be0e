#include "image/stub_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/failure.h"
#include "common/number_text.h"
#include "image/pe_layout.h"
#include "image/pe_resources.h"

namespace lzsfx {
namespace {

constexpr std::uint16_t FirstStringBlock = 1;           // strings 0..15
constexpr std::uint32_t StringsPerBlock = 16;

// ELF layout.
constexpr std::uint8_t ElfClass32 = 1;
constexpr std::uint8_t ElfClass64 = 2;
constexpr std::uint8_t ElfDataLittle = 1;
constexpr std::uint8_t ElfDataBig = 2;
constexpr std::uint32_t ElfNoBits = 8;                  // SHT_NOBITS: no bytes in the file
constexpr const char* OffsetSectionName = ".lzsfx_offset";

void ReadStringOne(const ByteSource& file, const PeHeaders& pe, StubImage& image) {
  const ResourceTree resources = ReadResourceTree(file, pe);
  if (resources.Items().empty()) FailUnusableStub("it has no resources (no string resource 1)");
  const ResourceItem* block = resources.Find(RtString, FirstStringBlock);
  if (block == nullptr) FailUnusableStub("it has no string block of string 1");

  // The block is 16 counted UTF-16 strings; string 1 is the second.
  const MemoryByteSource bytes(block->data);
  const HeaderReader in(bytes);
  std::uint64_t position = 0;
  for (std::uint32_t index = 0; index < StringsPerBlock; ++index) {
    if (position + 2 > block->data.size()) FailUnusableStub("its string block 1 is cut short");
    const std::uint16_t length = in.U16(position, "string block");
    const std::uint64_t text = position + 2;
    if (text + std::uint64_t{length} * 2 > block->data.size()) FailUnusableStub("its string block 1 is cut short");
    if (index == 1) {
      image.offsetSlot = block->filePosition + text;
      image.offsetSlotLength = length;
      for (std::uint16_t c = 0; c < length; ++c) {
        const std::uint16_t unit = in.U16(text + c * 2u, "string block");
        image.offsetText.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
      }
      return;
    }
    position = text + std::uint64_t{length} * 2;
  }
}

StubImage InspectPe(const ByteSource& file) {
  const PeHeaders pe = ReadPeHeaders(file);
  StubImage image;
  image.format = pe.format;
  image.imageEnd = PeImageEnd(pe);
  image.hasChecksum = true;
  image.checksumPosition = pe.optionalHeader + pe_layout::OptionalCheckSum;
  image.certificateTable = DataDirectory(file, pe, pe_layout::CertificateDirectoryIndex);
  if (image.certificateTable.offset == 0) image.certificateTable = {};
  ReadStringOne(file, pe, image);
  return image;
}

StubImage InspectElf(const ByteSource& file) {
  std::array<std::uint8_t, 16> ident{};
  HeaderReader(file).Bytes(0, ident, "ELF header");
  const bool is64 = ident[4] == ElfClass64;
  if (ident[4] != ElfClass32 && !is64) FailUnusableStub("its ELF class is unknown");
  if (ident[5] != ElfDataLittle && ident[5] != ElfDataBig) FailUnusableStub("its ELF byte order is unknown");
  const HeaderReader in(file, ident[5] == ElfDataBig);

  // Fields of the ELF header and of a section header, by class.
  const std::size_t word = is64 ? 8 : 4;
  const std::uint64_t phoff = in.Unsigned(is64 ? 0x20 : 0x1C, word, "ELF header");
  const std::uint64_t shoff = in.Unsigned(is64 ? 0x28 : 0x20, word, "ELF header");
  const std::uint16_t phentsize = in.U16(is64 ? 0x36 : 0x2A, "ELF header");
  const std::uint16_t phnum = in.U16(is64 ? 0x38 : 0x2C, "ELF header");
  const std::uint16_t shentsize = in.U16(is64 ? 0x3A : 0x2E, "ELF header");
  const std::uint16_t shnum = in.U16(is64 ? 0x3C : 0x30, "ELF header");
  const std::uint16_t shstrndx = in.U16(is64 ? 0x3E : 0x32, "ELF header");
  const std::uint64_t minimumEntry = is64 ? 64 : 40;
  if (shoff == 0 || shnum == 0 || shentsize < minimumEntry) FailUnusableStub("it has no section headers");
  if (shstrndx >= shnum) FailUnusableStub("its section name table index is out of range");

  struct ElfSection {
    std::uint32_t name, type;
    std::uint64_t offset, size;
  };
  auto section = [&](std::uint64_t index) {
    const std::uint64_t header = shoff + index * shentsize;
    return ElfSection{in.U32(header, "section headers"), in.U32(header + 4, "section headers"),
                      in.Unsigned(header + (is64 ? 24 : 16), word, "section headers"),
                      in.Unsigned(header + (is64 ? 32 : 20), word, "section headers")};
  };

  StubImage image;
  image.format = is64 ? ImageFormat::Elf64 : ImageFormat::Elf32;
  image.imageEnd = std::max(shoff + std::uint64_t{shnum} * shentsize, phoff + std::uint64_t{phnum} * phentsize);
  const ElfSection names = section(shstrndx);
  const std::string wanted(OffsetSectionName);
  bool found = false;
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const ElfSection s = section(i);
    if (s.type != ElfNoBits && s.size != 0) {
      if (s.offset > in.Size() || s.size > in.Size() - s.offset) FailUnusableStub("a section lies beyond the end of the file");
      image.imageEnd = std::max(image.imageEnd, s.offset + s.size);
    }
    if (found || s.name >= names.size) continue;
    std::vector<std::uint8_t> name(std::min<std::uint64_t>(wanted.size() + 1, names.size - s.name));
    in.Bytes(names.offset + s.name, name, "section name table");
    if (name.size() == wanted.size() + 1 && std::memcmp(name.data(), wanted.c_str(), name.size()) == 0) {
      if (s.type == ElfNoBits) FailUnusableStub("its section .lzsfx_offset holds no bytes in the file");
      found = true;
      image.offsetSlot = s.offset;
      // The slot is the text up to its terminating zero (nine digits in a usable stub).
      std::vector<std::uint8_t> text(std::min<std::uint64_t>(s.size, 64));
      in.Bytes(s.offset, text, "section .lzsfx_offset");
      for (std::uint8_t c : text) {
        if (c == 0) break;
        image.offsetText.push_back(c < 0x80 ? static_cast<char>(c) : '?');
      }
      image.offsetSlotLength = image.offsetText.size();
    }
  }
  if (!found) FailUnusableStub("it has no section .lzsfx_offset");
  return image;
}

}  // namespace

StubImage InspectImage(const ByteSource& file) {
  std::array<std::uint8_t, 4> magic{};
  if (!file.ReadAt(0, magic)) throw ToolError("not a stub: the file is too short for a program");
  if (magic[0] == 'M' && magic[1] == 'Z') return InspectPe(file);
  if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return InspectElf(file);
  throw ToolError("not a stub: neither a Windows (PE) nor an ELF program");
}

std::int32_t StoredArchiveOffset(const StubImage& image) {
  std::int32_t value = 0;
  try {
    value = ParseDecimal(image.offsetText);
  } catch (const Exception&) {
    throw ToolError("the archive offset \"" + image.offsetText + "\" is not a number");
  }
  if (value < 0) throw ToolError("the archive offset " + image.offsetText + " is negative");
  return value;
}

std::uint64_t ArchiveRegionEnd(const StubImage& image, std::uint64_t fileSize) {
  const FileRegion& certificates = image.certificateTable;
  if (certificates.size != 0 && certificates.offset >= image.imageEnd && certificates.offset <= fileSize) {
    return certificates.offset;
  }
  return fileSize;
}

void CheckFreshStub(const StubImage& image, std::uint64_t fileSize) {
  if (image.certificateTable.size != 0) {
    throw ToolError("the stub is signed; build the installer from an unsigned stub and sign the result");
  }
  if (image.offsetSlotLength != static_cast<std::size_t>(ArchiveOffsetDigits)) {
    throw ToolError("its archive offset slot holds " + std::to_string(image.offsetSlotLength) +
                         " characters, not " + std::to_string(ArchiveOffsetDigits));
  }
  if (fileSize > image.imageEnd) {
    throw ToolError("it already carries an archive (" + std::to_string(fileSize - image.imageEnd) +
                         " bytes follow its image)");
  }
  if (image.offsetText != ArchiveOffsetPlaceholder) {
    throw ToolError("its archive offset is \"" + image.offsetText + "\", not the placeholder " +
                         ArchiveOffsetPlaceholder + " of a fresh stub");
  }
}

std::string FormatArchiveOffset(std::uint32_t offset) {
  std::string digits = std::to_string(offset);
  const auto width = static_cast<std::size_t>(ArchiveOffsetDigits);
  if (digits.size() > width) throw ToolError("archive offset " + digits + " needs more than nine digits");
  return std::string(width - digits.size(), '0') + digits;
}

void PatchArchiveOffset(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t offset) {
  const std::string digits = FormatArchiveOffset(offset);
  const std::size_t unit = image.IsPe() ? 2 : 1;
  if (image.offsetSlotLength != static_cast<std::size_t>(ArchiveOffsetDigits) || image.offsetSlot > stub.size() ||
      stub.size() - image.offsetSlot < static_cast<std::size_t>(ArchiveOffsetDigits) * unit) {
    throw ToolError("the stub has no nine-character archive offset slot");
  }
  std::uint8_t* slot = stub.data() + image.offsetSlot;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ArchiveOffsetDigits); ++i) {
    slot[i * unit] = static_cast<std::uint8_t>(digits[i]);
    if (unit == 2) slot[i * unit + 1] = 0;
  }
  if (image.hasChecksum) StoreChecksum(stub, image, 0);
}

void StoreChecksum(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t checksum) {
  if (!image.hasChecksum || image.checksumPosition > stub.size() || stub.size() - image.checksumPosition < 4) {
    throw ToolError("the stub has no CheckSum field");
  }
  for (int i = 0; i < 4; ++i) stub[image.checksumPosition + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
}

}  // namespace lzsfx
