/*
 * Implements the harness around one Session per run: Decode fills it with the stream and the
 * script, passes it as the user pointer to the two hook functions, and runs the real or the plain
 * decoder over it. The input hook hands out slices of the stream as the script allows and records
 * each call. The output hook records each call and keeps the bytes it accepts. Each hook counts
 * its own calls, and a script's failing-call numbers are matched against those counts, starting
 * from 0.
 */
#include "stream_harness.h"

#include <algorithm>
#include <cstring>

#include "lzhuf/lzhuf_decoder.h"
#include "plain_decoder.h"

namespace lzsfx::testing {
namespace {

// reported_dry is set the first time the input hook hands over nothing.
struct Session {
  std::span<const std::uint8_t> stream;
  std::size_t read = 0;
  bool reported_dry = false;
  HookScript script;
  int input_calls = 0;
  int output_calls = 0;
  DecodeTrace trace;
};

bool ScriptedInput(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  Session& s = *static_cast<Session*>(user);
  const int call = s.input_calls++;
  // A failing call returns before it is recorded, so it never appears in trace.calls, but it still
  // uses up a call number.
  if (call == s.script.input_call_that_fails) return false;
  std::size_t taken = std::min<std::size_t>({count, s.stream.size() - s.read, s.script.bytes_per_input_call});
  // A source that delivers again reports 0 once, at the first call at or past dry_after; a normal
  // source stays dry after its first 0.
  if (s.script.deliver_again_after_dry && !s.reported_dry && s.read >= s.script.dry_after) taken = 0;
  if (s.reported_dry && !s.script.deliver_again_after_dry) taken = 0;
  if (taken == 0) s.reported_dry = true;
  if (taken > 0) std::memcpy(buffer, s.stream.data() + s.read, taken);
  s.read += taken;
  reported = static_cast<std::uint16_t>(taken);
  s.trace.calls.push_back({'I', count, reported});
  return true;
}

bool RecordingOutput(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  Session& s = *static_cast<Session*>(user);
  // The call is recorded before the failure check, so a refused block still counts in OutputCounts
  // even though its bytes are not kept.
  s.trace.calls.push_back({'O', count, 0});
  if (s.output_calls++ == s.script.output_call_that_fails) return false;
  s.trace.output.insert(s.trace.output.end(), buffer, buffer + count);
  reported = count;
  return true;
}

}  // namespace

std::vector<std::uint16_t> DecodeTrace::OutputCounts() const {
  std::vector<std::uint16_t> counts;
  for (const HookCall& call : calls) {
    if (call.hook == 'O') counts.push_back(call.count);
  }
  return counts;
}

std::size_t DecodeTrace::InputCalls() const {
  return std::count_if(calls.begin(), calls.end(), [](const HookCall& call) { return call.hook == 'I'; });
}

DecodeTrace Decode(Decoder decoder, std::span<const std::uint8_t> stream, const HookScript& script,
                   std::uint16_t input_buffer_size, std::uint16_t output_buffer_size) {
  Session s;
  s.stream = stream;
  s.script = script;
  const StreamHooks hooks{ScriptedInput, RecordingOutput, &s, input_buffer_size, output_buffer_size};
  if (decoder == Decoder::Real) {
    // Only the real decoder sets end; for the plain decoder, trace.end stays at its default.
    s.trace.end = DecodeStream(hooks);
  } else {
    plain::DecodeStream(hooks);
  }
  return std::move(s.trace);
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  // Each int is narrowed to uint8_t.
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

std::vector<std::uint8_t> Text(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

}  // namespace lzsfx::testing
