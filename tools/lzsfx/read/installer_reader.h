// Reading a self-extracting file of this format, whoever built it, Windows (PE32/PE32+) or
// POSIX (ELF) stub alike: the archive is found through the stub's offset slot
// (image/stub_image.h), the catalog read with the stub's own reader, and each entry's stream
// decoded from the file by position, never read past its CompressedSize. A signed file
// keeps working: the archive ends where the certificate table begins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalog_format.h"
#include "archive/integrity_record.h"
#include "archive/name_table.h"
#include "cli/shown_text.h"
#include "files/stream_codec.h"
#include "files/tool_files.h"
#include "image/stub_image.h"

namespace lzsfx::tool {

struct Installer {
  std::unique_ptr<InputFile> file;
  StubImage stub;
  std::uint32_t features = 0;         // what the stub copy announces (AnnouncedFeatures)
  std::int32_t archiveOffset = 0;
  std::int32_t dataStart = 0;
  std::uint64_t archiveEnd = 0;       // where the data region ends (file end or signature)
  std::vector<CatalogEntry> entries;  // in catalog order, the configuration entry last
  IntegrityRecord integrity;          // the integrity record's state (integrity_record.h)
  std::vector<std::uint32_t> entryCrcs;  // of a Valid record, one per entry; else empty
  int codePage = 1252;                // of the Names; Utf8CodePage once the name table gave them
  NameTableStatus names = NameTableStatus::Absent;  // the name table (name_table.h)
  std::vector<std::string> classicNames;  // the catalog's own Names when the table replaced them
  int classicCodePage = 1252;             // of classicNames
};

// Opens and reads the catalog and looks for its integrity record and, when the stub copy
// announces it, its name table (Damaged when it is not there): a sound table gives every
// entry its UTF-8 Name (the catalog's classic
// Names are kept in classicNames) as a stub that reads the table writes them. Throws
// ToolError saying
// what is wrong: not a stub, no archive yet, an offset outside the file, a catalog that
// cannot be read. A damaged record or a catalog that does not match it is not thrown:
// integrity says so, and each command decides.
Installer OpenInstaller(const std::filesystem::path& path, int codePage);

// Whether path holds an installer that OpenInstaller reads (a previous build); false for
// anything else, a missing file too.
bool IsInstallerFile(const std::filesystem::path& path);

// What decoding one entry found.
struct EntryCheck {
  std::uint64_t decoded = 0;  // bytes the stream decoded to
  std::string problem;        // empty when the entry is sound
};

// Decodes entry `index`, handing at most OriginalSize bytes to sink (in pieces, in order).
// The entry is damaged when its stream lies outside the data region, cannot be read,
// decodes to fewer than OriginalSize bytes, or (with a Valid integrity record) when those
// bytes do not match their CRC-32; sizes or an offset below zero are damage too.
// An exception thrown by sink ends the decoding and passes out.
EntryCheck DecodeEntry(const Installer& installer, std::size_t index, const ByteSink& sink);

// A record that is there but damaged, or a catalog that does not match it.
bool IsDamaged(const IntegrityRecord& integrity);

// Damage that shows without decoding: a damaged record or a catalog that does not match
// it, or an entry whose data reaches past the end of the archive (a file cut short).
// Empty when there is none.
std::string DamageSeenWithoutDecoding(const Installer& installer);

// The configuration entry's text (the last entry), decoded, in UTF-8 (from the code page, or
// from UTF-16 after its byte-order mark); empty when there is none.
std::string ConfigurationText(const Installer& installer);

// A Name in UTF-8, as a path below a folder is made of it.
std::string Utf8Name(const Installer& installer, std::string_view name);

// A Name in UTF-8 for a terminal: ShowableText of Utf8Name.
std::string DisplayName(const Installer& installer, std::string_view name);

}  // namespace lzsfx::tool
