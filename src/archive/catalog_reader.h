// The catalog reader: turns the catalog at ArchiveOffset into CatalogEntry values, and
// ReadCatalog, which does so for the running program's own file and fills the entry table.
//
// Contract for hostile input: every value is checked before it is used. A wrong tag, a
// file that ends inside the catalog, a text length beyond the end of the file (refused
// before anything is allocated), a text for which no memory can be had, a DataStart beyond
// 32 bits, a Date that is not a finite number and a Name that IsSafeEntryName refuses all
// make the catalog bad: the reader stops there and says so in its result; it raises
// nothing. Nothing is read or written outside the reader's own buffers, whatever the
// input. Sizes, offsets, attributes and dates are passed on as the catalog states them.
#pragma once

#include <cstdint>
#include <span>

#include "common/function_ref.h"
#include "common/text.h"

#include "archive/catalog_format.h"
#include "common/code_page.h"
#include "platform/files.h"  // FileHandle

namespace lzsfx {

// The failure text of a bad catalog, for readers that report it as a failure of their own
// (ReadCatalog shows its own message). Like every system text it is in the ANSI code page:
// "platný" with y-acute as byte FD of code page 1250.
inline constexpr const char* InvalidCatalogMessage = "Toto nieje platn\xFD LZH subor";

// Where the catalog is read from: a file, unbuffered (one read per tag, length and payload),
// or bytes in memory. Positions are byte positions from the start of the program file.
// Once a read finds the catalog bad, the source stays failed (Fail, Failed) and the
// reading primitives give zero values.
class CatalogSource {
 public:
  virtual ~CatalogSource() = default;
  void Fail() { failed_ = true; }
  bool Failed() const { return failed_; }
  // Moves to position; a negative position cannot be set and leaves the position as it is.
  virtual void SeekTo(std::int32_t position) = 0;
  // Reads count bytes at the position; false when fewer could be read.
  virtual bool ReadExactly(void* buffer, std::uint32_t count) = 0;
  // Moves back over the byte just read.
  virtual void StepBack() = 0;
  virtual std::int64_t Position() const = 0;
  // Bytes from the position to the end of the file; 0 or less when there are none.
  virtual std::int64_t Remaining() const = 0;

 private:
  bool failed_ = false;
};

// A file opened by the caller, who also closes it. An invalid handle fails every read.
class FileCatalogSource final : public CatalogSource {
 public:
  explicit FileCatalogSource(FileHandle file);
  void SeekTo(std::int32_t position) override;
  bool ReadExactly(void* buffer, std::uint32_t count) override;
  void StepBack() override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Remaining() const override { return size_ - position_; }

 private:
  FileHandle file_;
  std::int64_t size_;
  std::int64_t position_;
};

// The whole program file in memory; the bytes must outlive the source.
class MemoryCatalogSource final : public CatalogSource {
 public:
  explicit MemoryCatalogSource(std::span<const std::uint8_t> file) : file_(file) {}
  void SeekTo(std::int32_t position) override;
  bool ReadExactly(void* buffer, std::uint32_t count) override;
  void StepBack() override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Remaining() const override { return static_cast<std::int64_t>(file_.size()) - position_; }

 private:
  std::span<const std::uint8_t> file_;
  std::int64_t position_ = 0;
};

// The reading primitives, each at the source's position. A failure marks the source failed
// and gives 0, false or an empty text.
std::uint8_t ReadTag(CatalogSource& source);            // one byte
void ExpectTag(CatalogSource& source, CatalogTag tag);  // one byte that must be tag
bool AtListEnd(CatalogSource& source);                  // peeks: is the next byte TagEnd?
std::int32_t ReadIntegerValue(CatalogSource& source);   // TagInt8/16/32, sign-extended
long double ReadFloatValue(CatalogSource& source);      // TagExtended, or an integer tag
Text ReadStringValue(CatalogSource& source);     // TagString or TagLongString

// Whatever takes the entries, called once per entry. It may mark the source failed, which
// makes the catalog bad at that entry.
using CatalogEntrySink = FunctionRef<void(const CatalogEntry&)>;

// An archive that a run can use, beyond a readable catalog: it has at least one entry (the
// configuration entry is the last) and a configuration entry of at most
// MaxConfigurationSize bytes. ReadCatalog and the tools that read installers both hold an
// archive to this; anything else is a damaged archive.
bool IsUsableCatalog(std::size_t entryCount, std::int32_t configurationSize);

// What reading a catalog came to: valid, and then DataStart, the position after the
// catalog's TagEnd.
struct CatalogResult {
  bool valid = false;
  std::int32_t dataStart = 0;
};

// Reads the catalog at archiveOffset and hands every entry to sink, in catalog order.
// Names are checked with IsSafeEntryName for codePage (the stub's is the system's). A bad
// catalog gives a result that is not valid; the entries handed out before stay handed out.
// Whatever sink raises passes through.
CatalogResult ReadCatalogEntries(CatalogSource& source, std::int32_t archiveOffset, const CatalogEntrySink& sink,
                                 int codePage = AnsiCodePage());
CatalogResult ReadCatalogEntries(FileHandle file, std::int32_t archiveOffset, const CatalogEntrySink& sink);
CatalogResult ReadCatalogEntries(std::span<const std::uint8_t> file, std::int32_t archiveOffset,
                                 const CatalogEntrySink& sink);

}  // namespace lzsfx
