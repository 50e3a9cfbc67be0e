/*
 * Reads a self-extracting file for the tool's commands. ReadInstaller inspects the stub, finds the
 * archive region, and reads the catalog through a source that cannot pass the region's end. It
 * then looks for the integrity record with its per-entry CRCs and, when the stub announces it, a
 * name table whose UTF-8 names replace the catalog's. DecodeEntry feeds one entry's stream to the
 * shared decoder through read and write callbacks. Those callbacks store any exception and rethrow
 * it once decoding ends. The remaining functions wrap this: opening with the file's name on
 * errors, probing, spotting damage without decoding, and decoding the configuration text.
 */
#include "read/installer_reader.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "archive/catalog_reader.h"
#include "common/code_page.h"
#include "common/crc32.h"
#include "common/failure.h"
#include "common/utf16_text.h"
#include "files/interruption.h"
#include "files/stream_codec.h"
#include "lzhuf/entry_decoder.h"

namespace lzsfx::tool {
namespace {

// The catalog reader's view of the file: positions inside the archive region only, so that
// a catalog can never run into a certificate table.
class InstallerCatalogSource final : public CatalogSource {
 public:
  // Holds the file by reference, so the InputFile must outlive this source; end is the archive
  // region's end.
  InstallerCatalogSource(const InputFile& file, std::uint64_t end) : file_(file), end_(end) {}
  // A negative position is ignored and the previous position stays.
  void SeekTo(std::int32_t position) override {
    if (position >= 0) position_ = position;
  }
  bool ReadExactly(void* buffer, std::uint32_t count) override {
    // A read that would cross end fails whole, with nothing partial: with end 1000, position 996
    // and count 8, 1004 > 1000 returns false.
    if (position_ < 0 || static_cast<std::uint64_t>(position_) + count > end_) return false;
    if (!file_.ReadAt(static_cast<std::uint64_t>(position_), std::span(static_cast<std::uint8_t*>(buffer), count))) {
      return false;
    }
    position_ += count;
    return true;
  }
  // May take the position below zero, after which ReadExactly refuses until SeekTo sets a valid
  // position.
  void StepBack() override { --position_; }
  std::int64_t Position() const override { return position_; }
  std::int64_t Remaining() const override { return static_cast<std::int64_t>(end_) - position_; }

