/*
 * Adapts DecodeStream's hooks to one entry's two sizes. ReadEntryInput caps reads at the
 * compressed bytes left, WriteEntryOutput keeps at most the original bytes left and folds them
 * into the CRC, and DecodeEntry judges the totals afterwards. Both hooks always return true, so
 * the decoder is never stopped by them; failures are recorded in the shared EntryDecoding instead.
 */
#include "lzhuf/entry_decoder.h"

#include <algorithm>

#include "common/crc32.h"

namespace lzsfx {
namespace {

struct EntryDecoding {
  const EntryIo& io;
  std::uint32_t compressedLeft;
  std::uint64_t originalLeft;
  bool takeCrc;             // there is a record to check against; otherwise no CRC is taken
  bool inputEnded = false;  // the reader fell short or failed: nothing more is asked of it
  EntryResult result;

  void Fail(EntryOutcome outcome) {
    // Only the first failure is kept; a later one, such as Truncated after ReadFailed, leaves it
    // unchanged.
    if (result.outcome == EntryOutcome::Complete) result.outcome = outcome;
  }
};

bool ReadEntryInput(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  auto& entry = *static_cast<EntryDecoding*>(user);
  reported = 0;
  const std::uint32_t wanted = std::min<std::uint32_t>(count, entry.compressedLeft);
  // Once compressedLeft reaches 0, reporting 0 bytes makes the decoder see a dry input, which is
  // how the stream's end is reached.
  if (entry.inputEnded || wanted == 0) return true;

  std::uint32_t transferred = 0;
  if (!entry.io.read(entry.io.user, buffer, wanted, transferred)) {
    entry.inputEnded = true;
    entry.Fail(EntryOutcome::ReadFailed);
    return true;
  }
  transferred = std::min(transferred, wanted);  // a reader that claims more is not believed
  if (transferred < wanted) entry.inputEnded = true;
  entry.compressedLeft -= transferred;
  entry.result.read += transferred;
  reported = static_cast<std::uint16_t>(transferred);
  return true;
}

bool WriteEntryOutput(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  auto& entry = *static_cast<EntryDecoding*>(user);
  const bool writing = entry.result.outcome == EntryOutcome::Complete;
  // After any failure nothing is kept. Example: with originalLeft 100, a 4096-byte block keeps
  // 100, and later blocks keep 0 while decoded still counts them.
  const auto keep = writing ? static_cast<std::uint32_t>(std::min<std::uint64_t>(count, entry.originalLeft)) : 0;
  entry.originalLeft -= keep;
  entry.result.decoded += count;
  if (entry.takeCrc) entry.result.crc = UpdateCrc32(entry.result.crc, std::span(buffer, keep));
  if (!entry.io.write(entry.io.user, buffer, keep)) entry.Fail(EntryOutcome::WriteFailed);
  reported = static_cast<std::uint16_t>(keep);
  return true;
}

}  // namespace

EntryResult DecodeEntry(const EntryIo& io, std::uint32_t compressedSize, std::uint32_t originalSize,
                        EntryCrcCheck crcCheck) {
  EntryDecoding entry{io, compressedSize, originalSize, crcCheck.enabled, false, {}};
  DecodeStream({ReadEntryInput, WriteEntryOutput, &entry, io.buffer_size, io.buffer_size});
  // Checked in this order so that the more specific cause wins: a short read is named Truncated
  // before the short output it causes.
  if (entry.result.read < compressedSize) entry.Fail(EntryOutcome::Truncated);
  if (entry.result.decoded < originalSize) entry.Fail(EntryOutcome::DecodedShort);
  if (crcCheck.enabled && entry.result.crc != crcCheck.expected) entry.Fail(EntryOutcome::CrcMismatch);
  return entry.result;
}

}  // namespace lzsfx
