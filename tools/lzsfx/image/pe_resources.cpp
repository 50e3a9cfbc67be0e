#include "image/pe_resources.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "common/code_page.h"

namespace lzsfx {
namespace {

// PE layout: offsets of the fields we use, in bytes.
constexpr std::uint64_t DosNewHeaderField = 0x3C;  // e_lfanew
constexpr std::uint64_t CoffHeaderSize = 20;
constexpr std::uint64_t CoffSectionCount = 2;       // within the COFF header
constexpr std::uint64_t CoffOptionalHeaderSize = 16;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
// Within the optional header, the same for PE32 and PE32+.
constexpr std::uint64_t OptionalSizeOfInitializedData = 8;
constexpr std::uint64_t OptionalSectionAlignment = 32;
constexpr std::uint64_t OptionalFileAlignment = 36;
constexpr std::uint64_t OptionalSizeOfImage = 56;
constexpr std::uint64_t OptionalSizeOfHeaders = 60;
constexpr std::uint64_t Pe32DirectoryCount = 92;    // NumberOfRvaAndSizes
constexpr std::uint64_t Pe32PlusDirectoryCount = 108;
constexpr std::uint64_t SectionHeaderSize = 40;
constexpr std::uint32_t ResourceDirectoryIndex = 2;
constexpr std::uint32_t LargestAlignment = 0x100000;
constexpr std::uint32_t WindowsRawDataBoundary = 512;
// IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ, as linkers mark .rsrc.
constexpr std::uint32_t ResourceSectionCharacteristics = 0x40000040;
constexpr const char* ResourceSectionName = ".rsrc";
constexpr const char* ReplacedResourceSectionName = ".rsrc0";

// Resource directory layout.
constexpr std::uint32_t DirectoryHeaderSize = 16;
constexpr std::uint32_t DirectoryEntrySize = 8;
constexpr std::uint32_t DataEntrySize = 16;
constexpr std::uint32_t SubdirectoryBit = 0x80000000;
constexpr std::uint32_t NamedEntryBit = 0x80000000;
constexpr std::uint32_t DataAlignment = 8;
// Caps on what a (possibly hostile) file makes us read: a directory may be shared by many
// entries, so without them a small file could describe an endless tree.
constexpr std::size_t MaxResourceItems = 4096;
constexpr std::uint64_t MaxResourceBytes = 16u << 20;
constexpr std::size_t MaxResourceNameCharacters = 1u << 16;  // of all names read

[[noreturn]] void Fail(const std::string& message) { throw ToolError(message); }

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool IsUsableAlignment(std::uint32_t alignment) {
  return alignment != 0 && alignment <= LargestAlignment && (alignment & (alignment - 1)) == 0;
}

// The section whose raw data holds the RVA range, or nullptr.
const PeSection* SectionHolding(const PeHeaders& pe, std::uint64_t rva, std::uint64_t length) {
  for (const PeSection& s : pe.sections) {
    const std::uint64_t rawSpan = std::min<std::uint64_t>(s.rawSize, s.virtualSize ? s.virtualSize : s.rawSize);
    if (rva >= s.virtualAddress && rva + length <= s.virtualAddress + rawSpan) return &s;
  }
  return nullptr;
}

std::uint64_t RvaToFile(const PeHeaders& pe, std::uint64_t rva, std::uint64_t length, const char* what) {
  const PeSection* section = SectionHolding(pe, rva, length);
  if (section == nullptr) Fail(std::string("its ") + what + " lies outside the raw data of every section");
  return section->rawPointer + (rva - section->virtualAddress);
}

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

  // hostile input: the loader finds an id by a binary search over ascending ids, so ids out
  // of order or given twice could let Windows find another entry than this walk does; and
  // a directory reached twice would let a small file describe an endless tree, so every
  // directory is read once and the walk is bounded by the section's size.
  std::vector<Entry> Entries(std::uint64_t directoryOffset) {
    if (!directories_.insert(directoryOffset).second) Fail("a resource directory is reached twice");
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
        if (i < named) Fail("a resource directory gives an id among its names");
        e.key.id = static_cast<std::uint16_t>(name);
        if (i > named && e.key.id <= entries.back().key.id) Fail("a resource directory's ids are out of order or given twice");
      }
      if (e.key.named && i >= named) Fail("a resource directory gives a name among its ids");
      if (e.key.named && std::any_of(entries.begin(), entries.end(), [&](const Entry& other) { return other.key == e.key; })) {
        Fail("a resource directory gives a name twice");
      }
      entries.push_back(std::move(e));
    }
    return entries;
  }

  std::u16string ReadName(std::uint32_t offset) {
    const std::uint16_t length = in_.U16(At(offset, 2, "resource name"), "resource name");
    if (length > MaxResourceNameCharacters - nameCharacters_) Fail("its resource names are longer than a stub's can be");
    nameCharacters_ += length;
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
  std::set<std::uint64_t> directories_;  // offsets of the directories read
  std::size_t nameCharacters_ = 0;
};

