/*
 * Reads a PE image's resource directory into a flat ResourceTree, and edits that tree.
 * ReadResourceTree takes the resource data directory and hands it to ResourceWalker. The walker
 * descends the type, name and language levels, checks each directory's bounds and entry order,
 * caps total items, bytes and name characters, and copies each item's data out of the file. The
 * ResourceTree methods find, count, replace and remove items by numeric type and id.
 */
#include "image/pe_resources.h"

#include <algorithm>
#include <set>

#include "common/code_page.h"
#include "image/pe_layout.h"

namespace lzsfx {
namespace {

using namespace pe_layout;

// Caps on what a (possibly hostile) file makes us read: a directory may be shared by many
// entries, so without them a small file could describe an endless tree.
constexpr std::size_t MaxResourceItems = 4096;
constexpr std::uint64_t MaxResourceBytes = 16u << 20;
constexpr std::size_t MaxResourceNameCharacters = 1u << 16;  // of all names read

// Walks the resource directory of one image; positions are file positions.
class ResourceWalker {
 public:
  ResourceWalker(const ByteSource& file, const PeHeaders& pe, ResourceTree& tree) : in_(file), pe_(pe), tree_(tree) {}

  void Walk(const FileRegion& directory) {
    // The directory's address is an RVA; the section holding its first 16 bytes fixes where
    // directory offsets start and how far they may reach.
    const PeSection* section = SectionHolding(pe_, directory.offset, DirectoryHeaderSize);
    if (section == nullptr) FailPeImage("its resource directory lies outside the raw data of every section");
    base_ = section->rawPointer + (directory.offset - section->virtualAddress);
    // The limit is also held to the file's size, so a raw size that reaches past the file still
    // leaves every read inside it.
    limit_ = std::min<std::uint64_t>(section->rawPointer + std::uint64_t{section->rawSize}, in_.Size());
    ResourceItem item;
    // item is reused: the type and name set at the outer levels stay while each language fills in
    // the rest, and ReadData pushes a copy.
    for (const Entry& type : Entries(0)) {
      item.type = type.key;
      for (const Entry& name : Entries(Subdirectory(type, "resource type"))) {
        item.name = name.key;
        for (const Entry& language : Entries(Subdirectory(name, "resource name"))) {
          if (language.key.named) FailPeImage("a resource language is a name");
          if (language.offsetToData & SubdirectoryBit) FailPeImage("its resource tree is deeper than three levels");
          item.language = language.key.id;
          ReadData(language.offsetToData, item);
        }
      }
    }
  }

 private:
  struct Entry {
    ResourceKey key;
    std::uint32_t offsetToData = 0;
  };

  // A position `offset` bytes into the directory, with `length` bytes inside its section.
  std::uint64_t At(std::uint64_t offset, std::uint64_t length, const char* what) const {
    // Both tests subtract from the room left, so a large offset or length from the file cannot
    // wrap; base 0x400, limit 0x600 and offset 0x1F8 leave room for 8 bytes.
    if (offset > limit_ - base_ || length > limit_ - base_ - offset) {
      FailPeImage(std::string("its ") + what + " lies outside the resource section");
    }
    return base_ + offset;
  }

  // hostile input: the loader finds an id by a binary search over ascending ids, so ids out
  // of order or given twice could let Windows find another entry than this walk does; and
  // a directory reached twice would let a small file describe an endless tree, so every
  // directory is read once and the walk is bounded by the section's size.
  std::vector<Entry> Entries(std::uint64_t directoryOffset) {
    // A subdirectory that is shared or loops back fails on its second visit instead of being
    // walked again.
    if (!directories_.insert(directoryOffset).second) FailPeImage("a resource directory is reached twice");
    const std::uint64_t directory = At(directoryOffset, DirectoryHeaderSize, "resource directory");
    const std::uint32_t named = in_.U16(directory + 12, "resource directory");
    const std::uint32_t ids = in_.U16(directory + 14, "resource directory");
    const std::uint64_t first = At(directoryOffset + DirectoryHeaderSize,
                                   std::uint64_t{named + ids} * DirectoryEntrySize, "resource directory");
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < named + ids; ++i) {
      const std::uint64_t entry = first + std::uint64_t{i} * DirectoryEntrySize;
      const std::uint32_t name = in_.U32(entry, "resource directory");
      Entry e;
      e.offsetToData = in_.U32(entry + 4, "resource directory");
      if (name & NamedEntryBit) {
        e.key.named = true;
        e.key.name = ReadName(name & ~NamedEntryBit);
      } else {
        if (name > 0xFFFF) FailPeImage("a resource id is larger than 65535");
        if (i < named) FailPeImage("a resource directory gives an id among its names");
        e.key.id = static_cast<std::uint16_t>(name);
        // The first id, at i == named, has nothing before it; each later id must be strictly
        // greater than the previous one, which rules out both repeats and disorder.
        if (i > named && e.key.id <= entries.back().key.id) FailPeImage("a resource directory's ids are out of order or given twice");
      }
      if (e.key.named && i >= named) FailPeImage("a resource directory gives a name among its ids");
      if (e.key.named && std::any_of(entries.begin(), entries.end(), [&](const Entry& other) { return other.key == e.key; })) {
        FailPeImage("a resource directory gives a name twice");
      }
      entries.push_back(std::move(e));
    }
    return entries;
  }

