#include "lzhuf/lzhuf_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "common/failure.h"
#include "lzhuf/lzhuf_match_finder.h"
#include "lzhuf/lzhuf_model.h"

namespace lzsfx {
namespace {

using namespace lzhuf;

constexpr std::size_t BlockSize = 4096;              // bytes parsed per shortest-path search
constexpr std::size_t PendingLimit = 2 * BlockSize;  // bytes held back before a block is parsed,
                                                     // so the last block (4097..8192 bytes) can be
                                                     // re-parsed when the ending needs it
constexpr std::size_t HistorySize = RingSize;        // bytes kept before the parse position
constexpr std::size_t BufferSize = HistorySize + PendingLimit;
constexpr std::size_t BufferSlack = MatchFinder::ReadPastEnd;  // bytes past the end that matching reads
constexpr unsigned MaxMatchesPerByte = 16;           // longest matches kept per position
enum class ParseKind {
  Greedy,        // the longest match at every step
  Lazy,          // the longest match, unless the next byte starts a longer one
  ShortestPath,  // the cheapest parse of each block over all matches found
};

struct LevelSettings {
  ParseKind parse;
  unsigned candidates;  // hash chain steps (greedy, lazy) or binary tree depth (shortest path)
  unsigned nice_length = MaxMatch + 1;  // shortest path: matches that long are taken unsearched
};

// Levels MinLevel..MaxLevel.
constexpr LevelSettings Levels[] = {
    {ParseKind::Greedy, 1},
    {ParseKind::Greedy, 4},
    {ParseKind::Lazy, 8},
    {ParseKind::Lazy, 32},
    {ParseKind::ShortestPath, 8, 16},
    {ParseKind::ShortestPath, 16, 24},
    {ParseKind::ShortestPath, 16, 40},
    {ParseKind::ShortestPath, 32},
    {ParseKind::ShortestPath, 512},
};
static_assert(std::size(Levels) == MaxLevel - MinLevel + 1);

// Collects bits most significant first; whole bytes stay here until taken, so the encoder
// can rewind to a mark while it tries out endings.
class BitWriter {
 public:
  struct Mark {
    std::size_t bytes;
    std::uint64_t accumulator;
    unsigned used;
  };

  void Put(std::uint64_t bits, unsigned count) {
    if (count > 32) {  // adaptive codes are short in practice; long ones go in two parts
      Put(bits >> 32, count - 32);
      bits &= 0xFFFFFFFFu;
      count = 32;
    }
    accumulator_ = (accumulator_ << count) | bits;
    used_ += count;
    while (used_ >= 8) {
      used_ -= 8;
      bytes_.push_back(static_cast<std::uint8_t>(accumulator_ >> used_));
    }
  }

  // Bits written after the last whole byte (0..7).
  unsigned PartialBits() const { return used_; }

  Mark Save() const { return {bytes_.size(), accumulator_, used_}; }
  void Rewind(const Mark& mark) {
    bytes_.resize(mark.bytes);
    accumulator_ = mark.accumulator;
    used_ = mark.used;
  }

  // Hands the whole bytes to sink and forgets them; returns how many there were.
  std::size_t Drain(const LzhufEncoder::Sink& sink) {
    const std::size_t size = bytes_.size();
    if (size > 0) sink(bytes_.data(), size);
    bytes_.clear();
    return size;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t accumulator_ = 0;  // the low used_ bits are not yet in bytes_
  unsigned used_ = 0;
};

}  // namespace

class LzhufEncoder::Impl {
 public:
  Impl(Sink sink, int level);
  void Start(Sink sink);
  void Write(const std::uint8_t* data, std::size_t size);
  void Finish();

  std::uint64_t input_bytes = 0;
  std::uint64_t output_bytes = 0;

 private:
  using Matches = MatchFinder::Matches;
  SearchWindow Window() const { return {buffer_.data(), base_, end_}; }

  void ParseBlock(std::size_t count);  // fills steps_ for the count bytes at cursor_
  void FindBlockMatches(std::size_t count);
  // The cheapest parse of the block in bits, with each symbol priced at its current code length.
  void ShortestPath(std::size_t count, const std::array<std::uint8_t, SymbolCount>& code_lengths);
  // The greedy or lazy parse, trying candidates chain steps per position.
  void GreedyParse(std::size_t count, bool lazy);
  Step LongestMatch(std::size_t offset, std::size_t count);
  void SetStepIndexes();
  void EmitStep(const Step& step, std::size_t index);
  void EmitSteps(std::size_t first, std::size_t last);
  void EmitBlock(std::size_t count);
  void EndUnambiguously();
  bool TryEndings(std::size_t first);
  bool EndingIsSafe() const { return writer_.PartialBits() != 0 || !model_.EndBitCompletesCode(); }
  void Slide();

