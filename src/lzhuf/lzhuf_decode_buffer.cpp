// DecodeBuffer lives apart from the decoder so that a program that decodes only from its
// own hooks links none of the container code.
#include <algorithm>
#include <cstring>

#include "lzhuf/lzhuf_decoder.h"

namespace lzsfx {
namespace {

struct MemoryStreams {
  std::span<const std::uint8_t> input;
  std::size_t input_read = 0;
  std::vector<std::uint8_t> output;
};

bool ReadMemory(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  MemoryStreams& streams = *static_cast<MemoryStreams*>(user);
  const std::size_t taken = std::min<std::size_t>(count, streams.input.size() - streams.input_read);
  if (taken > 0) std::memcpy(buffer, streams.input.data() + streams.input_read, taken);
  streams.input_read += taken;
  reported = static_cast<std::uint16_t>(taken);
  return true;
}

bool WriteMemory(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  MemoryStreams& streams = *static_cast<MemoryStreams*>(user);
  streams.output.insert(streams.output.end(), buffer, buffer + count);
  reported = count;
  return true;
}

}  // namespace

std::vector<std::uint8_t> DecodeBuffer(std::span<const std::uint8_t> stream) {
  MemoryStreams streams;
  streams.input = stream;
  DecodeStream({ReadMemory, WriteMemory, &streams, MaxStreamBufferSize, MaxStreamBufferSize});
  return std::move(streams.output);
}

}  // namespace lzsfx
