// The LZHUF stream encoder: turns bytes into one stream that DecodeStream (and any decoder
// that follows the format) turns back into exactly those bytes.
//
// Streaming: Write may be called any number of times with any amounts, Finish once at the
// end; the compressed bytes go to the sink as they are ready (and all of them by the time
// Finish returns), and they are the same however the input is cut into Write calls. Memory
// is bounded by the window and the parser, not by the input: under 1 MiB (input buffer of
// 4096 history + 8192 pending bytes, 8192 hash heads, chain or tree links for 4096 or 8192
// positions, per-byte parser arrays for 12289 bytes, up to 16 matches per byte of a block,
// the model and one block's compressed bytes).
//
// Parsing: the input is parsed in blocks of 4096 bytes. The upper levels search the
// shortest path over all literal and match choices that binary trees of the window give
// (the trees' depth and the length of a match taken unsearched set by the level), priced
// with the adaptive code's lengths at the start of the block and the position code's; the
// lower levels take the longest match that a few hash chain steps find, greedily or one
// byte lazily. Matches are 3 to 60 bytes and reach up to 4096 bytes back, into the initial
// window's blanks too but never into its 60 zero bytes.
//
// The end of a stream is one 1 bit after the last code, then 0 bits up to the byte
// boundary. When the last code ends on a byte boundary and the model's root has a leaf as
// its second child, that end bit would itself decode as one more symbol; the encoder then
// re-parses the last symbols (splits a match, or turns a literal run into a match) until
// the ending is unambiguous.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace lzsfx {

// Levels trade speed for size: the lowest parses greedily with few candidates per byte,
// the highest searches the shortest path over every match its trees find. Every level's
// stream decodes the same way; only its size and the time to make it differ.
inline constexpr int MinLevel = 1;
inline constexpr int MaxLevel = 9;
inline constexpr int DefaultLevel = 6;  // within 1 % of the best, at twice its speed

class LzhufEncoder {
 public:
  using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

  // level is clamped to MinLevel..MaxLevel.
  explicit LzhufEncoder(Sink sink, int level = DefaultLevel);
  ~LzhufEncoder();
  LzhufEncoder(const LzhufEncoder&) = delete;
  LzhufEncoder& operator=(const LzhufEncoder&) = delete;

  void Write(const std::uint8_t* data, std::size_t size);
  // Encodes what is left, writes the end bit and passes on the last bytes. Call once.
  void Finish();
  // Starts a new stream into sink at the same level, as a new encoder would, with the
  // memory of this one (its set-up costs as much as a few kilobytes of input).
  void Restart(Sink sink);

  std::uint64_t InputBytes() const;
  std::uint64_t OutputBytes() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Encodes data as one complete stream.
std::vector<std::uint8_t> EncodeBuffer(std::span<const std::uint8_t> data, int level = DefaultLevel);

}  // namespace lzsfx