  Sink sink_;
  const LevelSettings settings_;
  std::vector<std::uint8_t> buffer_;  // history, then the bytes not yet parsed
  std::uint64_t base_ = 0;            // stream position of buffer_[0], counting the initial blanks
  std::size_t cursor_ = 0;            // next byte to parse
  std::size_t end_ = 0;               // end of the bytes received
  MatchFinder finder_;
  std::vector<std::uint32_t> price_;   // bits to reach each byte of the block
  std::vector<Step> arrival_;          // the step that reaches it that cheaply
  std::vector<Step> block_matches_;    // the matches found at each byte of the block, by length
  std::vector<std::uint32_t> match_begin_;  // where each byte's matches begin in block_matches_
  std::vector<Step> longest_;          // the longest match found at each byte of the block, or Literal
  std::vector<Step> steps_;            // the parse of the block
  std::vector<std::size_t> step_index_;  // buffer index at which each step starts

  AdaptiveModel model_;
  BitWriter writer_;
  bool finished_ = false;
};

LzhufEncoder::Impl::Impl(Sink sink, int level)
    : settings_(Levels[std::clamp(level, MinLevel, MaxLevel) - MinLevel]),
      buffer_(BufferSize + BufferSlack),
      finder_(settings_.parse == ParseKind::ShortestPath, settings_.candidates),
      price_(BufferSize + 1),
      arrival_(BufferSize + 1),
      match_begin_(BufferSize + 1),
      longest_(BufferSize + 1) {
  Start(std::move(sink));
}

// The per-block arrays are written before they are read in every block, so they keep
// whatever the last stream left.
void LzhufEncoder::Impl::Start(Sink sink) {
  sink_ = std::move(sink);
  input_bytes = output_bytes = 0;
  base_ = 0;
  cursor_ = end_ = InitialRingPos;
  // The decoder's window starts with blanks before its write position; matches may use
  // them. The zero bytes behind the write position are never referenced.
  std::fill(buffer_.begin(), buffer_.end(), 0);
  std::memset(buffer_.data(), InitialRingByte, InitialRingPos);
  finder_.Restart();
  model_.Init();
  writer_.Rewind({0, 0, 0});
  finished_ = false;
}

void LzhufEncoder::Impl::FindBlockMatches(std::size_t count) {
  Matches matches;
  match_begin_.resize(count + 1);
  block_matches_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    match_begin_[i] = static_cast<std::uint32_t>(block_matches_.size());
    unsigned found = finder_.FindTreeMatches(Window(), cursor_ + i, matches);
    // Matches end at the block's end: the first that reaches it is cut there, longer ones go.
    const std::size_t limit = count - i;
    for (unsigned m = 0; m < found; ++m) {
      if (matches[m].length >= limit) {
        matches[m].length = static_cast<std::uint16_t>(limit);
        found = limit >= MinMatch ? m + 1 : m;
        break;
      }
    }
    // Copied one by one: a handful of matches, not worth a call to copy them.
    for (unsigned m = found - std::min(found, MaxMatchesPerByte); m < found; ++m) block_matches_.push_back(matches[m]);
    longest_[i] = found > 0 ? matches[found - 1] : Literal;
    // A match this long is nearly always the parse's choice: the bytes it covers are
    // entered into the trees, but not searched.
    if (longest_[i].length >= settings_.nice_length) {
      for (const std::size_t end = i + longest_[i].length; i + 1 < end;) {
        ++i;
        match_begin_[i] = static_cast<std::uint32_t>(block_matches_.size());
        longest_[i] = Literal;
      }
    }
  }
  match_begin_[count] = static_cast<std::uint32_t>(block_matches_.size());
}

void LzhufEncoder::Impl::ShortestPath(std::size_t count, const std::array<std::uint8_t, SymbolCount>& code_lengths) {
  constexpr std::uint32_t unreached = std::numeric_limits<std::uint32_t>::max();
  std::fill(price_.begin(), price_.begin() + count + 1, unreached);
  price_[0] = 0;
  // Plain pointers: the hot loop's stores cannot then be taken to change the vectors.
  std::uint32_t* const price = price_.data();
  Step* const arrival = arrival_.data();
  const std::uint8_t* const bytes = buffer_.data() + cursor_;
  std::array<std::uint8_t, MaxMatch + 1> length_bits;
  for (unsigned length = MinMatch; length <= MaxMatch; ++length) length_bits[length] = code_lengths[MatchSymbol(length)];
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t here = price[i];
    const std::uint32_t literal = here + code_lengths[bytes[i]];
    if (literal < price[i + 1]) {
      price[i + 1] = literal;
      arrival[i + 1] = Literal;
    }
    // Each length is priced with the shortest distance that reaches it.
    unsigned length = MinMatch;
    for (std::uint32_t m = match_begin_[i], last = match_begin_[i + 1]; m < last; ++m) {
      const Step match = block_matches_[m];
      const std::uint32_t with_position = here + PositionBits(match.distance - 1u);
      for (; length <= match.length; ++length) {
        const std::uint32_t candidate = with_position + length_bits[length];
        if (candidate < price[i + length]) {
          price[i + length] = candidate;
          arrival[i + length] = {static_cast<std::uint16_t>(length), match.distance};
        }
      }
    }
  }
  steps_.clear();
  for (std::size_t i = count; i > 0; i -= arrival_[i].length) steps_.push_back(arrival_[i]);
  std::reverse(steps_.begin(), steps_.end());
}

