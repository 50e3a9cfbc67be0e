/*
 * Finds and edits the slots a stub program carries: the archive offset, the announced features and
 * the features it honours, plus a texts section in an ELF stub. InspectImage tells PE from ELF by
 * the first bytes. InspectPe reads the slots from string block 1 of the resources; InspectElf
 * reads them from sections of fixed names that a loaded segment maps from the file. Both fill a
 * StubImage with slot positions, lengths and texts, the image's end, the certificate table and the
 * checksum position. The check, parse and patch functions use that StubImage on the same file's
 * bytes, and every slot write clears the PE CheckSum.
 */
#include "image/stub_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "common/byte_order.h"
#include "common/failure.h"
#include "common/number_text.h"
#include "image/pe_layout.h"
#include "image/pe_resources.h"

namespace lzsfx {
namespace {

using pe_layout::CertificateDirectoryIndex;
using pe_layout::OptionalCheckSum;

constexpr std::uint16_t FirstStringBlock = 1;           // strings 0..15

// ELF layout.
constexpr std::uint8_t ElfClass32 = 1;
constexpr std::uint8_t ElfClass64 = 2;
constexpr std::uint8_t ElfDataLittle = 1;
constexpr std::uint8_t ElfDataBig = 2;
constexpr std::uint32_t ElfNoBits = 8;                  // SHT_NOBITS: no bytes in the file
constexpr std::uint32_t ElfLoadSegment = 1;             // PT_LOAD

// Reads strings 1 (the archive offset) and 2 (the announced features) of a PE stub, from
// the block that the loader finds for them. hostile input: the tools must read what the
// stub's LoadStringA reads, so a block whose language would depend on the user's settings,
// a slot longer than the stub's buffer and characters that the user's code page converts
// are refused rather than read one way of several.
void ReadStringSlots(const ByteSource& file, const PeHeaders& pe, StubImage& image) {
  // ReadResourceTree gives an empty tree when the image has no resource directory, which the next
  // check refuses.
  const ResourceTree resources = ReadResourceTree(file, pe);
  if (resources.Items().empty()) FailUnusableStub("it has no resources (no string resource 1)");
  const ResourceItem* block = resources.Find(RtString, FirstStringBlock);
  if (block == nullptr) FailUnusableStub("it has no string block of string 1");
  if (resources.Languages(RtString, FirstStringBlock) != 1) {
    FailUnusableStub("its string block 1 is there in several languages; which one Windows loads depends on the user's settings");
  }

  // The block is 16 counted UTF-16 strings; strings 1 to 3 are the second to fourth.
  const MemoryByteSource bytes(block->data);
  const HeaderReader in(bytes);
  std::uint64_t position = 0;
  // The strings are read in order because each one begins where the previous one ends; string 0 is
  // only stepped over, but its length still moves position.
  for (std::uint32_t index = 0; index <= ReadableFeaturesResource; ++index) {
    if (position + 2 > block->data.size()) FailUnusableStub("its string block 1 is cut short");
    const std::uint16_t length = in.U16(position, "string block");
    const std::uint64_t text = position + 2;
    // Both checks against the block's size come before any unit is read, so a count cannot run
    // past the block.
    if (text + std::uint64_t{length} * 2 > block->data.size()) FailUnusableStub("its string block 1 is cut short");
    if (index != 0) {
      if (length >= CatalogTextBufferSize) FailUnusableStub("its string " + std::to_string(index) + " is longer than the stub reads");
      const bool offset = index == ArchiveOffsetResource;
      // Only the offset and feature strings get a file position: the block's filePosition plus
      // text is where their first UTF-16 unit lies, and WriteSlot later overwrites length units
      // from there.
      if (index == FeatureFlagsResource || offset) {
        (offset ? image.offsetSlot : image.featureSlot) = block->filePosition + text;
        (offset ? image.offsetSlotLength : image.featureSlotLength) = length;
      }
      // Indices other than the offset and feature strings are gathered into readableText, and no
      // position is recorded for them.
      std::string& slotText = offset ? image.offsetText : index == FeatureFlagsResource ? image.featureText : image.readableText;
      for (std::uint16_t c = 0; c < length; ++c) {
        const std::uint16_t unit = in.U16(text + c * 2u, "string block");
        // Only 0x20 to 0x7E pass, so narrowing each unit to char below keeps it unchanged.
        if (unit < 0x20 || unit > 0x7E) FailUnusableStub("its string " + std::to_string(index) + " holds a character other than printable ASCII");
        slotText.push_back(static_cast<char>(unit));
      }
    }
    position = text + std::uint64_t{length} * 2;
  }
}

StubImage InspectPe(const ByteSource& file) {
  const PeHeaders pe = ReadPeHeaders(file);
  StubImage image;
  image.format = pe.format;
  image.imageEnd = PeImageEnd(pe);
  // hostile input: a small file whose headers claim a large section would make an image of that size
  if (image.imageEnd > file.Size()) FailUnusableStub("its sections reach beyond the end of the file");
  // A PE image always has a CheckSum field, in the optional header.
  image.hasChecksum = true;
  image.checksumPosition = pe.optionalHeader + OptionalCheckSum;
  image.certificateTable = DataDirectory(file, pe, CertificateDirectoryIndex);
  // A certificate directory whose offset is 0 is treated as absent, and its size is dropped with
  // it.
  if (image.certificateTable.offset == 0) image.certificateTable = {};
  ReadStringSlots(file, pe, image);
  return image;
}

StubImage InspectElf(const ByteSource& file) {
  std::array<std::uint8_t, 16> ident{};
  // Reads the 16 identification bytes: byte 4 gives the class and byte 5 the byte order, and every
  // later field is read in that order.
  HeaderReader(file).Bytes(0, ident, "ELF header");
  const bool is64 = ident[4] == ElfClass64;
  if (ident[4] != ElfClass32 && !is64) FailUnusableStub("its ELF class is unknown");
  if (ident[5] != ElfDataLittle && ident[5] != ElfDataBig) FailUnusableStub("its ELF byte order is unknown");
  const HeaderReader in(file, ident[5] == ElfDataBig);

  // Fields of the ELF header and of a section header, by class.
  const std::size_t word = is64 ? 8 : 4;
  // The offsets of the header-table positions, entry sizes and counts differ between 32- and
  // 64-bit headers.
  const std::uint64_t phoff = in.Unsigned(is64 ? 0x20 : 0x1C, word, "ELF header");
  const std::uint64_t shoff = in.Unsigned(is64 ? 0x28 : 0x20, word, "ELF header");
  const std::uint16_t phentsize = in.U16(is64 ? 0x36 : 0x2A, "ELF header");
  const std::uint16_t phnum = in.U16(is64 ? 0x38 : 0x2C, "ELF header");
  const std::uint16_t shentsize = in.U16(is64 ? 0x3A : 0x2E, "ELF header");
  const std::uint16_t shnum = in.U16(is64 ? 0x3C : 0x30, "ELF header");
  const std::uint16_t shstrndx = in.U16(is64 ? 0x3E : 0x32, "ELF header");
  // The smallest section header that holds every field read below: 40 bytes for 32-bit, 64 for
  // 64-bit.
  const std::uint64_t minimumEntry = is64 ? 64 : 40;
  if (shoff == 0 || shnum == 0 || shentsize < minimumEntry) FailUnusableStub("it has no section headers");
  if (shstrndx >= shnum) FailUnusableStub("its section name table index is out of range");

  // hostile input: both header tables lie in the file before anything in them is used
  if (shoff > in.Size() || std::uint64_t{shnum} * shentsize > in.Size() - shoff) FailUnusableStub("its section headers lie beyond the end of the file");
  if (phnum != 0 && (phentsize < (is64 ? 56u : 32u) || phoff > in.Size() ||
                     std::uint64_t{phnum} * phentsize > in.Size() - phoff)) {
    FailUnusableStub("its program headers lie beyond the end of the file");
  }

  struct ElfSection {
    std::uint32_t name, type;
    std::uint64_t address, offset, size;
  };
  // Reads a section header's name, type, address, offset and size at the class's offsets; every
  // index passed is below shnum, so it lies in the checked table.
  auto section = [&](std::uint64_t index) {
    const std::uint64_t header = shoff + index * shentsize;
    return ElfSection{in.U32(header, "section headers"), in.U32(header + 4, "section headers"),
                      in.Unsigned(header + (is64 ? 16 : 12), word, "section headers"),
                      in.Unsigned(header + (is64 ? 24 : 16), word, "section headers"),
                      in.Unsigned(header + (is64 ? 32 : 20), word, "section headers")};
  };
  // The stub reads a slot at its address in memory: where the one PT_LOAD segment that
  // holds the address maps it from the file.
  struct ElfSegment {
    std::uint64_t offset, address, fileSize, memorySize;
  };
  std::vector<ElfSegment> loaded;
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t header = phoff + i * phentsize;
    // Only PT_LOAD entries are kept.
    if (in.U32(header, "program headers") != ElfLoadSegment) continue;
    loaded.push_back(ElfSegment{in.Unsigned(header + (is64 ? 8 : 4), word, "program headers"),
                                in.Unsigned(header + (is64 ? 16 : 8), word, "program headers"),
                                in.Unsigned(header + (is64 ? 32 : 16), word, "program headers"),
                                in.Unsigned(header + (is64 ? 40 : 20), word, "program headers")});
  }
  // Exactly one loaded segment may overlap the section in memory. The section must start inside
  // that segment and end within its file-backed size, and its file offset must equal the one the
  // segment maps: a segment at offset 0x1000 and address 0x401000 maps a section at 0x401200 to
  // 0x1200.
  auto loadedOffset = [&](const ElfSection& s, std::string_view sectionName) {
    const ElfSegment* holder = nullptr;
    for (const ElfSegment& segment : loaded) {
      const bool overlaps = s.address < segment.address + segment.memorySize && segment.address < s.address + s.size;
      if (!overlaps) continue;
      if (holder != nullptr) FailUnusableStub("more than one loaded segment holds its section " + std::string(sectionName));
      holder = &segment;
    }
    if (holder == nullptr || s.address < holder->address || s.address - holder->address + s.size > holder->fileSize) {
      FailUnusableStub("no loaded segment holds its section " + std::string(sectionName) + " with bytes from the file");
    }
    const std::uint64_t offset = holder->offset + (s.address - holder->address);
    if (offset != s.offset) {
      FailUnusableStub("its section header of " + std::string(sectionName) + " disagrees with the segment that loads it");
    }
    return offset;
  };

