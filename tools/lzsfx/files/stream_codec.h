// LZHUF streams between the tool's own readers and writers: the one place where the tool
// drives the encoder and the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "lzhuf/lzhuf_encoder.h"

namespace lzsfx::tool {

// Fills the buffer with up to its size in bytes and gives how many; 0 when the input is done.
using ByteReader = std::function<std::size_t(std::span<std::uint8_t>)>;
// Takes the next piece of output.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// Decodes one stream; gives the number of bytes it decoded to, all of which went to sink.
// An exception thrown by reader or sink stops the decoding and is thrown again from here.
std::uint64_t DecodeStreamWith(const ByteReader& reader, const ByteSink& sink);

// Encodes streams one after another, keeping its encoder and its buffer from stream to
// stream: setting them up anew costs as much as compressing a small file. One per thread;
// its owner keeps it (the workers of a build each have one), never a thread_local: the
// MinGW run-time (emulated TLS) frees a thread's thread_local objects before it runs their
// destructors, which then free what the freed memory holds by then.
class StreamEncoder {
 public:
  // Encodes everything reader gives as one stream at the encoder's level (MinLevel..MaxLevel
  // of lzhuf_encoder.h); gives the number of compressed bytes, all of which went to sink.
  // Exceptions of reader or sink pass out.
  std::uint64_t Encode(const ByteReader& reader, const ByteSink& sink, int level);

 private:
  static constexpr std::size_t Chunk = 1 << 16;  // bytes read per encoder call

  std::optional<LzhufEncoder> encoder_;
  int level_ = 0;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(Chunk);
};

}  // namespace lzsfx::tool