// The longest match at offset into the block (the nearest of that length), or Literal.
Step LzhufEncoder::Impl::LongestMatch(std::size_t offset, std::size_t count) {
  Matches matches;
  const unsigned found = finder_.FindChainMatches(Window(), cursor_ + offset, std::min<std::size_t>(MaxMatch, count - offset), matches);
  longest_[offset] = found > 0 ? matches[found - 1] : Literal;
  return longest_[offset];
}

void LzhufEncoder::Impl::GreedyParse(std::size_t count, bool lazy) {
  steps_.clear();
  std::fill(longest_.begin(), longest_.begin() + count, Literal);
  std::size_t i = 0;
  Step match = count > 0 ? LongestMatch(0, count) : Literal;
  while (i < count) {
    if (match.length > 1 && lazy && i + 1 < count) {
      const Step next = LongestMatch(i + 1, count);
      if (next.length > match.length) {
        steps_.push_back(Literal);
        i += 1;
        match = next;
        continue;
      }
    }
    steps_.push_back(match);
    i += match.length;
    if (i < count) match = LongestMatch(i, count);
  }
}

void LzhufEncoder::Impl::SetStepIndexes() {
  step_index_.resize(steps_.size());
  std::size_t index = cursor_;
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    step_index_[k] = index;
    index += steps_[k].length;
  }
}

void LzhufEncoder::Impl::ParseBlock(std::size_t count) {
  if (settings_.parse == ParseKind::ShortestPath) {
    FindBlockMatches(count);
    std::array<std::uint8_t, SymbolCount> code_lengths;
    model_.CodeLengths(code_lengths);
    ShortestPath(count, code_lengths);
  } else {
    GreedyParse(count, settings_.parse == ParseKind::Lazy);
  }
  SetStepIndexes();
}

void LzhufEncoder::Impl::EmitStep(const Step& step, std::size_t index) {
  const unsigned symbol = step.length == 1 ? buffer_[index] : MatchSymbol(step.length);
  std::uint16_t path[NodeCount];  // the code's nodes at its end, the leaf's last
  const AdaptiveModel::Code code = model_.CodeOf(symbol, path + NodeCount);
  writer_.Put(code.bits, code.length);
  model_.UpdateAlongPath(symbol, path + NodeCount - code.length, code.length);
  if (step.length > 1) {
    const unsigned position = step.distance - 1u;
    const unsigned high = position >> PositionLowBits;
    writer_.Put(PositionEncode.code[high], PositionEncode.code_length[high]);
    writer_.Put(position & ((1u << PositionLowBits) - 1), PositionLowBits);
  }
}

void LzhufEncoder::Impl::EmitSteps(std::size_t first, std::size_t last) {
  for (std::size_t k = first; k < last; ++k) EmitStep(steps_[k], step_index_[k]);
}

void LzhufEncoder::Impl::EmitBlock(std::size_t count) {
  ParseBlock(count);
  EmitSteps(0, steps_.size());
  cursor_ += count;
  output_bytes += writer_.Drain(sink_);
}

void LzhufEncoder::Impl::Slide() {
  const std::size_t shift = cursor_ - HistorySize;
  std::memmove(buffer_.data(), buffer_.data() + shift, end_ - shift);
  base_ += shift;
  cursor_ -= shift;
  end_ -= shift;
  finder_.Shift(shift);
}

void LzhufEncoder::Impl::Write(const std::uint8_t* data, std::size_t size) {
  if (finished_) Raise<Exception>("LzhufEncoder::Write after Finish");
  input_bytes += size;
  while (size > 0) {
    if (end_ == BufferSize) {
      EmitBlock(BlockSize);
      Slide();
    }
    const std::size_t taken = std::min(size, BufferSize - end_);
    std::memcpy(buffer_.data() + end_, data, taken);
    end_ += taken;
    data += taken;
    size -= taken;
  }
}