// Directory order: named entries first, by name, then ids in ascending order.
bool KeyBefore(const ResourceKey& a, const ResourceKey& b) {
  const bool aNamed = a.named, bNamed = b.named;
  if (aNamed != bNamed) return aNamed;
  if (aNamed) return a.name < b.name;
  return a.id < b.id;
}

struct NameGroup {
  ResourceKey name;
  std::vector<const ResourceItem*> languages;
};
struct TypeGroup {
  ResourceKey type;
  std::vector<NameGroup> names;
};

std::vector<TypeGroup> GroupItems(const ResourceTree& tree) {
  std::vector<const ResourceItem*> sorted;
  for (const ResourceItem& item : tree.Items()) sorted.push_back(&item);
  std::stable_sort(sorted.begin(), sorted.end(), [](const ResourceItem* a, const ResourceItem* b) {
    if (!(a->type == b->type)) return KeyBefore(a->type, b->type);
    if (!(a->name == b->name)) return KeyBefore(a->name, b->name);
    return a->language < b->language;
  });
  std::vector<TypeGroup> types;
  for (const ResourceItem* item : sorted) {
    if (types.empty() || !(types.back().type == item->type)) types.push_back({item->type, {}});
    std::vector<NameGroup>& names = types.back().names;
    if (names.empty() || !(names.back().name == item->name)) names.push_back({item->name, {}});
    names.back().languages.push_back(item);
  }
  return types;
}

class SectionBytes {
 public:
  explicit SectionBytes(std::size_t size) : bytes_(size, 0) {}
  void Put(std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t CountNamed(const std::vector<TypeGroup>& types) {
  return static_cast<std::uint32_t>(
      std::count_if(types.begin(), types.end(), [](const TypeGroup& t) { return t.type.named; }));
}
std::uint32_t CountNamed(const std::vector<NameGroup>& names) {
  return static_cast<std::uint32_t>(
      std::count_if(names.begin(), names.end(), [](const NameGroup& n) { return n.name.named; }));
}

}  // namespace

PeHeaders ReadPeHeaders(const ByteSource& file) {
  const HeaderReader in(file);
  PeHeaders pe;
  const std::uint64_t peHeader = in.U32(DosNewHeaderField, "DOS header");
  std::array<std::uint8_t, 4> signature{};
  in.Bytes(peHeader, signature, "PE header");
  if (std::memcmp(signature.data(), "PE\0\0", 4) != 0) Fail("it is an MZ file without a PE header");
  const std::uint64_t coff = peHeader + 4;
  const std::uint16_t sectionCount = in.U16(coff + CoffSectionCount, "COFF header");
  const std::uint16_t optionalSize = in.U16(coff + CoffOptionalHeaderSize, "COFF header");
  pe.optionalHeader = coff + CoffHeaderSize;
  const std::uint16_t magic = in.U16(pe.optionalHeader, "optional header");
  std::uint64_t countField = 0;
  if (magic == Pe32Magic) {
    pe.format = ImageFormat::Pe32;
    countField = Pe32DirectoryCount;
  } else if (magic == Pe32PlusMagic) {
    pe.format = ImageFormat::Pe32Plus;
    countField = Pe32PlusDirectoryCount;
  } else {
    Fail("its optional header is neither PE32 nor PE32+");
  }
  if (optionalSize < countField + 4) Fail("its optional header is too short");
  pe.sizeOfHeaders = in.U32(pe.optionalHeader + OptionalSizeOfHeaders, "optional header");
  pe.sectionAlignment = in.U32(pe.optionalHeader + OptionalSectionAlignment, "optional header");
  pe.fileAlignment = in.U32(pe.optionalHeader + OptionalFileAlignment, "optional header");
  pe.directories = pe.optionalHeader + countField + 4;
  // Only the directories that fit the optional header's declared size count.
  const std::uint64_t room = (optionalSize - countField - 4) / 8;
  pe.directoryCount = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(in.U32(pe.optionalHeader + countField, "optional header"), room));