  StubImage image;
  image.format = is64 ? ImageFormat::Elf64 : ImageFormat::Elf32;
  // imageEnd starts at the end of the later header table and grows with each section that has
  // bytes in the file.
  image.imageEnd = std::max(shoff + std::uint64_t{shnum} * shentsize, phoff + std::uint64_t{phnum} * phentsize);
  const ElfSection names = section(shstrndx);
  auto isNamed = [&](const ElfSection& s, std::string_view wanted) {
    // Reads at most one byte more than the wanted name, clipped at the table's end, and matches
    // only the exact name followed by a zero.
    if (s.name >= names.size) return false;
    std::vector<std::uint8_t> name(std::min<std::uint64_t>(wanted.size() + 1, names.size - s.name));
    in.Bytes(names.offset + s.name, name, "section name table");
    return name.size() == wanted.size() + 1 && std::memcmp(name.data(), wanted.data(), wanted.size()) == 0 &&
           name.back() == 0;
  };
  // A slot is an array of its digits and a zero; the stub reads it up to the zero.
  auto readSlot = [&](const ElfSection& s, std::string_view sectionName, std::size_t digits, std::uint64_t& slot,
                      std::size_t& length, std::string& text) {
    if (s.type == ElfNoBits) FailUnusableStub("its section " + std::string(sectionName) + " holds no bytes in the file");
    // The section must be exactly the digits plus the zero. The text stops at the first zero, so
    // length can be shorter than digits, and bytes of 0x80 and above become '?'.
    if (s.size != digits + 1) FailUnusableStub("its section " + std::string(sectionName) + " is not the stub's slot of " + std::to_string(digits) + " digits");
    slot = loadedOffset(s, sectionName);
    std::vector<std::uint8_t> bytes(digits + 1);
    in.Bytes(slot, bytes, "slot section");
    for (std::uint8_t c : bytes) {
      if (c == 0) break;
      text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    length = text.size();
  };
  bool foundOffset = false;
  bool foundFeatures = false;
  bool foundReadable = false;
  std::uint64_t readableSlot = 0;
  std::size_t readableLength = 0;
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const ElfSection s = section(i);
    // NOBITS and empty sections have no bytes in the file and do not extend imageEnd.
    if (s.type != ElfNoBits && s.size != 0) {
      if (s.offset > in.Size() || s.size > in.Size() - s.offset) FailUnusableStub("a section lies beyond the end of the file");
      image.imageEnd = std::max(image.imageEnd, s.offset + s.size);
    }
    // hostile input: a second section of a slot's name could show the tools another slot
    for (const auto& [name, digits, found, slot, length, text] :
         {std::tuple{ArchiveOffsetSectionName, std::size_t{ArchiveOffsetDigits}, &foundOffset, &image.offsetSlot,
                     &image.offsetSlotLength, &image.offsetText},
          std::tuple{FeatureFlagsSectionName, std::size_t{FeatureFlagsDigits}, &foundFeatures, &image.featureSlot,
                     &image.featureSlotLength, &image.featureText},
          std::tuple{ReadableFeaturesSectionName, std::size_t{FeatureFlagsDigits}, &foundReadable, &readableSlot,
                     &readableLength, &image.readableText}}) {
      if (!isNamed(s, name)) continue;
      if (*found) FailUnusableStub("it has two sections " + std::string(name));
      *found = true;
      readSlot(s, name, digits, *slot, *length, *text);
    }
    // textsSlotSize is zero until the first texts section is found, so it also serves as the found
    // flag.
    if (isNamed(s, TextsSectionName)) {
      if (image.textsSlotSize != 0) FailUnusableStub("it has two sections " + std::string(TextsSectionName));
      if (s.type == ElfNoBits || s.size == 0) FailUnusableStub("its section " + std::string(TextsSectionName) + " holds no bytes in the file");
      image.textsSlot = loadedOffset(s, TextsSectionName);
      image.textsSlotSize = static_cast<std::size_t>(s.size);
    }
  }
  // Only the archive offset section is required; missing feature or texts sections leave their
  // fields empty.
  if (!foundOffset) FailUnusableStub("it has no section " + std::string(ArchiveOffsetSectionName));
  return image;
}

}  // namespace

