// The PE image of a Windows stub: its headers and sections, and its resources as a tree
// that can be read, changed and written back.
//
// Reading: the resource directory is walked through its three levels (type, name,
// language) and nothing deeper; every position is checked against the file before it is
// followed, every directory is read once, and the number of resources, their bytes and
// their names' lengths are capped, so a hostile file ends in ToolError, never in a read
// outside the file or a walk longer than its size. A directory whose ids are out of order
// or repeated, or whose names repeat, is refused as well: Windows searches it by bisection
// and could find another entry than the walk does.
//
// Writing: ReplaceResources gives a copy of an image whose resource directory points at a
// freshly laid out resource section. When the section that holds the resources is the last
// one of the image it is rewritten in place; otherwise a new last section is added (the old
// resource bytes stay, unreferenced). The CheckSum field reads 0 afterwards: the caller
// computes the checksum over the finished file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/stub_image.h"
#include "common/utf16_text.h"  // Utf8FromUtf16

namespace lzsfx {

// Resource type ids.
inline constexpr std::uint16_t RtIcon = 3;
inline constexpr std::uint16_t RtDialog = 5;
inline constexpr std::uint16_t RtString = 6;
inline constexpr std::uint16_t RtGroupIcon = 14;
inline constexpr std::uint16_t RtVersion = 16;
inline constexpr std::uint16_t RtManifest = 24;

inline constexpr std::uint16_t LanguageNeutral = 0;
inline constexpr std::uint16_t LanguageEnglishUs = 0x0409;

struct PeSection {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawPointer = 0;
  std::uint32_t characteristics = 0;
};

// The CheckSum field's position within the optional header, the same for PE32 and PE32+.
inline constexpr std::uint64_t OptionalCheckSum = 64;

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

// A resource type or name: an id, or a name.
struct ResourceKey {
  std::uint16_t id = 0;
  bool named = false;
  std::u16string name;

  bool operator==(const ResourceKey&) const = default;
};

struct ResourceItem {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = LanguageNeutral;
  std::uint32_t codePage = 0;
  std::vector<std::uint8_t> data;
  std::uint64_t filePosition = 0;  // where the data was read from; 0 for new items
};

class ResourceTree {
 public:
  std::vector<ResourceItem>& Items() { return items_; }
  const std::vector<ResourceItem>& Items() const { return items_; }

  // The first item (in directory order) of the type and id, whatever its language.
  const ResourceItem* Find(std::uint16_t type, std::uint16_t id) const;
  // How many languages the item of the type and id is there in.
  std::size_t Languages(std::uint16_t type, std::uint16_t id) const;
  // Replaces every language of the item's type and name by the item.
  void Put(ResourceItem item);
  void RemoveType(std::uint16_t type);
  // An id of the type that no item uses yet, from 1 up.
  std::uint16_t UnusedId(std::uint16_t type) const;

 private:
  std::vector<ResourceItem> items_;
};

// The image's resources; an empty tree when it has no resource directory.
ResourceTree ReadResourceTree(const ByteSource& file, const PeHeaders& pe);

// The resources laid out as the raw data of a section that starts at sectionRva.
std::vector<std::uint8_t> LayOutResourceSection(const ResourceTree& tree, std::uint32_t sectionRva);

// A copy of a PE image (nothing appended, not signed) with its resources replaced.
std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> image, const ResourceTree& tree);

// UTF-16 from UTF-8 for the texts that resources hold (back: Utf8FromUtf16). Throws
// ToolError for UTF-8 that is not well formed.
std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace lzsfx
