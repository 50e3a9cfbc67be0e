// Where the fields of a PE image and of its resource directory lie, in bytes, for the
// readers and writers of image/.
#pragma once

#include <cstdint>

namespace lzsfx::pe_layout {

// Headers.
inline constexpr std::uint64_t DosNewHeaderField = 0x3C;  // e_lfanew
inline constexpr std::uint64_t CoffHeaderSize = 20;
inline constexpr std::uint64_t CoffSectionCount = 2;       // within the COFF header
inline constexpr std::uint64_t CoffOptionalHeaderSize = 16;
inline constexpr std::uint16_t Pe32Magic = 0x10B;
inline constexpr std::uint16_t Pe32PlusMagic = 0x20B;
// Within the optional header, the same for PE32 and PE32+.
inline constexpr std::uint64_t OptionalSizeOfInitializedData = 8;
inline constexpr std::uint64_t OptionalSectionAlignment = 32;
inline constexpr std::uint64_t OptionalFileAlignment = 36;
inline constexpr std::uint64_t OptionalSizeOfImage = 56;
inline constexpr std::uint64_t OptionalSizeOfHeaders = 60;
inline constexpr std::uint64_t OptionalCheckSum = 64;
inline constexpr std::uint64_t Pe32DirectoryCount = 92;    // NumberOfRvaAndSizes
inline constexpr std::uint64_t Pe32PlusDirectoryCount = 108;
inline constexpr std::uint64_t SectionHeaderSize = 40;
inline constexpr std::uint32_t ResourceDirectoryIndex = 2;
inline constexpr std::uint32_t CertificateDirectoryIndex = 4;  // its "address" is a file offset
inline constexpr std::uint32_t DebugDirectoryIndex = 6;        // its entries hold file offsets

// The resource directory.
inline constexpr std::uint32_t DirectoryHeaderSize = 16;
inline constexpr std::uint32_t DirectoryEntrySize = 8;
inline constexpr std::uint32_t DataEntrySize = 16;
inline constexpr std::uint32_t SubdirectoryBit = 0x80000000;
inline constexpr std::uint32_t NamedEntryBit = 0x80000000;
inline constexpr std::uint32_t DataAlignment = 8;

inline constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace lzsfx::pe_layout
