#include "image/pe_resources.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/code_page.h"
#include "image/pe_layout.h"

namespace lzsfx {
namespace {

using namespace pe_layout;


// Caps on what a (possibly hostile) file makes us read: a directory may be shared by many
// entries, so without them a small file could describe an endless tree.
constexpr std::size_t MaxResourceItems = 4096;
constexpr std::uint64_t MaxResourceBytes = 16u << 20;

[[noreturn]] void Fail(const std::string& message) { throw ToolError(message); }

// Walks the resource directory of one image; positions are file positions.
class ResourceWalker {
 public:
  ResourceWalker(const ByteSource& file, const PeHeaders& pe, ResourceTree& tree) : in_(file), pe_(pe), tree_(tree) {}

  void Walk(const FileRegion& directory) {
    const PeSection* section = SectionHolding(pe_, directory.offset, DirectoryHeaderSize);
    if (section == nullptr) Fail("its resource directory lies outside the raw data of every section");
    base_ = section->rawPointer + (directory.offset - section->virtualAddress);
    limit_ = std::min<std::uint64_t>(section->rawPointer + std::uint64_t{section->rawSize}, in_.Size());
    ResourceItem item;
    for (const Entry& type : Entries(0)) {
      item.type = type.key;
      for (const Entry& name : Entries(Subdirectory(type, "resource type"))) {
        item.name = name.key;
        for (const Entry& language : Entries(Subdirectory(name, "resource name"))) {
          if (language.key.named) Fail("a resource language is a name");
          if (language.offsetToData & SubdirectoryBit) Fail("its resource tree is deeper than three levels");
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
    if (offset > limit_ - base_ || length > limit_ - base_ - offset) {
      Fail(std::string("its ") + what + " lies outside the resource section");
    }
    return base_ + offset;
  }

  std::vector<Entry> Entries(std::uint64_t directoryOffset) const {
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
        if (name > 0xFFFF) Fail("a resource id is larger than 65535");
        e.key.id = static_cast<std::uint16_t>(name);
      }
      entries.push_back(std::move(e));
    }
    return entries;
  }

  std::u16string ReadName(std::uint32_t offset) const {
    const std::uint16_t length = in_.U16(At(offset, 2, "resource name"), "resource name");
    const std::uint64_t text = At(offset + 2u, std::uint64_t{length} * 2, "resource name");
    std::u16string name;
    for (std::uint16_t i = 0; i < length; ++i) name.push_back(static_cast<char16_t>(in_.U16(text + i * 2u, "resource name")));
    return name;
  }

  static std::uint64_t Subdirectory(const Entry& entry, const char* what) {
    if (!(entry.offsetToData & SubdirectoryBit)) Fail(std::string("its ") + what + " entry is not a resource directory");
    return entry.offsetToData & ~SubdirectoryBit;
  }

  void ReadData(std::uint32_t dataEntryOffset, ResourceItem& item) {
    const std::uint64_t dataEntry = At(dataEntryOffset, DataEntrySize, "resource data entry");
    const std::uint32_t rva = in_.U32(dataEntry, "resource data entry");
    const std::uint32_t size = in_.U32(dataEntry + 4, "resource data entry");
    item.codePage = in_.U32(dataEntry + 8, "resource data entry");
    if (tree_.Items().size() >= MaxResourceItems || size > MaxResourceBytes - bytes_) {
      Fail("its resources are larger than a stub's resources can be");
    }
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
};

}  // namespace

const ResourceItem* ResourceTree::Find(std::uint16_t type, std::uint16_t id) const {
  for (const ResourceItem& item : items_) {
    if (item.type == ResourceKey{type, false, {}} && item.name == ResourceKey{id, false, {}}) return &item;
  }
  return nullptr;
}

void ResourceTree::Put(ResourceItem item) {
  std::erase_if(items_, [&](const ResourceItem& old) { return old.type == item.type && old.name == item.name; });
  items_.push_back(std::move(item));
}

void ResourceTree::RemoveType(std::uint16_t type) {
  std::erase_if(items_, [&](const ResourceItem& item) { return item.type == ResourceKey{type, false, {}}; });
}

std::uint16_t ResourceTree::UnusedId(std::uint16_t type) const {
  for (std::uint32_t id = 1; id <= 0xFFFF; ++id) {
    if (Find(type, static_cast<std::uint16_t>(id)) == nullptr) return static_cast<std::uint16_t>(id);
  }
  Fail("every resource id is taken");
}

ResourceTree ReadResourceTree(const ByteSource& file, const PeHeaders& pe) {
  ResourceTree tree;
  const FileRegion directory = DataDirectory(file, pe, ResourceDirectoryIndex);
  if (directory.offset == 0 || directory.size == 0) return tree;
  ResourceWalker(file, pe, tree).Walk(directory);
  return tree;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> c = NextCodePoint(utf8, pos);
    if (!c) Fail("the text is not UTF-8");
    if (*c < 0x10000) {
      out.push_back(static_cast<char16_t>(*c));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace lzsfx