  pe.sectionTable = pe.optionalHeader + optionalSize;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t header = pe.sectionTable + i * SectionHeaderSize;
    std::array<std::uint8_t, 8> name{};
    in.Bytes(header, name, "section table");
    PeSection section{std::string(reinterpret_cast<const char*>(name.data()),
                                  std::find(name.begin(), name.end(), 0) - name.begin()),
                      in.U32(header + 12, "section table"), in.U32(header + 8, "section table"),
                      in.U32(header + 16, "section table"), in.U32(header + 20, "section table"),
                      in.U32(header + 36, "section table")};
    pe.sections.push_back(std::move(section));
  }
  // hostile input: Windows maps raw data from the 512-byte boundary at or below the pointer,
  // and sections that share addresses leave it to the loader which one is seen; either
  // would let the tools read other bytes than the running stub sees.
  for (std::size_t i = 0; i < pe.sections.size(); ++i) {
    const PeSection& s = pe.sections[i];
    if (s.rawSize != 0 && s.rawPointer % WindowsRawDataBoundary != 0) {
      Fail("its section " + s.name + " starts its raw data off the 512-byte boundary that Windows reads from");
    }
    for (std::size_t j = 0; j < i; ++j) {
      const PeSection& other = pe.sections[j];
      const std::uint64_t end = std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, s.rawSize);
      const std::uint64_t otherEnd = std::uint64_t{other.virtualAddress} + std::max(other.virtualSize, other.rawSize);
      if (s.virtualAddress < otherEnd && other.virtualAddress < end) Fail("two of its sections share addresses");
    }
  }
  return pe;
}

FileRegion DataDirectory(const ByteSource& file, const PeHeaders& pe, std::uint32_t index) {
  if (index >= pe.directoryCount) return {};
  const HeaderReader in(file);
  return FileRegion{in.U32(pe.directories + index * 8, "data directories"),
                    in.U32(pe.directories + index * 8 + 4, "data directories")};
}

std::uint64_t PeImageEnd(const PeHeaders& pe) {
  std::uint64_t end = pe.sizeOfHeaders;
  for (const PeSection& s : pe.sections) {
    if (s.rawSize != 0) end = std::max<std::uint64_t>(end, std::uint64_t{s.rawPointer} + s.rawSize);
  }
  return end;
}

