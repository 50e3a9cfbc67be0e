#include "archive/catalog_reader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "archive/entry_name.h"
#include "archive/entry_table.h"
#include "archive/extended_float.h"
#include "platform/files.h"

namespace lzsfx {
namespace {

constexpr std::int64_t MaxTextLength = std::numeric_limits<std::int32_t>::max();  // bytes

// Reads nothing more once the source has failed, so a bad catalog is never read past the
// point where it went wrong.
bool ReadOrFail(CatalogSource& source, void* buffer, std::uint32_t count) {
  if (!source.Failed() && source.ReadExactly(buffer, count)) return true;
  source.Fail();
  return false;
}

std::uint32_t ReadLittleEndian(CatalogSource& source, std::uint32_t byteCount) {
  std::uint8_t bytes[4] = {};
  if (!ReadOrFail(source, bytes, byteCount)) return 0;
  std::uint32_t value = 0;
  for (std::uint32_t i = byteCount; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

FileCatalogSource::FileCatalogSource(FileHandle file)
    : file_(file), size_(platform::FileSize(file)), position_(platform::Tell(file)) {
  if (position_ < 0) position_ = 0;
}

void FileCatalogSource::SeekTo(std::int32_t position) {
  if (platform::Seek(file_, position)) position_ = position;
}

bool FileCatalogSource::ReadExactly(void* buffer, std::uint32_t count) {
  std::uint32_t transferred = 0;
  const bool read = platform::Read(file_, buffer, count, transferred);
  position_ += transferred;
  return read && transferred == count;
}

void FileCatalogSource::StepBack() {
  // Only ever called right after a byte was read, so the position is at least 1.
  position_ -= 1;
  platform::Seek(file_, static_cast<std::int32_t>(position_));
}

void MemoryCatalogSource::SeekTo(std::int32_t position) {
  if (position >= 0) position_ = position;
}

bool MemoryCatalogSource::ReadExactly(void* buffer, std::uint32_t count) {
  const std::int64_t available = Remaining() > 0 ? Remaining() : 0;
  const std::uint32_t transferred = count <= available ? count : static_cast<std::uint32_t>(available);
  if (transferred > 0) std::memcpy(buffer, file_.data() + position_, transferred);
  position_ += transferred;
  return transferred == count;
}

void MemoryCatalogSource::StepBack() { position_ -= 1; }

std::uint8_t ReadTag(CatalogSource& source) {
  std::uint8_t tag = 0;
  ReadOrFail(source, &tag, 1);
  return tag;
}

void ExpectTag(CatalogSource& source, CatalogTag tag) {
  if (ReadTag(source) != tag) source.Fail();
}

bool AtListEnd(CatalogSource& source) {
  const std::uint8_t tag = ReadTag(source);
  if (source.Failed()) return false;
  source.StepBack();
  return tag == TagEnd;
}

std::int32_t ReadIntegerValue(CatalogSource& source) {
  switch (ReadTag(source)) {
    case TagInt8:
      return static_cast<std::int8_t>(ReadLittleEndian(source, 1));
    case TagInt16:
      return static_cast<std::int16_t>(ReadLittleEndian(source, 2));
    case TagInt32:
      return static_cast<std::int32_t>(ReadLittleEndian(source, 4));
    default:
      source.Fail();
      return 0;
  }
}

long double ReadFloatValue(CatalogSource& source) {
  if (ReadTag(source) != TagExtended) {
    if (source.Failed()) return 0;
    source.StepBack();
    return ReadIntegerValue(source);
  }
  ExtendedBytes bytes{};
  if (!ReadOrFail(source, bytes.data(), ExtendedSize)) return 0;
  return DecodeExtended(bytes);
}

Text ReadStringValue(CatalogSource& source) {
  std::uint32_t length = 0;
  switch (ReadTag(source)) {
    case TagString:
      length = ReadLittleEndian(source, 1);
      break;
    case TagLongString:
      length = ReadLittleEndian(source, 4);
      break;
    default:
      source.Fail();
      return {};
  }
  // Hostile input: a length beyond the end of the file is refused before it is allocated,
  // and exhausted memory is a bad catalog too.
  Text text;
  if (source.Failed() || length > MaxTextLength || length > source.Remaining() || !text.TryResize(length) ||
      !ReadOrFail(source, text.data(), length)) {
    source.Fail();
    return {};
  }
  return text;
}

bool IsUsableCatalog(std::size_t entryCount, std::int32_t configurationSize) {
  return entryCount > 0 && configurationSize <= MaxConfigurationSize;
}

CatalogResult ReadCatalogEntries(CatalogSource& source, std::int32_t archiveOffset, const CatalogEntrySink& sink,
                                 int codePage) {
  source.SeekTo(archiveOffset);
  ExpectTag(source, TagList);
  while (!source.Failed() && !AtListEnd(source)) {
    CatalogEntry entry;
    entry.Name = ReadStringValue(source);
    // Hostile input: a Name that could leave the destination is refused before anything
    // of the archive is written.
    if (!source.Failed() && !IsSafeEntryName(entry.Name, codePage)) source.Fail();
    entry.OriginalSize = ReadIntegerValue(source);
    entry.CompressedSize = ReadIntegerValue(source);
    entry.Offset = ReadIntegerValue(source);
    entry.Attributes = ReadIntegerValue(source);
    entry.Date = ReadFloatValue(source);
    // Hostile input: a Date that is infinite or NaN once rounded to the double of the
    // entry line would reach it as a text that no conversion takes back, and end the run
    // half way through the extraction.
    if (!std::isfinite(static_cast<double>(entry.Date))) source.Fail();
    if (source.Failed()) break;
    sink(entry);
  }
  ExpectTag(source, TagEnd);
  // Overflow detection: the data must be reachable with 32-bit positions.
  if (source.Failed() || source.Position() > std::numeric_limits<std::int32_t>::max()) return {};
  return {true, static_cast<std::int32_t>(source.Position())};
}

CatalogResult ReadCatalogEntries(FileHandle file, std::int32_t archiveOffset, const CatalogEntrySink& sink) {
  FileCatalogSource source(file);
  return ReadCatalogEntries(source, archiveOffset, sink);
}

CatalogResult ReadCatalogEntries(std::span<const std::uint8_t> file, std::int32_t archiveOffset,
                                 const CatalogEntrySink& sink) {
  MemoryCatalogSource source(file);
  return ReadCatalogEntries(source, archiveOffset, sink);
}

}  // namespace lzsfx
