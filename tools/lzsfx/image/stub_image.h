// The stub program as a file: where its image ends, where the nine-digit archive offset
// (string resource 1) is kept, and how to patch it. Windows stubs (PE32 and PE32+) keep the
// offset in their resource directory: RT_STRING, block 1 (strings 0..15), first language,
// second counted UTF-16 string. POSIX stubs (ELF, 32 and 64-bit) keep it in the section
// `.lzsfx_offset`, found by name in the section headers, as nine ASCII digits and a zero.
//
// Contract: everything is found by walking the headers, never by searching bytes. Every
// offset read from the file is checked against the file's size before it is followed, so
// a truncated or hostile file ends in a ToolError with a message naming what is wrong,
// never in a read outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/catalog_format.h"  // ArchiveOffsetDigits
#include "files/byte_source.h"
#include "files/tool_error.h"
#include "image/header_reader.h"
#include "image/image_format.h"

namespace lzsfx {

using tool::ToolError;

// What a stub's slot holds before an archive is appended (ArchiveOffsetDigits zeros).
inline constexpr const char* ArchiveOffsetPlaceholder = "000000000";

struct StubImage {
  ImageFormat format = ImageFormat::Pe32;
  std::uint64_t imageEnd = 0;          // PE: end of the last section's raw data; ELF: end of
                                       // the last section, header table or program header table
  std::uint64_t offsetSlot = 0;        // file position of the offset text
  std::size_t offsetSlotLength = 0;    // characters the slot holds (9 in a usable stub)
  std::string offsetText;              // the slot's text; non-ASCII characters become '?'
  bool hasChecksum = false;            // PE: the optional header's CheckSum field
  std::uint64_t checksumPosition = 0;
  FileRegion certificateTable;         // PE: Authenticode signature, size 0 when unsigned

  bool IsPe() const { return format == ImageFormat::Pe32 || format == ImageFormat::Pe32Plus; }
};

// Walks the headers of a PE or ELF file. Throws ToolError when the file is neither,
// is cut short, or has no offset slot.
StubImage InspectImage(const ByteSource& file);

// The archive offset as the stub reads it (ParseDecimal of the slot's text). Throws
// ToolError when the text does not convert or the value is negative.
std::int32_t StoredArchiveOffset(const StubImage& image);

// Where the archive of a self-extracting file ends: before the certificate table of a
// signed PE file (a signature is added after the archive), else at the end of the file.
std::uint64_t ArchiveRegionEnd(const StubImage& image, std::uint64_t fileSize);

// Throws ToolError unless the file is a stub that an archive can be appended to:
// the slot holds the placeholder, nothing follows the image, and it is not signed.
void CheckFreshStub(const StubImage& image, std::uint64_t fileSize);

// "000046592": the offset as nine decimal digits with leading zeros.
std::string FormatArchiveOffset(std::uint32_t offset);

// Writes the offset into the slot of a stub held in memory (UTF-16LE for PE, ASCII for ELF).
// For a PE stub the CheckSum field is set to 0: the caller computes the checksum over the
// finished file (PeChecksum) and stores it with StoreChecksum.
void PatchArchiveOffset(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t offset);

// Stores a checksum in the CheckSum field of a PE stub held in memory.
void StoreChecksum(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t checksum);

}  // namespace lzsfx
