// The headers and sections of a PE image (a Windows stub).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/header_reader.h"
#include "image/image_format.h"

namespace lzsfx {

// A PE image the tools cannot read or change: throws ToolError(message).
[[noreturn]] void FailPeImage(const std::string& message);

struct PeSection {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawPointer = 0;
  std::uint32_t characteristics = 0;
};

struct PeHeaders {
  ImageFormat format = ImageFormat::Pe32;
  std::uint64_t optionalHeader = 0;     // file position
  std::uint32_t sizeOfHeaders = 0;
  std::uint32_t sectionAlignment = 0;
  std::uint32_t fileAlignment = 0;
  std::uint64_t sectionTable = 0;       // file position of the first section header
  std::vector<PeSection> sections;
  std::uint32_t directoryCount = 0;     // data directories that fit the optional header
  std::uint64_t directories = 0;        // file position of data directory 0
};

// Throws ToolError when the file is no PE image or its headers are cut short.
PeHeaders ReadPeHeaders(const ByteSource& file);

// Data directory `index` ({RVA or file offset, size}); {0, 0} when the header has none.
FileRegion DataDirectory(const ByteSource& file, const PeHeaders& pe, std::uint32_t index);

// The end of the last section's raw data (at least the headers' end).
std::uint64_t PeImageEnd(const PeHeaders& pe);

// The section whose raw data holds the RVA range, or nullptr.
const PeSection* SectionHolding(const PeHeaders& pe, std::uint64_t rva, std::uint64_t length);

// The file position of an RVA range; throws ToolError naming `what` when no section's raw
// data holds it.
std::uint64_t RvaToFile(const PeHeaders& pe, std::uint64_t rva, std::uint64_t length, const char* what);

}  // namespace lzsfx
