// Self-extracting files for the end-to-end tests of the extraction run: a stub program with
// its archive offset patched, followed by an archive of the given files and configuration.
// Portable, so that the native tests and the Windows fixture program build them alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "support/archive_builder.h"

namespace lzsfx::test_fixture {

using test_support::ArchiveBit;
using test_support::ArchiveFile;
using test_support::ArchiveParts;
using test_support::Noon2000;
using test_support::ReadOnlyArchive;
using test_support::WithRecord;

struct Fixture {
  std::vector<ArchiveFile> Files;
  std::string ConfigName = "SETUP.INI";
  std::string ConfigText = "[VESK Configuration]\r\n";
};

// "[VESK Configuration]" followed by the given "key=value" lines, each ended by CR LF.
std::string ConfigText(const std::vector<std::string>& lines);

// The entries and streams of a fixture (CompressArchive), to be changed before Assemble.
ArchiveParts Compress(const Fixture& fixture);

// The program file: image (with ArchiveOffset = its size written into its offset slot)
// followed by the archive of parts (ArchiveBytes).
ByteBuffer Assemble(const ByteBuffer& stubImage, const ArchiveParts& parts, WithRecord record = WithRecord::No);

// Compress and Assemble.
ByteBuffer BuildSelfExtractor(const ByteBuffer& stubImage, const Fixture& fixture);

// Replaces the program's archive offset text by other characters (as many as the slot
// holds), as a damaged or hand-edited program file would carry them.
void OverwriteOffsetText(ByteBuffer& program, const std::string& text);

ByteBuffer ReadWholeFile(const std::string& nativePath);
void WriteWholeFile(const std::string& nativePath, const ByteBuffer& bytes);

}  // namespace lzsfx::test_fixture