const ResourceItem* ResourceTree::Find(std::uint16_t type, std::uint16_t id) const {
  for (const ResourceItem& item : items_) {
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

std::vector<std::uint8_t> LayOutResourceSection(const ResourceTree& tree, std::uint32_t sectionRva) {
  const std::vector<TypeGroup> types = GroupItems(tree);

  // Sizes first: directories, then name strings, then data entries, then the data.
  std::uint32_t size = DirectoryHeaderSize + DirectoryEntrySize * static_cast<std::uint32_t>(types.size());
  std::uint32_t items = 0, strings = 0, data = 0;
  auto countString = [&](const ResourceKey& key) {
    if (key.named) strings += 2 + 2 * static_cast<std::uint32_t>(key.name.size());
  };
  for (const TypeGroup& type : types) {
    countString(type.type);
    size += DirectoryHeaderSize + DirectoryEntrySize * static_cast<std::uint32_t>(type.names.size());
    for (const NameGroup& name : type.names) {
      countString(name.name);
      size += DirectoryHeaderSize + DirectoryEntrySize * static_cast<std::uint32_t>(name.languages.size());
      for (const ResourceItem* item : name.languages) {
        ++items;
        data = static_cast<std::uint32_t>(AlignUp(data, DataAlignment)) + static_cast<std::uint32_t>(item->data.size());
      }
    }
  }
  const std::uint32_t stringsAt = size;
  const auto dataEntriesAt = static_cast<std::uint32_t>(AlignUp(stringsAt + strings, 4));
  const auto dataAt = static_cast<std::uint32_t>(AlignUp(dataEntriesAt + items * DataEntrySize, DataAlignment));
  SectionBytes out(dataAt + data);

  std::uint32_t nextDirectory = 0, nextString = stringsAt, nextDataEntry = dataEntriesAt, nextData = dataAt;
  auto writeString = [&](const std::u16string& name) {
    const std::uint32_t at = nextString;
    out.Put(at, static_cast<std::uint32_t>(name.size()), 2);
    for (std::size_t i = 0; i < name.size(); ++i) out.Put(at + 2 + 2 * static_cast<std::uint32_t>(i), name[i], 2);
    nextString += 2 + 2 * static_cast<std::uint32_t>(name.size());
    return at | NamedEntryBit;
  };
  auto writeEntry = [&](std::uint32_t at, const ResourceKey& key, std::uint32_t target) {
    out.Put(at, key.named ? writeString(key.name) : key.id, 4);
    out.Put(at + 4, target, 4);
  };
  auto openDirectory = [&](std::uint32_t named, std::uint32_t count) {
    const std::uint32_t at = nextDirectory;
    out.Put(at + 12, named, 2);
    out.Put(at + 14, count - named, 2);
    nextDirectory += DirectoryHeaderSize + DirectoryEntrySize * count;
    return at + DirectoryHeaderSize;
  };

  // Breadth first: the root, every type's directory, every name's directory.
  const std::uint32_t rootEntries = openDirectory(CountNamed(types), static_cast<std::uint32_t>(types.size()));
  std::vector<std::uint32_t> typeEntries;
  for (std::size_t t = 0; t < types.size(); ++t) {
    const std::uint32_t directory = nextDirectory;
    typeEntries.push_back(openDirectory(CountNamed(types[t].names), static_cast<std::uint32_t>(types[t].names.size())));
    writeEntry(rootEntries + DirectoryEntrySize * static_cast<std::uint32_t>(t), types[t].type, directory | SubdirectoryBit);
  }
  for (std::size_t t = 0; t < types.size(); ++t) {
    for (std::size_t n = 0; n < types[t].names.size(); ++n) {
      const NameGroup& name = types[t].names[n];
      const std::uint32_t directory = nextDirectory;
      const std::uint32_t languageEntries = openDirectory(0, static_cast<std::uint32_t>(name.languages.size()));
      writeEntry(typeEntries[t] + DirectoryEntrySize * static_cast<std::uint32_t>(n), name.name, directory | SubdirectoryBit);
      for (std::size_t l = 0; l < name.languages.size(); ++l) {
        const ResourceItem& item = *name.languages[l];
        nextData = static_cast<std::uint32_t>(AlignUp(nextData, DataAlignment));
        std::copy(item.data.begin(), item.data.end(), out.Bytes().begin() + nextData);
        out.Put(nextDataEntry, sectionRva + nextData, 4);
        out.Put(nextDataEntry + 4, static_cast<std::uint32_t>(item.data.size()), 4);
        out.Put(nextDataEntry + 8, item.codePage, 4);
        writeEntry(languageEntries + DirectoryEntrySize * static_cast<std::uint32_t>(l), ResourceKey{item.language, false, {}},
                   nextDataEntry);
        nextDataEntry += DataEntrySize;
        nextData += static_cast<std::uint32_t>(item.data.size());
      }
    }
  }
  return std::move(out.Bytes());
}

std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> image, const ResourceTree& tree) {
  const MemoryByteSource source(image);
  const PeHeaders pe = ReadPeHeaders(source);
  const std::uint64_t imageEnd = PeImageEnd(pe);
  if (image.size() > imageEnd) Fail("data follows its image");
  if (image.size() < imageEnd) Fail("its sections reach beyond the end of the file");
  if (!IsUsableAlignment(pe.fileAlignment) || !IsUsableAlignment(pe.sectionAlignment)) {
    Fail("its section or file alignment is not a usable power of two");
  }

  // The section that holds the resources today, if it is the last one in the file and in
  // memory, is rewritten in place; otherwise a new last section is added.
  const FileRegion directory = DataDirectory(source, pe, ResourceDirectoryIndex);
  std::optional<std::size_t> current;
  std::uint64_t virtualEnd = 0, rawEndOfOthers = 0;
  for (std::size_t i = 0; i < pe.sections.size(); ++i) {
    const PeSection& s = pe.sections[i];
    if (directory.size != 0 && &s == SectionHolding(pe, directory.offset, DirectoryHeaderSize)) current = i;
    virtualEnd = std::max<std::uint64_t>(virtualEnd, std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, s.rawSize));
  }
  bool rewriteInPlace = false;
  if (current) {
    const PeSection& s = pe.sections[*current];
    rewriteInPlace = s.rawSize != 0 && std::uint64_t{s.rawPointer} + s.rawSize == imageEnd &&
                     std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, s.rawSize) == virtualEnd;
    for (std::size_t i = 0; i < pe.sections.size(); ++i) {
      if (i != *current && pe.sections[i].rawSize != 0) {
        rawEndOfOthers = std::max<std::uint64_t>(rawEndOfOthers, pe.sections[i].rawPointer + std::uint64_t{pe.sections[i].rawSize});
      }
    }
    rewriteInPlace = rewriteInPlace && rawEndOfOthers <= s.rawPointer;
  }

  std::size_t index = pe.sections.size();
  std::uint64_t rva = AlignUp(virtualEnd, pe.sectionAlignment);
  std::uint64_t rawPointer = AlignUp(imageEnd, pe.fileAlignment);
  std::uint64_t oldRawSize = 0;
  if (rewriteInPlace) {
    index = *current;
    rva = pe.sections[index].virtualAddress;
    rawPointer = pe.sections[index].rawPointer;
    oldRawSize = pe.sections[index].rawSize;
  } else {
    std::uint64_t firstRaw = pe.sizeOfHeaders;
    for (const PeSection& s : pe.sections) {
      if (s.rawSize != 0) firstRaw = std::min<std::uint64_t>(firstRaw, s.rawPointer);
    }
    if (pe.sectionTable + (pe.sections.size() + 1) * SectionHeaderSize > firstRaw) {
      Fail("its headers have no room for one more section");
    }
  }

  const std::vector<std::uint8_t> section = LayOutResourceSection(tree, static_cast<std::uint32_t>(rva));
  const std::uint64_t rawSize = AlignUp(section.size(), pe.fileAlignment);
  const std::uint64_t sizeOfImage = AlignUp(rva + section.size(), pe.sectionAlignment);
  if (rawPointer + rawSize > 0x7FFFFFFF || sizeOfImage > 0xFFFFFFFF) Fail("its image would grow beyond 2 GiB");

  std::vector<std::uint8_t> out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(rawPointer, image.size())));
  out.resize(rawPointer + rawSize, 0);
  std::copy(section.begin(), section.end(), out.begin() + static_cast<std::ptrdiff_t>(rawPointer));
  auto put = [&](std::uint64_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };

  const std::uint64_t header = pe.sectionTable + index * SectionHeaderSize;
  if (!rewriteInPlace) {
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(header), SectionHeaderSize, 0);
    std::memcpy(out.data() + header, ResourceSectionName, std::strlen(ResourceSectionName));
    put(header + 36, ResourceSectionCharacteristics, 4);
    put(pe.optionalHeader - CoffHeaderSize + CoffSectionCount, pe.sections.size() + 1, 2);
    // The old resources stay where they are, under a name that no longer claims them.
    if (current && pe.sections[*current].name == ResourceSectionName) {
      const std::uint64_t oldHeader = pe.sectionTable + *current * SectionHeaderSize;
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(oldHeader), 8, 0);
      std::memcpy(out.data() + oldHeader, ReplacedResourceSectionName, std::strlen(ReplacedResourceSectionName));
    }
  }
  put(header + 8, section.size(), 4);
  put(header + 12, rva, 4);
  put(header + 16, rawSize, 4);
  put(header + 20, rawPointer, 4);

  if (ResourceDirectoryIndex >= pe.directoryCount) Fail("its optional header has no resource directory entry");
  put(pe.directories + ResourceDirectoryIndex * 8, rva, 4);
  put(pe.directories + ResourceDirectoryIndex * 8 + 4, section.size(), 4);
  const HeaderReader in(source);
  const std::uint32_t initialized = in.U32(pe.optionalHeader + OptionalSizeOfInitializedData, "optional header");
  put(pe.optionalHeader + OptionalSizeOfInitializedData, initialized - oldRawSize + rawSize, 4);
  put(pe.optionalHeader + OptionalSizeOfImage, std::max<std::uint64_t>(sizeOfImage, in.U32(pe.optionalHeader + OptionalSizeOfImage, "optional header")), 4);
  put(pe.optionalHeader + OptionalCheckSum, 0, 4);
  return out;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::optional<std::u16string> utf16 = TryUtf16FromUtf8(utf8);
  if (!utf16) Fail("the text is not UTF-8");
  return std::move(*utf16);
}

}  // namespace lzsfx
