/*
 * Decodes one LZHUF stream through the caller's read and write hooks: an adaptive Huffman tree
 * over 314 symbols yields literals (0..255) or match lengths, and a fixed prefix code gives each
 * match's distance back into a 4096-byte ring. DecodeStream points the file-wide state at its own
 * State, builds the initial tree and loops symbol by symbol. Bits come from a 16-bit buffer
 * refilled a byte at a time from input_buffer. Output goes through output_buffer, which is flushed
 * when full and once more at the end. A hook returning false, or ECompress raised on a truncated
 * code, ends the loop early and keeps what was already decoded.
 */
#include "plain_decoder.h"

#include <cstring>
#include <vector>

#include "common/failure.h"

namespace lzsfx::plain {
namespace {

// 256 literal symbols plus 58 match symbols, whose lengths 3..60 are symbol - 253.
constexpr int SymbolCount = 314;
// The 2 * 314 - 1 nodes of a full binary tree over 314 leaves; the root is the last index.
constexpr int NodeCount = 627;
constexpr int RootNode = 626;
// When the root's count (the sum of all leaf counts) reaches this, RebuildModel halves the counts
// before the next update.
constexpr int FrequencyLimit = 0x8000;
constexpr int RingSize = 4096;

// Thrown when a hook gives false; ends the stream like the end of its input.
struct HookStopped {};

struct State {
  StreamHooks hooks;
  std::vector<std::uint8_t> input_buffer;
  std::vector<std::uint8_t> output_buffer;
  // Both positions are 1-based, and input_pos > input_fill means the buffer is used up, so the
  // very first read calls the input hook; likewise output_pos - 1 bytes wait in output_buffer.
  std::uint16_t input_pos = 1;
  std::uint16_t input_fill = 0;
  std::uint16_t output_pos = 1;
  // The bit_count unread bits sit at the top of bit_buffer, and every bit below them is zero.
  std::uint16_t bit_buffer = 0;
  std::uint8_t bit_count = 0;
  bool input_exhausted = false;
  // frequency is kept nondecreasing by node index; the extra slot at NodeCount holds 0xFFFF and
  // stops UpdateModel's upward scan.
  std::uint16_t frequency[NodeCount + 1];
  // child[n] is either the index of the first of n's two children (the second is next to it) or
  // NodeCount + symbol for a leaf.
  std::uint16_t child[NodeCount];
  // Indexed by node, and from NodeCount on by NodeCount + symbol, which gives a symbol's leaf
  // node.
  std::uint16_t parent[NodeCount + SymbolCount];
  std::uint8_t ring[RingSize];
};
// Every helper reaches the stream being decoded through this pointer; DecodeStream sets it for its
// run and clears it afterwards.
State* state;

std::uint8_t ReadInputByte(std::uint16_t& reported) {
  if (state->input_pos > state->input_fill) {
    if (!state->hooks.input(state->hooks.user, state->input_buffer.data(),
                            static_cast<std::uint16_t>(state->input_buffer.size()), state->input_fill)) {
      throw HookStopped{};
    }
    // A hook that reports more than the buffer holds is cut down to the buffer size. An empty fill
    // returns 0 with reported 0 and leaves input_pos past the fill, so the next call asks the hook
    // again.
    if (state->input_fill > state->input_buffer.size()) {
      state->input_fill = static_cast<std::uint16_t>(state->input_buffer.size());
    }
    if (state->input_fill == 0) {
      reported = 0;
      return 0;
    }
    state->input_pos = 1;
  }
  reported = 1;
  return state->input_buffer[state->input_pos++ - 1];
}

void WriteOutputByte(std::uint8_t byte) {
  if (state->output_pos > state->output_buffer.size()) {
    std::uint16_t ignored = 0;
    if (!state->hooks.output(state->hooks.user, state->output_buffer.data(),
                             static_cast<std::uint16_t>(state->output_pos - 1), ignored)) {
      throw HookStopped{};
    }
    state->output_pos = 1;
  }
  state->output_buffer[state->output_pos++ - 1] = byte;
}

void RefillBits() {
  if (state->bit_count < 8) {
    std::uint16_t reported = 0;
    std::uint8_t byte = ReadInputByte(reported);
    if (reported == 0) {
      state->input_exhausted = true;
      byte = 0;
    }
    // The byte goes just below the bits already held: with 3 held, it is shifted by 5 into bits
    // 12..5 and the count becomes 11. Once the input is gone, zero bytes are fed in.
    state->bit_buffer = static_cast<std::uint16_t>(state->bit_buffer | (byte << (8 - state->bit_count)));
    state->bit_count = static_cast<std::uint8_t>(state->bit_count + 8);
  }
}

unsigned ReadBit() {
  RefillBits();
  const unsigned bit = state->bit_buffer >> 15;
  state->bit_buffer = static_cast<std::uint16_t>(state->bit_buffer << 1);
  --state->bit_count;
  return bit;
}

unsigned ReadEightBits() {
  RefillBits();
  const unsigned bits = state->bit_buffer >> 8;
  state->bit_buffer = static_cast<std::uint16_t>(state->bit_buffer << 8);
  state->bit_count = static_cast<std::uint8_t>(state->bit_count - 8);
  return bits;
}

// Leaves start with count 1 in nodes 0..313. Internal node n joins node 2(n - 314) and the node
// after it, so node 314 joins 0 and 1, and root 626 joins 624 and 625.
void InitModel() {
  for (int s = 0; s < SymbolCount; ++s) {
    state->frequency[s] = 1;
    state->child[s] = static_cast<std::uint16_t>(NodeCount + s);
    state->parent[NodeCount + s] = static_cast<std::uint16_t>(s);
  }
  for (int n = SymbolCount; n < NodeCount; ++n) {
    const int j = 2 * (n - SymbolCount);
    state->frequency[n] = static_cast<std::uint16_t>(state->frequency[j] + state->frequency[j + 1]);
    state->child[n] = static_cast<std::uint16_t>(j);
    state->parent[j] = state->parent[j + 1] = static_cast<std::uint16_t>(n);
  }
  state->frequency[NodeCount] = 0xFFFF;
  // The root's parent 0 ends UpdateModel's climb.
  state->parent[RootNode] = 0;
}

// Moves the leaves to the front with their counts halved, rounding up so that none drops to 0 (5
// becomes 3, 1 stays 1). It then rebuilds each internal node from the next pair and inserts it
// where its count keeps the array sorted, shifting later nodes up. Last, it relinks every parent.
void RebuildModel() {
  int j = 0;
  for (int n = 0; n < NodeCount; ++n) {
    if (state->child[n] >= NodeCount) {
      state->frequency[j] = static_cast<std::uint16_t>((state->frequency[n] + 1) / 2);
      state->child[j] = state->child[n];
      ++j;
    }
  }
  for (int n = SymbolCount; n < NodeCount; ++n) {
    j = 2 * (n - SymbolCount);
    const unsigned f = state->frequency[j] + state->frequency[j + 1];
    int k = n - 1;
    while (f < state->frequency[k]) --k;
    ++k;
    for (int m = n; m > k; --m) {
      state->frequency[m] = state->frequency[m - 1];
      state->child[m] = state->child[m - 1];
    }
    state->frequency[k] = static_cast<std::uint16_t>(f);
    state->child[k] = static_cast<std::uint16_t>(j);
  }
  for (int n = 0; n < NodeCount; ++n) {
    const int x = state->child[n];
    state->parent[x] = static_cast<std::uint16_t>(n);
    if (x < NodeCount) state->parent[x + 1] = static_cast<std::uint16_t>(n);
  }
}

void UpdateModel(int symbol) {
  // Checked before counting, so the root's count never passes 0x8000.
  if (state->frequency[RootNode] == FrequencyLimit) RebuildModel();
  int x = state->parent[NodeCount + symbol];
  // Adds 1 to each count from the leaf up to the root. When a count passes the next node's count,
  // the node swaps places with the last node still below the new count, children and parent links
  // included, so the array stays sorted; the climb then goes on from the new place.
  do {
    const unsigned k = ++state->frequency[x];
    if (state->frequency[x + 1] < k) {
      int l = x + 1;
      while (state->frequency[l] < k) ++l;
      --l;
      state->frequency[x] = state->frequency[l];
      state->frequency[l] = static_cast<std::uint16_t>(k);
      const int i = state->child[x];
      const int j = state->child[l];
      state->child[l] = static_cast<std::uint16_t>(i);
      state->parent[i] = static_cast<std::uint16_t>(l);
      if (i < NodeCount) state->parent[i + 1] = static_cast<std::uint16_t>(l);
      state->child[x] = static_cast<std::uint16_t>(j);
      state->parent[j] = static_cast<std::uint16_t>(x);
      if (j < NodeCount) state->parent[j + 1] = static_cast<std::uint16_t>(x);
      x = l;
    }
    x = state->parent[x];
  } while (x != 0);
}

int DecodeSymbol() {
  // x names a pair of sibling nodes. Each bit picks one of the two, and that node's child entry
  // gives the next pair, until an entry of NodeCount or more names a leaf.
  int x = state->child[RootNode];
  while (x < NodeCount) {
    x = state->child[x + ReadBit()];
    // An exhausted input with no set bit left means the stream ended inside a code.
    if (state->input_exhausted && state->bit_buffer == 0) Raise<ECompress>("");
  }
  const int symbol = x - NodeCount;
  UpdateModel(symbol);
  return symbol;
}

// The two position code tables, indexed by the first 8 bits of a position code, built
// once from their rows: (code length, number of upper-bits values with that length).
struct PositionTables {
  std::uint8_t high_bits[256];
  std::uint8_t code_length[256];
  PositionTables() {
    // Each upper value gets 2^(8 - length) entries, so every 8-bit prefix beginning with its code
    // maps to it. The rows fill the 256 entries exactly (32 + 48 + 64 + 48 + 48 + 16) and give 64
    // upper values.
    const unsigned rows[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    unsigned index = 0;
    unsigned value = 0;
    for (const auto& row : rows) {
      for (unsigned v = 0; v < row[1]; ++v, ++value) {
        for (unsigned e = 0; e < (1u << (8 - row[0])); ++e, ++index) {
          high_bits[index] = static_cast<std::uint8_t>(value);
          code_length[index] = static_cast<std::uint8_t>(row[0]);
        }
      }
    }
  }
};
const PositionTables position_tables;

// Reads length + 6 bits in all: 8 bits, then length - 2 more, and the low 6 bits of i are the
// position's low bits. For example, 000101101 starts with 0x16: upper value 0 and length 3; one
// more bit, 1, makes i = 45, so the position is 45.
unsigned DecodeMatchPosition() {
  unsigned i = ReadEightBits();
  const unsigned high = position_tables.high_bits[i];
  const unsigned n = position_tables.code_length[i] - 2u;
  for (unsigned m = 0; m < n; ++m) i = 2 * i + ReadBit();
  return high * 64 + (i % 64);
}

}  // namespace

void DecodeStream(const StreamHooks& hooks, std::uint8_t window_tail_byte) {
  State stream{};
  stream.hooks = hooks;
  stream.input_buffer.resize(ClampStreamBufferSize(hooks.input_buffer_size));
  stream.output_buffer.resize(ClampStreamBufferSize(hooks.output_buffer_size));
  state = &stream;
  InitModel();
  // The ring starts as 4036 spaces followed by 60 tail bytes, with writing at 4036, so early
  // matches can point back into this prefill.
  std::memset(stream.ring, 0x20, RingSize - 60);
  std::memset(stream.ring + RingSize - 60, window_tail_byte, 60);
  unsigned ring_pos = RingSize - 60;
  try {
    for (;;) {
      const int symbol = DecodeSymbol();
      if (symbol < 256) {
        WriteOutputByte(static_cast<std::uint8_t>(symbol));
        stream.ring[ring_pos] = static_cast<std::uint8_t>(symbol);
        ring_pos = (ring_pos + 1) % RingSize;
      } else {
        const unsigned position = DecodeMatchPosition();
        // The copy starts position + 1 bytes back from the write point, and unsigned wrapping is
        // harmless because 4096 divides 2^32. At ring_pos 4036, position 0 starts at 4035, the
        // last byte written.
        const unsigned start = (ring_pos - position - 1) % RingSize;
        const int length = symbol - 253;
        // Copies byte by byte, so a match that overlaps the bytes it is writing repeats them.
        for (int k = 0; k < length; ++k) {
          const std::uint8_t byte = stream.ring[(start + k) % RingSize];
          WriteOutputByte(byte);
          stream.ring[ring_pos] = byte;
          ring_pos = (ring_pos + 1) % RingSize;
        }
      }
      // A clean end: the input is used up and the only bit left set is the buffer's top bit.
      if (stream.input_exhausted && stream.bit_buffer == 0x8000) break;
    }
  } catch (const Exception&) {
  } catch (const HookStopped&) {
  }
  // Flushes whatever is buffered after any kind of ending; the hook's result is ignored.
  std::uint16_t ignored = 0;
  hooks.output(hooks.user, stream.output_buffer.data(), static_cast<std::uint16_t>(stream.output_pos - 1), ignored);
  state = nullptr;
}

}  // namespace lzsfx::plain
