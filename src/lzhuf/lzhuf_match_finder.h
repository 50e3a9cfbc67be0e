// The match finder of the LZHUF encoder: the earlier places in the window where the bytes
// at a position recur, over a buffer of the encoder's. Positions are kept as biased 32-bit
// stream positions. Both searches fill matches with the shortest distance for each longer
// length found (lengths up to limit) and give how many. Every candidate is compared byte by
// byte, so a stale head or link costs matches, never correctness.
//
// Hash chains: cheap to keep up, candidates tried from the nearest back. Binary trees (one
// per hash head, ordered by the bytes that follow each position, newest at the root): every
// position is entered by a search, which also finds its matches.
#pragma once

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
  unsigned SearchTree(const SearchWindow& window, std::size_t index, Matches* matches);
  static std::uint32_t Hash(const SearchWindow& window, std::size_t index);
  static std::uint32_t BiasedPosition(const SearchWindow& window, std::size_t index);
  // Whether candidate, distance bytes back from index, lies in the window and in the buffer.
  static bool Reachable(std::uint32_t distance, std::size_t index) {
    return distance != 0 && distance <= RingSize && distance <= index;
  }

  unsigned candidates_;
  std::size_t inserted_;  // next position to enter into the chains or trees
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> links_;  // chains: the previous position by position modulo the
                                      // window; trees: two children by position modulo TreeSlots
};

}  // namespace lzsfx::lzhuf
