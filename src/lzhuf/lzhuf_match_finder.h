// The match finder of the LZHUF encoder: the earlier places in the window where the bytes
// at a position recur, over a buffer of the encoder's. Positions are kept in 16 bits,
// counted from a base that moves on as the stream grows (half the memory of whole stream
// positions, so that heads and links stay in the first-level cache). Both searches fill matches with the shortest distance for each longer
// length found (lengths up to limit) and give how many. Every candidate is compared byte by
// byte, so a stale head or link costs matches, never correctness.
//
// Hash chains: cheap to keep up, candidates tried from the nearest back. Binary trees (one
// per hash head, ordered by the bytes that follow each position, newest at the root): every
// position is entered by a search, which also finds its matches.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lzhuf/lzhuf_model.h"

namespace lzsfx::lzhuf {

// One parse step: a literal (length 1) or a match of length bytes, distance bytes back
// (the stream's position is distance - 1).
struct Step {
  std::uint16_t length;
  std::uint16_t distance;
};
constexpr Step Literal{1, 0};

// The encoder's buffer as the finder sees it: its bytes (ReadPastEnd readable past end),
// the stream position of bytes[0], counting the initial blanks, and the end of the bytes
// received.
struct SearchWindow {
  const std::uint8_t* bytes;
  std::uint64_t base;
  std::size_t end;
};

class MatchFinder {
 public:
  using Matches = std::array<Step, MaxMatch>;
  // Bytes past the end of the window that matching reads (whole words at a time).
  static constexpr std::size_t ReadPastEnd = sizeof(std::uint64_t);

  // Trees for the shortest-path parse, chains for the others; candidates: chain steps or
  // tree depth.
  MatchFinder(bool trees, unsigned candidates);

  unsigned FindChainMatches(const SearchWindow& window, std::size_t index, std::size_t limit, Matches& matches);
  unsigned FindTreeMatches(const SearchWindow& window, std::size_t index, Matches& matches);
  // The encoder moved its buffer's bytes `shift` places towards the start.
  void Shift(std::size_t shift) { inserted_ -= shift; }
  // Forgets every position, for a new stream. Only the hash heads are cleared: a link is
  // only ever read at a position entered in the same stream, which wrote it.
  void Restart();

 private:
  void InsertChainsUpTo(const SearchWindow& window, std::size_t index);
  template <bool Record>
  unsigned SearchTree(const SearchWindow& window, std::size_t index, Matches& matches);
  static std::uint32_t Hash(const SearchWindow& window, std::size_t index);
  // Positions as heads and links hold them: stream position + PositionBias, less how far
  // every position held has been moved down (moved_), so that they fit in 16 bits. The 0 of
  // an empty head or link, or of one moved below 0, always lies further back than the window.
  static constexpr std::uint32_t PositionBias = RingSize + 1;
  std::uint32_t PositionOf(const SearchWindow& window, std::size_t index) const {
    return static_cast<std::uint32_t>(window.base + index + PositionBias - moved_);
  }
  // Moves every position held down when the one at index would not fit.
  void KeepPositionsInRange(const SearchWindow& window, std::size_t index);
  // The largest distance that a candidate may lie back from index: in the window and in the buffer.
  static std::uint32_t Reach(std::size_t index) { return static_cast<std::uint32_t>(std::min<std::size_t>(RingSize, index)); }
  static bool Reachable(std::uint32_t distance, std::uint32_t reach) { return distance - 1u < reach; }

  unsigned candidates_;
  std::size_t inserted_;  // next position to enter into the chains or trees
  std::uint64_t moved_;
  std::vector<std::uint16_t> head_;
  std::vector<std::uint16_t> links_;  // chains: the previous position by position modulo the
                                      // window; trees: two children by position modulo TreeSlots
};

}  // namespace lzsfx::lzhuf