void LzhufEncoder::Impl::Finish() {
  if (finished_) Raise<Exception>("LzhufEncoder::Finish called twice");
  finished_ = true;
  ParseBlock(end_ - cursor_);
  EndUnambiguously();
  cursor_ = end_;
  writer_.Put(1, 1);  // the end bit, then 0 bits to the byte boundary
  if (writer_.PartialBits() != 0) writer_.Put(0, 8 - writer_.PartialBits());
  output_bytes += writer_.Drain(sink_);
}

// Emits the last block so that its end bit cannot complete a code. The parse is kept when
// it ends safely (nearly always); otherwise one step near the end is re-parsed, trying the
// last steps first, then further back.
void LzhufEncoder::Impl::EndUnambiguously() {
  const AdaptiveModel block_model = model_;
  const BitWriter::Mark block_mark = writer_.Save();
  for (const std::size_t window : {std::size_t{64}, std::size_t{1024}, steps_.size()}) {
    const std::size_t first = steps_.size() > window ? steps_.size() - window : 0;
    model_ = block_model;
    writer_.Rewind(block_mark);
    EmitSteps(0, first);
    if (TryEndings(first)) return;
    if (first == 0) break;
  }
  Raise<Exception>("LzhufEncoder: no unambiguous ending for the stream");
}

// Tries the parse of steps_[first..] as it is, then with one step replaced: a match split
// in two, cut by a literal at either end, or spelt out; a run of literals joined into a
// match. Leaves the first safe ending emitted and returns true.
bool LzhufEncoder::Impl::TryEndings(std::size_t first) {
  const AdaptiveModel start_model = model_;
  const BitWriter::Mark start_mark = writer_.Save();
  const std::size_t last = steps_.size();
  EmitSteps(first, last);
  if (EndingIsSafe()) return true;

  std::vector<Step> variant;
  const auto try_variant = [&](std::size_t k, std::size_t replaced) {
    model_ = start_model;
    writer_.Rewind(start_mark);
    EmitSteps(first, k);
    std::size_t index = step_index_[k];
    for (const Step& step : variant) {
      EmitStep(step, index);
      index += step.length;
    }
    EmitSteps(k + replaced, last);
    return EndingIsSafe();
  };
  const auto match = [](unsigned length, std::uint16_t distance) {
    return Step{static_cast<std::uint16_t>(length), distance};
  };

  for (std::size_t k = last; k-- > first;) {
    const Step step = steps_[k];
    if (step.length > 1) {
      const unsigned length = step.length;
      if (length - 1 >= MinMatch) {
        variant = {match(length - 1, step.distance), Literal};
        if (try_variant(k, 1)) return true;
        variant = {Literal, match(length - 1, step.distance)};
        if (try_variant(k, 1)) return true;
      }
      for (unsigned head = MinMatch; head + MinMatch <= length; ++head) {
        variant = {match(head, step.distance), match(length - head, step.distance)};
        if (try_variant(k, 1)) return true;
      }
      variant.assign(length, Literal);
      if (try_variant(k, 1)) return true;
    } else {
      std::size_t run = 0;
      while (k + run < last && steps_[k + run].length == 1) ++run;
      const Step longest = longest_[step_index_[k] - cursor_];
      for (unsigned length = MinMatch; length <= std::min<std::size_t>(longest.length, run); ++length) {
        variant = {match(length, longest.distance)};
        if (try_variant(k, length)) return true;
      }
    }
  }
  return false;
}

LzhufEncoder::LzhufEncoder(Sink sink, int level) : impl_(std::make_unique<Impl>(std::move(sink), level)) {}
LzhufEncoder::~LzhufEncoder() = default;
void LzhufEncoder::Write(const std::uint8_t* data, std::size_t size) { impl_->Write(data, size); }
void LzhufEncoder::Finish() { impl_->Finish(); }
void LzhufEncoder::Restart(Sink sink) { impl_->Start(std::move(sink)); }
std::uint64_t LzhufEncoder::InputBytes() const { return impl_->input_bytes; }
std::uint64_t LzhufEncoder::OutputBytes() const { return impl_->output_bytes; }

std::vector<std::uint8_t> EncodeBuffer(std::span<const std::uint8_t> data, int level) {
  std::vector<std::uint8_t> stream;
  LzhufEncoder encoder([&stream](const std::uint8_t* bytes, std::size_t size) {
    stream.insert(stream.end(), bytes, bytes + size);
  }, level);
  encoder.Write(data.data(), data.size());
  encoder.Finish();
  return stream;
}

}  // namespace lzsfx