StubImage InspectImage(const ByteSource& file) {
  std::array<std::uint8_t, 4> magic{};
  // Four bytes cover both magics: MZ for PE, and 0x7F followed by ELF for ELF.
  if (!file.ReadAt(0, magic)) throw ToolError("not a stub: the file is too short for a program");
  if (magic[0] == 'M' && magic[1] == 'Z') return InspectPe(file);
  if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return InspectElf(file);
  throw ToolError("not a stub: neither a Windows (PE) nor an ELF program");
}

std::int32_t StoredArchiveOffset(const StubImage& image) {
  std::int32_t value = 0;
  // ParseDecimal's EConvertError becomes a ToolError, and a negative value is refused, so the
  // result is 0 or more.
  try {
    value = ParseDecimal(image.offsetText);
  } catch (const EConvertError&) {  // read as the stub reads it; said in the tool's words
    throw ToolError("the archive offset \"" + image.offsetText + "\" is not a number");
  }
  if (value < 0) throw ToolError("the archive offset " + image.offsetText + " is negative");
  return value;
}

std::uint64_t ArchiveRegionEnd(const StubImage& image, std::uint64_t fileSize) {
  const FileRegion& certificates = image.certificateTable;
  // The archive ends where a certificate table starts, if that table lies after the image and
  // within the file; otherwise it ends at the end of the file.
  if (certificates.size != 0 && certificates.offset >= image.imageEnd && certificates.offset <= fileSize) {
    return certificates.offset;
  }
  return fileSize;
}

