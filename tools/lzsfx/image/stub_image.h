// The stub program as a file: where its image ends, where the nine-digit archive offset
// (string resource 1), the announced features (string resource 2) and the features the
// stub honours (string resource 3) are kept, and how to patch the first two
// (common/stub_layout.h). Windows stubs (PE32 and PE32+) keep them in their resource
// directory: RT_STRING, block 1 (strings 0..15), first language, second to fourth counted
// UTF-16 string. POSIX stubs (ELF, 32 and 64-bit) keep them in the sections
// `.lzsfx_offset`, `.lzsfx_features` and `.lzsfx_reads`, found by name in the section
// headers, as ASCII digits and a zero, and their texts in the section `.lzsfx_texts`. A
// stub of an older builder has no announcement slot and no texts slot.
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

#include "archive/catalog_format.h"
#include "common/stub_layout.h"
#include "files/tool_error.h"
#include "image/header_reader.h"
#include "image/image_format.h"

namespace lzsfx {

struct StubImage {
  ImageFormat format = ImageFormat::Pe32;
  std::uint64_t imageEnd = 0;          // PE: end of the last section's raw data; ELF: end of
                                       // the last section, header table or program header table
  std::uint64_t offsetSlot = 0;        // file position of the offset text
  std::size_t offsetSlotLength = 0;    // characters the slot holds (9 in a usable stub)
  std::string offsetText;              // the slot's text; non-ASCII characters become '?'
  std::uint64_t featureSlot = 0;       // file position of the announced features' text
  std::size_t featureSlotLength = 0;   // characters it holds (8); 0: an older stub without it
  std::string featureText;             // as offsetText
  std::string readableText;            // string 3, as offsetText; empty when the stub has none
  std::uint64_t textsSlot = 0;         // ELF: file position of the section .lzsfx_texts
  std::size_t textsSlotSize = 0;       // its bytes; 0: no such slot (PE, an older ELF stub)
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

// The features the file announces (InstallerFeature bits): 0 for a stub without the slot
// and for the placeholder. Throws ToolError when the slot's text does not parse or names a
// feature this program does not know: the file is damaged.
std::uint32_t AnnouncedFeatures(const StubImage& image);

// The features the stub honours when an installer announces them (InstallerFeature bits):
// its string 3; without it, the integrity record for a stub with the announcement slot and
// nothing for an older one. Throws ToolError when string 3 does not parse.
std::uint32_t ReadableFeatures(const StubImage& image);

// The JSON-style names of the features in a mask, in bit order: "integrityRecord",
// "unicodeNames", "commandLine".
std::vector<std::string> FeatureNames(std::uint32_t features);

// Writes the announcement into the slot of a stub held in memory, as PatchArchiveOffset
// writes the offset. Announcing nothing (0) leaves the stub alone, so that older stubs
// keep working; anything else throws ToolError when the stub has no slot.
void PatchFeatureFlags(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t features);

// "000046592": the offset as nine decimal digits with leading zeros.
std::string FormatArchiveOffset(std::uint32_t offset);

// Writes the offset into the slot of a stub held in memory (UTF-16LE for PE, ASCII for ELF).
// For a PE stub the CheckSum field is set to 0: the caller computes the checksum over the
// finished file (image/pe_checksum.h) and stores it with StoreChecksum.
void PatchArchiveOffset(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t offset);

// Stores a checksum in the CheckSum field of a PE stub held in memory.
void StoreChecksum(std::span<std::uint8_t> stub, const StubImage& image, std::uint32_t checksum);

}  // namespace lzsfx
