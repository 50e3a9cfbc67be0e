// The one assembler of archives for the tests of every subsystem: the files of an archive
// compressed into catalog entries and streams (the configuration entry last), which a test
// may change before they are put together; the archive's bytes from them (catalog exactly
// as the entries say, streams back to back, and the integrity record when asked for); and a
// program file on disk made of stub bytes, padding and an archive. Putting an archive
// behind a real stub image, with its offset patched in, is the end-to-end fixture's
// (tests/extract/sfx_fixture.h), which builds on this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_writer.h"

namespace lzsfx::test_support {

inline constexpr std::uint32_t ArchiveBit = 0x20;
inline constexpr std::uint32_t ReadOnlyArchive = 0x21;
inline constexpr long double ExampleDate = 36201.514537037L;  // 1999-02-10 12:20:56
inline constexpr long double Noon2000 = 36526.5L;             // 2000-01-01 12:00:00

struct ArchiveFile {
  std::string Name;  // '\'-separated, ANSI bytes
  std::string Data;  // the file's contents, compressed by CompressArchive
  std::uint32_t Attributes = ArchiveBit;
  long double Date = Noon2000;  // days since 1899-12-30
};

// The entries (Offsets laid out back to back), their streams and the CRC-32 of each
// entry's original bytes, in catalog order, the configuration entry last.
struct ArchiveParts {
  std::vector<CatalogEntry> Entries;
  std::vector<ByteBuffer> Streams;
  std::vector<std::uint32_t> Crcs;
};

// Compresses files followed by the configuration entry configurationName holding
// configurationText (dated Noon2000). Names are not checked: they may be as hostile as the
// test needs.
ArchiveParts CompressArchive(const std::vector<ArchiveFile>& files, const std::string& configurationText,
                             const std::string& configurationName = "SETUP.INI");

enum class WithRecord : bool { No, Yes };

// The catalog of parts.Entries as they are, the streams back to back and, with
// WithRecord::Yes, the integrity record of that catalog and parts.Crcs, as the builder
// writes it after the last stream.
ByteBuffer ArchiveBytes(const ArchiveParts& parts, WithRecord record = WithRecord::No);

// CompressArchive and ArchiveBytes without a record.
ByteBuffer BuildArchive(const std::vector<ArchiveFile>& files, const std::string& configurationText,
                        const std::string& configurationName = "SETUP.INI");

// The catalog bytes as given, followed by each payload compressed, back to back. The
// catalog is not checked: it may be as hostile as the test needs (see EncodeCatalog and
// the value encoders of archive_writer.h for building one).
ByteBuffer BuildArchiveFromCatalog(const ByteBuffer& catalog, const std::vector<std::string>& payloads);

// Writes stub, then zero bytes up to archiveOffset, then archive, to path (a native path).
// Raises std::runtime_error when the stub is longer than archiveOffset or the file cannot
// be written.
void WriteProgramFile(const std::string& path, const ByteBuffer& stub, std::int32_t archiveOffset,
                      const ByteBuffer& archive);

}  // namespace lzsfx::test_support
