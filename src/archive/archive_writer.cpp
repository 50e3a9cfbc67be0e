/*
 * Lays out an archive's catalog, integrity record and optional name table from members that are
 * already compressed, and refuses any out-of-range value with an Exception that names the member.
 * LayOutCatalog checks each member and gives it a stream offset that is the running sum of earlier
 * compressed sizes. It encodes the catalog with the tagged value encoders, then the integrity
 * record from the catalog's CRC and each entry's CRC, then the name table. The configuration entry
 * is always added after the files. EncodeCatalog writes entries as given, with no checks.
 */
#include "archive/archive_writer.h"

#include <cmath>
#include <limits>
#include <string>

#include "archive/entry_name.h"
#include "archive/extended_float.h"
#include "archive/integrity_record.h"
#include "archive/name_table.h"
#include "common/byte_order.h"
#include "common/crc32.h"
#include "common/failure.h"

namespace lzsfx {
namespace {

// The largest value a 32-bit signed catalog field holds; sizes, offsets, attributes and the
// archive offset are checked against it.
constexpr std::int64_t MaxValue = std::numeric_limits<std::int32_t>::max();

// Grows out by byteCount and stores the low byteCount bytes of value there, least significant
// first.
void AppendLittleEndian(ByteBuffer& out, std::uint32_t value, int byteCount) {
  out.resize(out.size() + static_cast<std::size_t>(byteCount));
  StoreLittleEndian(value, &out[out.size() - static_cast<std::size_t>(byteCount)], byteCount);
}

[[noreturn]] void Refuse(const std::string& name, const std::string& problem) {
  Raise<Exception>("cannot store '" + name + "': " + problem);
}

// Refuses rather than truncates: a size of 3 000 000 000 raises instead of wrapping to a negative
// field.
std::int32_t CheckedValue(const std::string& name, const char* what, std::int64_t value) {
  if (value < 0 || value > MaxValue) Refuse(name, std::string(what) + " is outside 0.." + std::to_string(MaxValue));
  return static_cast<std::int32_t>(value);
}

void CheckMember(const ArchiveMember& member) {
  if (!IsSafeEntryName(member.Name)) Refuse(member.Name, "the name could leave the destination or names a device");
  if (!std::isfinite(static_cast<double>(member.Date))) Refuse(member.Name, "the date is not a finite number");
  // Refusing attributes above 31 bits here is what lets LayOutCatalog cast them to int32_t without
  // changing their value.
  if (member.Attributes > MaxValue) Refuse(member.Name, "the attributes are outside 0.." + std::to_string(MaxValue));
}

void CheckConfigurationName(const std::string& name) {
  // The configuration is extracted by its bare name into the destination.
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) {
    Refuse(name, "the configuration entry needs a bare file name");
  }
}

// Six tagged values per entry, always in this order.
void AppendEntry(ByteBuffer& out, const CatalogEntry& entry) {
  AppendStringValue(out, entry.Name);
  AppendIntegerValue(out, entry.OriginalSize);
  AppendIntegerValue(out, entry.CompressedSize);
  AppendIntegerValue(out, entry.Offset);
  AppendIntegerValue(out, entry.Attributes);
  AppendFloatValue(out, entry.Date);
}

// The name table of the members' UnicodeNames, in catalog order.
ByteBuffer LayOutNameTable(std::span<const ArchiveMember> files, const ArchiveMember& configuration) {
  // The configuration's name goes last, as its entry does in the catalog. Every name is checked
  // before any table byte is encoded.
  std::vector<std::string_view> names;
  for (const ArchiveMember& member : files) names.push_back(member.UnicodeName);
  names.push_back(configuration.UnicodeName);
  for (std::string_view name : names) {
    if (name.empty() || !IsSafeUnicodeEntryName(name)) {
      Raise<Exception>("the name " + std::string(name) + " cannot be stored in the name table");
    }
  }
  // The table is sized first by NameTableSize and then filled in place.
  ByteBuffer table(NameTableSize(names));
  EncodeNameTable(names, table);
  return table;
}

}  // namespace

void AppendTag(ByteBuffer& out, CatalogTag tag) { out.push_back(tag); }

