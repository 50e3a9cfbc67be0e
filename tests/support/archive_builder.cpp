/*
 * Builds test archives in two stages. CompressArchive turns the files, plus a configuration entry
 * at the end, into catalog entries, compressed streams and CRCs, all kept in step by index.
 * ArchiveBytes then encodes the catalog, appends the streams in order and can add an integrity
 * record. BuildArchiveFromCatalog skips the entries and appends compressed payloads to catalog
 * bytes the caller supplies. WriteProgramFile pads a stub with zeros up to the archive offset and
 * writes it to disk.
 */
#include "support/archive_builder.h"

#include <fstream>
#include <span>
#include <stdexcept>

#include "archive/integrity_record.h"
#include "common/crc32.h"
#include "lzhuf/lzhuf_encoder.h"

namespace lzsfx::test_support {
namespace {

// The view points into the string's own storage, so it is only valid while text is alive and
// unchanged.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

ByteBuffer Compress(const std::string& data) { return EncodeBuffer(Bytes(data)); }

void Append(ByteBuffer& out, const ByteBuffer& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void AddEntry(ArchiveParts& parts, const ArchiveFile& file) {
  // Each offset is the previous entry's offset plus its compressed size, counted from the first
  // stream, e.g. streams of 10 and 7 bytes give offsets 0 and 10, and a third entry gets 17.
  const std::int32_t offset = parts.Entries.empty()
                                  ? 0
                                  : parts.Entries.back().Offset + parts.Entries.back().CompressedSize;
  ByteBuffer stream = Compress(file.Data);
  // The sizes and attributes are narrowed to int32 without any range check.
  parts.Entries.push_back(CatalogEntry{Text(file.Name), static_cast<std::int32_t>(file.Data.size()),
                                       static_cast<std::int32_t>(stream.size()), offset,
                                       static_cast<std::int32_t>(file.Attributes), file.Date});
  parts.Streams.push_back(std::move(stream));
  // The CRC covers the uncompressed contents, not the stream.
  parts.Crcs.push_back(Crc32(Bytes(file.Data)));
}

}  // namespace

ArchiveParts CompressArchive(const std::vector<ArchiveFile>& files, const std::string& configurationText,
                             const std::string& configurationName) {
  ArchiveParts parts;
  for (const ArchiveFile& file : files) AddEntry(parts, file);
  // The configuration entry takes ArchiveFile's defaults, so its attributes are ArchiveBit and its
  // date is Noon2000.
  AddEntry(parts, ArchiveFile{configurationName, configurationText});
  return parts;
}

ByteBuffer ArchiveBytes(const ArchiveParts& parts, WithRecord record) {
  ByteBuffer archive = EncodeCatalog(parts.Entries);
  // The CRC is taken before any stream is appended, so it covers only the catalog bytes.
  const std::uint32_t catalogCrc = Crc32(archive);
  for (const ByteBuffer& stream : parts.Streams) Append(archive, stream);
  if (record == WithRecord::Yes) {
    // The buffer is sized for the number of CRCs before EncodeIntegrityRecord fills it.
    ByteBuffer bytes(IntegrityRecordSize(parts.Crcs.size()));
    EncodeIntegrityRecord(catalogCrc, parts.Crcs, bytes);
    Append(archive, bytes);
  }
  return archive;
}

ByteBuffer BuildArchive(const std::vector<ArchiveFile>& files, const std::string& configurationText,
                        const std::string& configurationName) {
  return ArchiveBytes(CompressArchive(files, configurationText, configurationName));
}

ByteBuffer BuildArchiveFromCatalog(const ByteBuffer& catalog, const std::vector<std::string>& payloads) {
  ByteBuffer archive = catalog;
  for (const std::string& payload : payloads) Append(archive, Compress(payload));
  return archive;
}

void WriteProgramFile(const std::string& path, const ByteBuffer& stub, std::int32_t archiveOffset,
                      const ByteBuffer& archive) {
  // The negative test comes first, because casting a negative offset to size_t would wrap it to a
  // huge value and let any stub pass.
  if (archiveOffset < 0 || stub.size() > static_cast<std::size_t>(archiveOffset)) {
    throw std::runtime_error("the stub does not fit before the archive offset");
  }
  ByteBuffer file = stub;
  // The new bytes are zeros, e.g. a 300-byte stub at offset 4096 gets 3796 bytes of padding.
  file.resize(static_cast<std::size_t>(archiveOffset), 0);
  Append(file, archive);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A failed open also leaves the stream in a failed state, so this single check covers both
  // opening and writing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace lzsfx::test_support
