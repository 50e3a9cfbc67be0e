// The LZHUF stream decoder: LZSS over a 4096-byte window, with literal bytes and match
// lengths coded by an adaptive Huffman model and match positions by a fixed prefix code.
//
// The decoder never touches a file. DecodeStream pulls compressed bytes through the input
// hook and pushes decompressed bytes through the output hook of the StreamHooks it is
// given; both hooks receive the hooks' user pointer. A stream carries no length: it ends
// when the input hook reports 0 and the bits left show the stream's end (a single 1 bit
// after the last code, then 0 bits to the byte boundary).
//
// Contract of the hooks (the decoder calls them synchronously, on the caller's thread):
// - The input hook is always called as (user, input buffer, input_buffer_size, reported).
//   It stores up to count bytes and reports how many; 0 means the input has run dry. After
//   reporting 0 it is called again once per 8 bits the decoder still consumes (a few times
//   at most) and should keep reporting 0.
// - The output hook is called with exactly output_buffer_size bytes whenever the output
//   buffer is full and a further byte arrives, and once at the end with the bytes still
//   pending (0 bytes if the stream produced none). Its reported count is ignored.
// - A hook that gives false ends the stream at once: nothing more is decoded, and the
//   bytes pending in the output buffer (a full block when the output hook refused it) go
//   out through the final output call.
//
// Damaged, truncated or hostile input is never reported as such: the output is whatever
// the bits decode to, at most a few symbols past the real end of the input, and the decoder
// never reads or writes outside its buffers and window. The result says how the stream
// ended. The one failure that DecodeStream raises itself is EOutOfMemory.
//
// Memory per stream, allocated when DecodeStream starts and released when it returns:
// the 4096-byte window, the model tables (4392 bytes), the grandchild table that lets the
// tree walk take two bits per step (2508 bytes) and the two buffers: 13044 bytes with the
// default 1024-byte buffers, 19188 with the 4096-byte buffers of extraction, plus about
// 700 bytes of stack. The decoder keeps no state between calls: streams may be decoded on
// several threads at once, each with its own StreamHooks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lzsfx {

// (user, buffer, count, reported): one of the decoder's two procedure hooks. False ends
// the stream.
using StreamHook = bool (*)(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported);

inline constexpr std::uint16_t MinStreamBufferSize = 16;        // bytes
inline constexpr std::uint16_t MaxStreamBufferSize = 32768;     // bytes
inline constexpr std::uint16_t DefaultStreamBufferSize = 1024;  // bytes

// One stream's hooks and buffer sizes; the sizes are clamped to 16..32768 bytes.
struct StreamHooks {
  StreamHook input = nullptr;
  StreamHook output = nullptr;
  void* user = nullptr;
  std::uint16_t input_buffer_size = DefaultStreamBufferSize;
  std::uint16_t output_buffer_size = DefaultStreamBufferSize;
};

enum class StreamEnd {
  EndBit,          // the input ran dry where the stream's end bit stands
  InputExhausted,  // the input ran dry inside a code: how most streams end (the end bit is
                   // read as the start of one), and how cut or damaged ones do
  Stopped,         // a hook gave false
};

// Decodes one stream from the input hook to the output hook.
StreamEnd DecodeStream(const StreamHooks& hooks);

// A buffer size as DecodeStream uses it: clamped to 16..32768.
std::uint16_t ClampStreamBufferSize(std::uint16_t size);

// Decodes a stream held in memory into memory, with the largest buffers.
std::vector<std::uint8_t> DecodeBuffer(std::span<const std::uint8_t> stream);

}  // namespace lzsfx