// Checks in order: not signed, an offset slot of the full ArchiveOffsetDigits, nothing after the
// image, the placeholder offset, and the placeholder features when the stub has a feature slot.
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
  if (image.featureSlotLength != 0 && image.featureText != FeatureFlagsPlaceholder) {
    throw ToolError("its announced features are \"" + image.featureText + "\", not the placeholder " +
                    FeatureFlagsPlaceholder + " of a fresh stub");
  }
}

std::uint32_t AnnouncedFeatures(const StubImage& image) {
  // A stub without a feature slot announces no features.
  if (image.featureSlotLength == 0) return 0;
  const std::optional<std::uint32_t> features = ParseFeatureFlags(image.featureText);
  if (!features) {
    throw ToolError("damaged: its announced features \"" + image.featureText +
                    "\" are not eight hexadecimal digits of known features");
  }
  return *features;
}

std::uint32_t ReadableFeatures(const StubImage& image) {
  // A stub with a feature slot but no readable-features text is taken to honour
  // FeatureIntegrityRecord alone; one with neither honours none.
  if (image.readableText.empty()) return image.featureSlotLength != 0 ? std::uint32_t{FeatureIntegrityRecord} : 0u;
  const std::optional<std::uint32_t> features = ParseFeatureFlags(image.readableText);
  if (!features) {
    throw ToolError("damaged: the features it honours \"" + image.readableText +
                    "\" are not eight hexadecimal digits of known features");
  }
  return *features;
}