 private:
  const InputFile& file_;
  std::uint64_t end_;
  std::int64_t position_ = 0;
};

// Eight uppercase hex digits plus the terminator: 0x1A2B gives "00001A2B".
std::string HexCrc(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

// The installer at path; its failures leave without the file's name (OpenInstaller adds it).
Installer ReadInstaller(const std::filesystem::path& path, int codePage) {
  // codePage and classicCodePage both start as the caller's; only codePage changes, to
  // Utf8CodePage, when a name table is used.
  Installer installer;
  installer.codePage = codePage;
  installer.classicCodePage = codePage;
  installer.file = std::make_unique<InputFile>(path);
  const std::uint64_t size = installer.file->Size();
  installer.stub = InspectImage(*installer.file);
  if (installer.stub.offsetText == ArchiveOffsetPlaceholder) {
    throw ToolError("a stub without an archive (its archive offset is the placeholder)");
  }
  installer.archiveOffset = StoredArchiveOffset(installer.stub);
  installer.features = AnnouncedFeatures(installer.stub);
  installer.archiveEnd = ArchiveRegionEnd(installer.stub, size);
  // A negative int32 offset converts to a huge unsigned value, so it is refused here as well.
  if (static_cast<std::uint64_t>(installer.archiveOffset) >= installer.archiveEnd) {
    throw ToolError("the archive offset " + std::to_string(installer.archiveOffset) +
                    " lies beyond the end of the file (" + std::to_string(size) + " bytes)");
  }

  // Bounded by archiveEnd, so the catalog, record and name table reads all stop before a
  // certificate table.
  InstallerCatalogSource source(*installer.file, installer.archiveEnd);
  const CatalogResult catalog = ReadCatalogEntries(
      source, installer.archiveOffset, [&](const CatalogEntry& entry) { installer.entries.push_back(entry); },
      codePage);
  installer.dataStart = catalog.dataStart;
  if (!catalog.valid) {
    std::string detail = "the catalog at offset " + std::to_string(installer.archiveOffset) + " is damaged";
    // The detail picks one cause: an offset inside the program image, or else the last entry read,
    // e.g. three entries read gives "after entry 3 (its name)".
    if (static_cast<std::uint64_t>(installer.archiveOffset) < installer.stub.imageEnd) {
      detail += " (the offset points into the program image)";
    } else if (!installer.entries.empty()) {
      detail += " after entry " + std::to_string(installer.entries.size()) + " (" +
                DisplayName(installer, installer.entries.back().Name) + ")";
    }
    throw ToolError(detail);
  }
  // The stub refuses these archives as damaged; so do list, test and extract.
  if (installer.entries.empty()) throw ToolError("the catalog holds no entries, not even the configuration");
  if (!IsUsableCatalog(installer.entries.size(), installer.entries.back().OriginalSize)) {
    throw ToolError("the configuration entry is larger than " + std::to_string(MaxConfigurationSize) +
                    " bytes; the archive is damaged");
  }

  const auto count = static_cast<std::int32_t>(installer.entries.size());
  // The lambda maps an entry index to its stream's offset and compressed size; whether a record
  // must be present follows the stub's feature bits.
  installer.integrity = FindIntegrityRecord(
      source, installer.archiveOffset, installer.dataStart, count,
      [&](std::int32_t index) {
        const CatalogEntry& entry = installer.entries[static_cast<std::size_t>(index)];
        return CatalogStream{entry.Offset, entry.CompressedSize};
      },
      (installer.features & FeatureIntegrityRecord) != 0 ? RecordAnnouncement::Announced : RecordAnnouncement::None);
  // CRCs are read only for a Valid record, so entryCrcs is either empty or holds one per entry;
  // any failed read throws.
  for (std::int32_t index = 0; installer.integrity.Status == IntegrityStatus::Valid && index < count; ++index) {
    std::uint32_t crc = 0;
    if (!ReadEntryCrc(source, installer.integrity, index, crc)) throw ToolError("cannot read the integrity record");
    installer.entryCrcs.push_back(crc);
  }
  // The table is read as the stub reads it: only when announced, and then it must be there.
  if ((installer.features & FeatureUnicodeNames) != 0) {
    std::vector<std::string> names;
    // The table's position comes from the record, so without a Valid record the table counts as
    // Damaged without being read.
    installer.names = installer.integrity.Status != IntegrityStatus::Valid
                          ? NameTableStatus::Damaged
                          : ReadNameTable(source, NameTablePosition(installer.integrity), count,
                                          [&](std::int32_t, std::string_view name) { names.emplace_back(name); });
    // An announced table that is not found is damage, as the stub treats it.
    if (installer.names == NameTableStatus::Absent) installer.names = NameTableStatus::Damaged;
    // Each entry's catalog Name is kept in classicNames before the table's name replaces it.
    if (installer.names == NameTableStatus::Valid) {
      for (std::size_t index = 0; index < names.size(); ++index) {
        installer.classicNames.emplace_back(installer.entries[index].Name.view());
        installer.entries[index].Name = names[index];
      }
      // Later conversions through Utf8Name and DisplayName then use Utf8CodePage for the replaced
      // names.
      installer.codePage = Utf8CodePage;
    }
  }
  return installer;
}

}  // namespace

// The same ToolError object is rethrown after the file's name is attached.
Installer OpenInstaller(const std::filesystem::path& path, int codePage) {
  try {
    return ReadInstaller(path, codePage);
  } catch (ToolError& error) {
    error.NameFile(Utf8FromPath(path));
    throw;
  }
}

// Anything that is not a regular file, or whose status cannot be read, is false without opening
// it.
bool IsInstallerFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  try {
    // The whole reading runs and its result is discarded; only a ToolError means false, and other
    // exceptions pass out.
    ReadInstaller(path, DefaultAnsiCodePage);
    return true;
  } catch (const ToolError&) {
    return false;
  }
}

// Only these three statuses count; a Valid record, or any other status, is not damage.
bool IsDamaged(const IntegrityRecord& integrity) {
  return integrity.Status == IntegrityStatus::DamagedRecord || integrity.Status == IntegrityStatus::DamagedCatalog ||
         integrity.Status == IntegrityStatus::Missing;
}

std::string DamageSeenWithoutDecoding(const Installer& installer) {
  // The first damage found wins: the record, then the name table, then each entry's bounds in
  // catalog order.
  if (IsDamaged(installer.integrity)) return DescribeIntegrityStatus(installer.integrity.Status);
  if (installer.names == NameTableStatus::Damaged) return DescribeNameTableStatus(installer.names);
  for (const CatalogEntry& entry : installer.entries) {
    // std::max keeps a negative Offset from turning into a huge start before the test below;
    // negatives are still reported, as a cut-short file.
    const std::uint64_t start = static_cast<std::uint64_t>(installer.dataStart) + static_cast<std::uint64_t>(std::max(entry.Offset, 0));
    if (entry.OriginalSize < 0 || entry.CompressedSize < 0 || entry.Offset < 0 ||
        start + static_cast<std::uint64_t>(entry.CompressedSize) > installer.archiveEnd) {
      return "the data of " + DisplayName(installer, entry.Name) + " reaches past the end of the file: it was cut short";
    }
  }
  return {};
}

EntryCheck DecodeEntry(const Installer& installer, std::size_t index, const ByteSink& sink) {
  const CatalogEntry& entry = installer.entries.at(index);
  EntryCheck check;
  // Hostile catalogs: every value is checked before the stream is looked for.
  if (entry.OriginalSize < 0 || entry.CompressedSize < 0 || entry.Offset < 0) {
    check.problem = "negative size or offset in the catalog";
    return check;
  }
  // Sums in 64 bits: dataStart 4096, Offset 100 and CompressedSize 900 end at 5096, which must not
  // exceed archiveEnd.
  const std::uint64_t start = static_cast<std::uint64_t>(installer.dataStart) + static_cast<std::uint64_t>(entry.Offset);
  if (start + static_cast<std::uint64_t>(entry.CompressedSize) > installer.archiveEnd) {
    check.problem = "its compressed data (" + std::to_string(entry.CompressedSize) + " bytes at " +
                    std::to_string(start) + ") reaches past the end of the archive (" +
                    std::to_string(installer.archiveEnd) + ")";
    return check;
  }
  struct EntryReading {
    const Installer& installer;
    const ByteSink& sink;
    std::uint64_t position;
    std::exception_ptr failure;  // the sink's exception or an interruption, thrown again once decoding is done
  } reading{installer, sink, start, nullptr};
  // Each read first checks for an interruption; a failed ReadAt returns false with nothing
  // transferred.
  const auto read = [](void* user, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& transferred) {
    auto& r = *static_cast<EntryReading*>(user);
    transferred = 0;
    // An interruption ends the decoding like a failed read and passes out afterwards.
    try {
      ThrowIfInterrupted();
    } catch (...) {
      r.failure = std::current_exception();
      return false;
    }
    if (!r.installer.file->ReadAt(r.position, std::span(buffer, count))) return false;
    r.position += count;
    transferred = count;
    return true;
  };
  const auto write = [](void* user, const std::uint8_t* data, std::uint32_t count) {
    auto& r = *static_cast<EntryReading*>(user);
    // Empty pieces never reach the sink.
    if (count == 0) return true;
    try {
      r.sink(std::span(data, count));
      return true;
    } catch (...) {
      r.failure = std::current_exception();
      return false;
    }
  };
  // The EntryReading address is the user pointer both callbacks cast back.
  const EntryIo io{&reading, read, write, MaxStreamBufferSize};
  EntryCrcCheck crcCheck;
  // The CRC is checked only when a Valid record supplied entryCrcs.
  if (!installer.entryCrcs.empty()) crcCheck = {true, installer.entryCrcs[index]};
  const EntryResult result = lzsfx::DecodeEntry(io, static_cast<std::uint32_t>(entry.CompressedSize),
                                                static_cast<std::uint32_t>(entry.OriginalSize), crcCheck);
  // A stored exception from the sink or an interruption leaves before the outcome is read, so it
  // is never turned into a problem text.
  if (reading.failure) std::rethrow_exception(reading.failure);
  check.decoded = result.decoded;
  switch (result.outcome) {
    case EntryOutcome::Complete:
    // The write callback returns false only after storing the sink's exception, which was rethrown
    // above, so no problem text is set here.
    case EntryOutcome::WriteFailed:
      break;
    case EntryOutcome::ReadFailed:
    case EntryOutcome::Truncated:
      check.problem = "its compressed data cannot be read";
      break;
    case EntryOutcome::DecodedShort:
      // For example "decodes to 10 bytes, the catalog says 20".
      check.problem = "decodes to " + std::to_string(check.decoded) + " bytes, the catalog says " +
                      std::to_string(entry.OriginalSize);
      break;
    case EntryOutcome::CrcMismatch:
      check.problem = "its CRC-32 is " + HexCrc(result.crc) + ", the integrity record says " + HexCrc(crcCheck.expected);
      break;
  }
  return check;
}

std::string ConfigurationText(const Installer& installer) {
  if (installer.entries.empty()) return {};
  std::string text;
  // The EntryCheck is not inspected; text holds whatever bytes decoding delivered, even for a
  // damaged entry.
  DecodeEntry(installer, installer.entries.size() - 1,
              [&](std::span<const std::uint8_t> bytes) { text.append(bytes.begin(), bytes.end()); });
  // The UTF-16 little-endian byte-order mark; without it the bytes are taken in the installer's
  // code page.
  constexpr std::string_view Utf16Mark = "\xFF\xFE";
  if (text.starts_with(Utf16Mark)) return Utf8FromUtf16LittleEndian(std::string_view(text).substr(Utf16Mark.size()));
  return std::string(CodePageToUtf8(text, installer.codePage));
}

// Converts with installer.codePage, which is Utf8CodePage once the name table supplied the names.
std::string Utf8Name(const Installer& installer, std::string_view name) {
  return std::string(CodePageToUtf8(name, installer.codePage));
}

std::string DisplayName(const Installer& installer, std::string_view name) {
  return ShowableText(Utf8Name(installer, name));
}

}  // namespace lzsfx::tool
