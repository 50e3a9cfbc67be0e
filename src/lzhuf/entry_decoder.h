// One archive entry decoded under the catalog's two sizes: the one routine behind the
// stub's extraction and the tool's test and extract, so that both judge an entry alike.
//
// At most CompressedSize bytes are read from the entry's stream and at most OriginalSize
// decoded bytes are handed on; a stream may decode to a little more than it encodes, and
// nothing past OriginalSize is kept. An entry whose data ends early (fewer bytes than
// CompressedSize could be read) or that decodes to fewer bytes than OriginalSize is damaged.
// A read or write failure is kept as the entry's outcome: input stops after a failed read,
// output after any failure, and the decoding runs on to the stream's end so that the
// caller's progress still sees every block. When the installer carries an integrity record,
// the CRC-32 of the kept bytes is taken as they pass (no second read) and must match;
// without one no CRC is taken at all.
#pragma once

#include <cstdint>

#include "lzhuf/lzhuf_decoder.h"

namespace lzsfx {

struct EntryIo {
  void* user = nullptr;
  // Reads up to count of the entry's next compressed bytes; `transferred` falls short only
  // at the end of the file (or to give up the entry, as a cancelled run does). False when
  // the read failed. Not called again once it gave false or fell short.
  bool (*read)(void* user, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& transferred) = nullptr;
  // Called once for every decoded block, in order, with the part of it that is kept: none
  // past OriginalSize, none after a failure. False when the bytes could not be written.
  bool (*write)(void* user, const std::uint8_t* data, std::uint32_t count) = nullptr;
  std::uint16_t buffer_size = DefaultStreamBufferSize;  // both decoder buffers, bytes
};

enum class EntryOutcome {
  Complete,     // CompressedSize bytes read, OriginalSize bytes handed on
  ReadFailed,   // the entry's data could not be read
  WriteFailed,  // the writer refused a block
  Truncated,    // the data ends before CompressedSize bytes
  DecodedShort, // the stream decodes to fewer than OriginalSize bytes
  CrcMismatch,  // the kept bytes do not match the integrity record's CRC-32
};

// The integrity record's CRC-32 of the entry's original bytes, when there is one to check.
struct EntryCrcCheck {
  bool enabled = false;
  std::uint32_t expected = 0;
};

struct EntryResult {
  EntryOutcome outcome = EntryOutcome::Complete;
  std::uint32_t read = 0;     // compressed bytes read
  std::uint64_t decoded = 0;  // bytes the stream decoded to, kept or not
  std::uint32_t crc = 0;      // CRC-32 of the bytes handed on; 0 when none was to be checked
};

// Decodes one entry's stream from io.read to io.write.
EntryResult DecodeEntry(const EntryIo& io, std::uint32_t compressedSize, std::uint32_t originalSize,
                        EntryCrcCheck crcCheck = {});

}  // namespace lzsfx