std::string FormatArchiveOffset(std::uint32_t offset) {
  std::string digits = std::to_string(offset);
  const auto width = static_cast<std::size_t>(ArchiveOffsetDigits);
  if (digits.size() > width) throw ToolError("archive offset " + digits + " needs more than nine digits");
  // Pads with zeros on the left to ArchiveOffsetDigits: with nine digits, 1234 becomes 000001234.
  return std::string(width - digits.size(), '0') + digits;
}

namespace {

// Writes text over a slot of exactly its length (UTF-16LE in a PE stub, ASCII in an ELF
// one) and clears the PE CheckSum field, which no longer holds.
void WriteSlot(std::span<std::uint8_t> stub, const StubImage& image, std::uint64_t position, std::size_t length,
               std::string_view text, const char* what) {
  const std::size_t unit = image.IsPe() ? 2 : 1;
  // The text must be exactly the slot's length and must fit in the stub; in a PE stub each
  // character takes two bytes, with the high byte zero.
  if (length != text.size() || position > stub.size() || stub.size() - position < text.size() * unit) {
    throw ToolError(std::string("the stub has no ") + std::to_string(text.size()) + "-character " + what + " slot");
  }
  std::uint8_t* slot = stub.data() + position;
  for (std::size_t i = 0; i < text.size(); ++i) {
    slot[i * unit] = static_cast<std::uint8_t>(text[i]);
    if (unit == 2) slot[i * unit + 1] = 0;
  }
  // Any patch invalidates the checksum, so the real one must be stored after the last slot is
  // written.
  if (image.hasChecksum) StoreChecksum(stub, image, 0);
}

}  // namespace

void PatchArchiveOffset(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t offset) {
  WriteSlot(stub, image, image.offsetSlot, image.offsetSlotLength, FormatArchiveOffset(offset), "archive offset");
}

std::vector<std::string> FeatureNames(std::uint32_t features) {
  std::vector<std::string> names;
  // Names come in a fixed order, and bits with no name are left out.
  if (features & FeatureIntegrityRecord) names.emplace_back("integrityRecord");
  if (features & FeatureUnicodeNames) names.emplace_back("unicodeNames");
  if (features & FeatureCommandLine) names.emplace_back("commandLine");
  return names;
}

void PatchFeatureFlags(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t features) {
  // Zero features write nothing, so even a stub without a feature slot passes.
  if (features == 0) return;
  if (image.featureSlotLength == 0) {
    throw ToolError("the stub is of an older kind that cannot announce the installer's features; "
                    "build with the stub of this version");
  }
  WriteSlot(stub, image, image.featureSlot, image.featureSlotLength, FeatureFlagsText(features).data(),
            "feature announcement");
}

void StoreChecksum(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t checksum) {
  // Refuses a position whose four bytes would not fit in the stub; the sum is written
  // little-endian.
  if (!image.hasChecksum || image.checksumPosition > stub.size() || stub.size() - image.checksumPosition < 4) {
    throw ToolError("the stub has no CheckSum field");
  }
  StoreLittleEndian(checksum, &stub[image.checksumPosition]);
}

}  // namespace lzsfx
