// The resources of a Windows stub's PE image as a tree that can be read and changed
// (image/resource_replacement.h writes it back).
//
// The resource directory is walked through its three levels (type, name,
// language) and nothing deeper; every position is checked against the file before it is
// followed, every directory is read once, and the number of resources, their bytes and
// their names' lengths are capped, so a hostile file ends in ToolError, never in a read
// outside the file or a walk longer than its size. A directory whose ids are out of order
// or repeated, or whose names repeat, is refused as well: Windows searches it by bisection
// and could find another entry than the walk does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf16_text.h"  // Utf8FromUtf16
#include "image/pe_headers.h"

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

// UTF-16 from UTF-8 for the texts that resources hold (back: Utf8FromUtf16). Throws
// ToolError for UTF-8 that is not well formed.
std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace lzsfx
