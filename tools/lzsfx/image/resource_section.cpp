/*
 * Turns a ResourceTree into the bytes of a PE resource section. GroupItems sorts the items into
 * type and name groups, each holding its languages. LayOutResourceSection first sums the size of
 * every part, then fills one zero-filled buffer: the directories breadth first from offset 0, the
 * length-prefixed name strings after them, the data entries on a 4-byte boundary, and the data on
 * a DataAlignment boundary. Directory and string offsets are relative to the section start, but
 * data entries hold RVAs built from sectionRva, so the bytes fit only the section address they
 * were laid out for.
 */
#include "image/resource_section.h"

#include <algorithm>

#include "common/byte_order.h"
#include "image/pe_layout.h"

namespace lzsfx {
namespace {

using namespace pe_layout;

// Directory order: named entries first, by name, then ids in ascending order.
bool KeyBefore(const ResourceKey& a, const ResourceKey& b) {
  // Named keys sort before id keys; names compare by UTF-16 code unit and ids numerically, so a
  // name comes before id 3, and id 3 before id 14.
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

// The stable sort keeps directory order among items with the same type, name and language; such
// duplicates become two entries of one language directory.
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
    // The items are sorted, so a change of type or name starts a new group, and no key forms two
    // groups.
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
    StoreLittleEndian(value, &bytes_[at], width);
  }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// KeyBefore puts named entries first, so this count is the length of a directory's named run, and
// the rest are id entries.
std::uint32_t CountNamed(const std::vector<TypeGroup>& types) {
  return static_cast<std::uint32_t>(
      std::count_if(types.begin(), types.end(), [](const TypeGroup& t) { return t.type.named; }));
}
std::uint32_t CountNamed(const std::vector<NameGroup>& names) {
  return static_cast<std::uint32_t>(
      std::count_if(names.begin(), names.end(), [](const NameGroup& n) { return n.name.named; }));
}

}  // namespace

std::vector<std::uint8_t> LayOutResourceSection(const ResourceTree& tree, std::uint32_t sectionRva) {
  const std::vector<TypeGroup> types = GroupItems(tree);

  // Sizes first: directories, then name strings, then data entries, then the data.
  std::uint32_t size = DirectoryHeaderSize + DirectoryEntrySize * static_cast<std::uint32_t>(types.size());
  // data grows the way the writing loop places the bytes: each item starts at the next
  // DataAlignment boundary, so with an alignment of 8, items of 5 and 3 bytes end at 8 + 3 = 11.
  std::uint32_t items = 0, strings = 0, data = 0;
  auto countString = [&](const ResourceKey& key) {
    // A name string is a 16-bit count of UTF-16 units followed by the units, with no terminator: a
    // two-character name takes 2 + 4 = 6 bytes.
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
  // Example: directories of 0x58 bytes and 6 bytes of strings put the data entries at 0x60.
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
  // Writes only the named and id counts, at header offsets 12 and 14, and reserves the entries.
  // Directories therefore lie back to back in the order they are opened, matching the sizes summed
  // above.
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
    // The offset is taken before openDirectory advances nextDirectory; SubdirectoryBit marks the
    // entry as pointing at a directory rather than at a data entry.
    const std::uint32_t directory = nextDirectory;
    typeEntries.push_back(openDirectory(CountNamed(types[t].names), static_cast<std::uint32_t>(types[t].names.size())));
    writeEntry(rootEntries + DirectoryEntrySize * static_cast<std::uint32_t>(t), types[t].type, directory | SubdirectoryBit);
  }
  for (std::size_t t = 0; t < types.size(); ++t) {
    for (std::size_t n = 0; n < types[t].names.size(); ++n) {
      const NameGroup& name = types[t].names[n];
      const std::uint32_t directory = nextDirectory;
      // Language keys are always ids, so this directory has no named entries; every language
      // directory follows all the type directories.
      const std::uint32_t languageEntries = openDirectory(0, static_cast<std::uint32_t>(name.languages.size()));
      writeEntry(typeEntries[t] + DirectoryEntrySize * static_cast<std::uint32_t>(n), name.name, directory | SubdirectoryBit);
      for (std::size_t l = 0; l < name.languages.size(); ++l) {
        const ResourceItem& item = *name.languages[l];
        // Aligned the same way as when data was counted, so the copy stays inside the buffer.
        nextData = static_cast<std::uint32_t>(AlignUp(nextData, DataAlignment));
        std::copy(item.data.begin(), item.data.end(), out.Bytes().begin() + nextData);
        out.Put(nextDataEntry, sectionRva + nextData, 4);
        out.Put(nextDataEntry + 4, static_cast<std::uint32_t>(item.data.size()), 4);
        out.Put(nextDataEntry + 8, item.codePage, 4);
        // The language entry points at the data entry without SubdirectoryBit; the data entry's
        // fourth field stays zero.
        writeEntry(languageEntries + DirectoryEntrySize * static_cast<std::uint32_t>(l), ResourceKey{item.language, false, {}},
                   nextDataEntry);
        nextDataEntry += DataEntrySize;
        nextData += static_cast<std::uint32_t>(item.data.size());
      }
    }
  }
  return std::move(out.Bytes());
}

}  // namespace lzsfx