  std::u16string ReadName(std::uint32_t offset) {
    const std::uint16_t length = in_.U16(At(offset, 2, "resource name"), "resource name");
    // The test subtracts from what remains of the cap, so the sum cannot wrap, and nameCharacters_
    // never passes the cap.
    if (length > MaxResourceNameCharacters - nameCharacters_) FailPeImage("its resource names are longer than a stub's can be");
    nameCharacters_ += length;
    // Exactly length UTF-16 units, two bytes each, are read after the two-byte count.
    const std::uint64_t text = At(offset + 2u, std::uint64_t{length} * 2, "resource name");
    std::u16string name;
    for (std::uint16_t i = 0; i < length; ++i) name.push_back(static_cast<char16_t>(in_.U16(text + i * 2u, "resource name")));
    return name;
  }

  static std::uint64_t Subdirectory(const Entry& entry, const char* what) {
    if (!(entry.offsetToData & SubdirectoryBit)) FailPeImage(std::string("its ") + what + " entry is not a resource directory");
    return entry.offsetToData & ~SubdirectoryBit;
  }

  void ReadData(std::uint32_t dataEntryOffset, ResourceItem& item) {
    const std::uint64_t dataEntry = At(dataEntryOffset, DataEntrySize, "resource data entry");
    const std::uint32_t rva = in_.U32(dataEntry, "resource data entry");
    const std::uint32_t size = in_.U32(dataEntry + 4, "resource data entry");
    item.codePage = in_.U32(dataEntry + 8, "resource data entry");
    // Both caps are checked before anything is copied, so the item count and byte total never pass
    // them.
    if (tree_.Items().size() >= MaxResourceItems || size > MaxResourceBytes - bytes_) {
      FailPeImage("its resources are larger than a stub's resources can be");
    }
    // A data entry holds an RVA, which may lie in any section, not only the one holding the
    // directory.
    item.filePosition = RvaToFile(pe_, rva, size, "resource data");
    item.data.resize(size);
    in_.Bytes(item.filePosition, item.data, "resource data");
    bytes_ += size;
    tree_.Items().push_back(item);
  }

  HeaderReader in_;
  const PeHeaders& pe_;
  ResourceTree& tree_;
  std::uint64_t base_ = 0;
  std::uint64_t limit_ = 0;
  std::uint64_t bytes_ = 0;
  std::set<std::uint64_t> directories_;  // offsets of the directories read
  std::size_t nameCharacters_ = 0;
};

}  // namespace

const ResourceItem* ResourceTree::Find(std::uint16_t type, std::uint16_t id) const {
  for (const ResourceItem& item : items_) {
    // Only numeric keys match, because a key built with named false and an empty name equals only
    // an item keyed by that id.
    if (item.type == ResourceKey{type, false, {}} && item.name == ResourceKey{id, false, {}}) return &item;
  }
  return nullptr;
}

std::size_t ResourceTree::Languages(std::uint16_t type, std::uint16_t id) const {
  return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [&](const ResourceItem& item) {
    return item.type == ResourceKey{type, false, {}} && item.name == ResourceKey{id, false, {}};
  }));
}

void ResourceTree::Put(ResourceItem item) {
  // Every language of the same type and name is dropped, so the new item becomes their only entry.
  std::erase_if(items_, [&](const ResourceItem& old) { return old.type == item.type && old.name == item.name; });
  items_.push_back(std::move(item));
}

void ResourceTree::RemoveType(std::uint16_t type) {
  std::erase_if(items_, [&](const ResourceItem& item) { return item.type == ResourceKey{type, false, {}}; });
}

std::uint16_t ResourceTree::UnusedId(std::uint16_t type) const {
  // Returns the lowest free id from 1 upward; the counter is 32 bits so the loop can end after
  // 65535 instead of wrapping.
  for (std::uint32_t id = 1; id <= 0xFFFF; ++id) {
    if (Find(type, static_cast<std::uint16_t>(id)) == nullptr) return static_cast<std::uint16_t>(id);
  }
  FailPeImage("every resource id is taken");
}

ResourceTree ReadResourceTree(const ByteSource& file, const PeHeaders& pe) {
  ResourceTree tree;
  const FileRegion directory = DataDirectory(file, pe, ResourceDirectoryIndex);
  // Either an address or a size of zero means there is no resource directory, and the tree stays
  // empty.
  if (directory.offset == 0 || directory.size == 0) return tree;
  ResourceWalker(file, pe, tree).Walk(directory);
  return tree;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::optional<std::u16string> utf16 = TryUtf16FromUtf8(utf8);
  // TryUtf16FromUtf8 gives no value for invalid UTF-8, and that is turned into a ToolError here.
  if (!utf16) FailPeImage("the text is not UTF-8");
  return std::move(*utf16);
}

}  // namespace lzsfx
