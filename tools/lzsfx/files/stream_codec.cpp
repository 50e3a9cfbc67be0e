/*
 * Drives the LZHUF decoder and encoder with the tool's std::function readers and sinks. The
 * decoder takes plain hooks and a user pointer, so HookContext carries the reader, the sink and a
 * running byte count to them. A hook catches any exception, stores it and returns false;
 * DecodeStreamWith throws it again once DecodeStream has returned, so no exception unwinds through
 * the decoder. StreamEncoder keeps one encoder and restarts it for each stream at the same level.
 */
#include "files/stream_codec.h"

#include <exception>
#include <vector>

#include "lzhuf/lzhuf_decoder.h"
#include "lzhuf/lzhuf_encoder.h"

namespace lzsfx::tool {
namespace {

// What the decoder's hooks work on during one call.
struct HookContext {
  const ByteReader& reader;
  const ByteSink& sink;
  std::uint64_t decoded = 0;
  std::exception_ptr failure;  // the first exception of reader or sink; it ends the stream
};

// reported is zeroed first so that a failing reader reports no bytes; a return of false asks the
// decoder to stop.
bool ReadHook(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  auto& context = *static_cast<HookContext*>(user);
  reported = 0;
  try {
    reported = static_cast<std::uint16_t>(context.reader(std::span(buffer, count)));
    return true;
  } catch (...) {
    context.failure = std::current_exception();
    return false;
  }
}

bool WriteHook(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  auto& context = *static_cast<HookContext*>(user);
  // The full count is reported even when the bytes are dropped after a failure; decoded counts
  // only what reached the sink.
  reported = count;
  if (context.failure || count == 0) return true;  // the final call after a failure
  context.decoded += count;
  try {
    context.sink(std::span<const std::uint8_t>(buffer, count));
    return true;
  } catch (...) {
    context.failure = std::current_exception();
    return false;
  }
}

}  // namespace

std::uint64_t DecodeStreamWith(const ByteReader& reader, const ByteSink& sink) {
  HookContext context{reader, sink, 0, nullptr};
  // context lives on this frame, and the decoder only uses it during this call.
  DecodeStream({ReadHook, WriteHook, &context, MaxStreamBufferSize, MaxStreamBufferSize});
  if (context.failure) std::rethrow_exception(context.failure);
  return context.decoded;
}

std::uint64_t StreamEncoder::Encode(const ByteReader& reader, const ByteSink& sink, int level) {
  LzhufEncoder::Sink toSink = [&](const std::uint8_t* data, std::size_t size) { sink(std::span(data, size)); };
  // The same level restarts the existing encoder with the new sink; a new level, or the first
  // call, builds a new encoder.
  if (encoder_ && level_ == level) {
    encoder_->Restart(std::move(toSink));
  } else {
    encoder_.emplace(std::move(toSink), level);
    level_ = level;
  }
  while (const std::size_t got = reader(buffer_)) encoder_->Write(buffer_.data(), got);
  encoder_->Finish();
  return encoder_->OutputBytes();
}

}  // namespace lzsfx::tool