// Uses the narrowest tag that holds the value: 100 takes TagInt8 and one byte, 300 takes TagInt16
// and bytes 0x2C 0x01, and 70000 takes TagInt32 and four bytes. Negative values keep their
// two's-complement low bytes, so -2 becomes 0xFE.
void AppendIntegerValue(ByteBuffer& out, std::int32_t value) {
  if (value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max()) {
    AppendTag(out, TagInt8);
    AppendLittleEndian(out, static_cast<std::uint32_t>(value), 1);
  } else if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max()) {
    AppendTag(out, TagInt16);
    AppendLittleEndian(out, static_cast<std::uint32_t>(value), 2);
  } else {
    AppendTag(out, TagInt32);
    AppendLittleEndian(out, static_cast<std::uint32_t>(value), 4);
  }
}

void AppendStringValue(ByteBuffer& out, std::string_view text) {
  // Texts up to MaxShortStringLength bytes get a one-byte length and longer ones a four-byte
  // length; the bytes follow with no terminator.
  if (text.size() <= MaxShortStringLength) {
    AppendTag(out, TagString);
    AppendLittleEndian(out, static_cast<std::uint32_t>(text.size()), 1);
  } else {
    AppendTag(out, TagLongString);
    AppendLittleEndian(out, static_cast<std::uint32_t>(text.size()), 4);
  }
  out.insert(out.end(), text.begin(), text.end());
}

void AppendFloatValue(ByteBuffer& out, long double value) {
  AppendTag(out, TagExtended);
  const ExtendedBytes bytes = EncodeExtended(value);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

ByteBuffer EncodeCatalog(std::span<const CatalogEntry> entries) {
  ByteBuffer out;
  AppendTag(out, TagList);
  for (const CatalogEntry& entry : entries) AppendEntry(out, entry);
  AppendTag(out, TagEnd);
  return out;
}

CatalogLayout LayOutCatalog(std::span<const ArchiveMember> files, const ArchiveMember& configuration,
                            std::int64_t archiveOffset) {
  CheckConfigurationName(configuration.Name);
  if (archiveOffset < 0 || archiveOffset > MaxValue) Raise<Exception>("the archive offset is outside 0.." + std::to_string(MaxValue));

  CatalogLayout layout;
  std::int64_t offset = 0;  // from DataStart, streams back to back
  std::vector<std::uint32_t> entryCrcs;
  // Each Offset is the running total taken before the member's own size is added: compressed sizes
  // 100 and 250 give Offsets 0 and 100, and the configuration then gets 350. The total is 64-bit,
  // so a sum past MaxValue is refused by CheckedValue instead of wrapping.
  auto add = [&](const ArchiveMember& member) {
    CheckMember(member);
    CatalogEntry entry;
    entry.Name = member.Name;
    entry.OriginalSize = CheckedValue(member.Name, "the original size", member.OriginalSize);
    entry.CompressedSize = CheckedValue(member.Name, "the compressed size", member.CompressedSize);
    entry.Offset = CheckedValue(member.Name, "the data offset", offset);
    entry.Attributes = static_cast<std::int32_t>(member.Attributes);
    entry.Date = member.Date;
    offset += member.CompressedSize;
    layout.Entries.push_back(std::move(entry));
    // One CRC per entry in catalog order, the configuration's last.
    entryCrcs.push_back(member.Crc32);
  };
  for (const ArchiveMember& member : files) add(member);
  add(configuration);

  // The catalog is encoded only after every entry exists, because its CRC goes into the integrity
  // record along with the entries' CRCs.
  layout.Catalog = EncodeCatalog(layout.Entries);
  layout.IntegrityRecord.resize(IntegrityRecordSize(entryCrcs.size()));
  EncodeIntegrityRecord(Crc32(layout.Catalog), entryCrcs, layout.IntegrityRecord);
  // The configuration's UnicodeName decides whether there is a table; any file whose UnicodeName
  // is empty is then refused in LayOutNameTable.
  if (!configuration.UnicodeName.empty()) layout.NameTable = LayOutNameTable(files, configuration);
  const std::int64_t dataStart = archiveOffset + static_cast<std::int64_t>(layout.Catalog.size());
  // Image, catalog, streams, record and table in order: an offset of 50 000, a 200-byte catalog, 1
  // 000 stream bytes, a 40-byte record and no table give 51 240.
  layout.FileSize = dataStart + offset + static_cast<std::int64_t>(layout.IntegrityRecord.size()) +
                    static_cast<std::int64_t>(layout.NameTable.size());
  if (layout.FileSize >= MaxProgramFileSize) {
    Raise<Exception>("the program file with its archive would reach 2 GiB");
  }
  layout.DataStart = static_cast<std::int32_t>(dataStart);
  return layout;
}

}  // namespace lzsfx
