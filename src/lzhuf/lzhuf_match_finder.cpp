#include "lzhuf/lzhuf_match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lzsfx::lzhuf {
namespace {

constexpr unsigned HashBits = 13;                    // 8192 hash heads of 3-byte prefixes
// Positions held fit in 16 bits; when the next would not, all move down by PositionShift,
// those that would fall below 0 (far out of reach by then) to 0.
constexpr std::uint32_t PositionLimit = 0xFFFF;
constexpr std::uint32_t PositionShift = 0x8000;
// Tree nodes by position modulo TreeSlots: twice the window, so that a candidate a whole
// window back does not share its node with the position being inserted.
constexpr std::size_t TreeSlots = 2 * RingSize;
// The blanks before the first byte: only the last MaxMatch + 1 positions are entered, since
// every earlier one starts the same 60 blanks and is further away.
constexpr std::size_t FirstEnteredPosition = InitialRingPos - MaxMatch - 1;

// Bytes that a and b have in common at the start, counting from known up to limit. Reads
// whole words, so up to 7 bytes past limit must be readable (MatchFinder::ReadPastEnd).
std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t known, std::size_t limit) {
  std::size_t length = known;
  for (; length < limit; length += sizeof(std::uint64_t)) {
    std::uint64_t x, y;
    std::memcpy(&x, a + length, sizeof x);
    std::memcpy(&y, b + length, sizeof y);
    if (const std::uint64_t difference = x ^ y; difference != 0) {
      const int first = std::endian::native == std::endian::little ? std::countr_zero(difference)
                                                                   : std::countl_zero(difference);
      return std::min(limit, length + static_cast<std::size_t>(first) / 8);
    }
  }
  return limit;
}

}  // namespace

MatchFinder::MatchFinder(bool trees, unsigned candidates)
    : candidates_(candidates),
      inserted_(FirstEnteredPosition),
      moved_(0),
      head_(std::size_t{1} << HashBits, 0),
      links_(trees ? 2 * TreeSlots : RingSize, 0) {}

void MatchFinder::Restart() {
  inserted_ = FirstEnteredPosition;
  moved_ = 0;
  std::fill(head_.begin(), head_.end(), 0);
}

void MatchFinder::KeepPositionsInRange(const SearchWindow& window, std::size_t index) {
  while (PositionOf(window, index) > PositionLimit) {
    for (std::vector<std::uint16_t>* held : {&head_, &links_}) {
      for (std::uint16_t& position : *held) position = static_cast<std::uint16_t>(position > PositionShift ? position - PositionShift : 0);
    }
    moved_ += PositionShift;
  }
}

std::uint32_t MatchFinder::Hash(const SearchWindow& window, std::size_t index) {
  const std::uint8_t* const at = window.bytes + index;
  std::uint32_t bytes;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bytes, at, sizeof bytes);  // one load; the fourth byte is there (ReadPastEnd)
    bytes &= 0xFFFFFFu;
  } else {
    bytes = at[0] | (at[1] << 8) | (at[2] << 16);
  }
  return (bytes * 2654435761u) >> (32 - HashBits);
}

void MatchFinder::InsertChainsUpTo(const SearchWindow& window, std::size_t index) {
  for (; inserted_ < index && inserted_ + MinMatch <= window.end; ++inserted_) {
    const std::uint32_t position = PositionOf(window, inserted_);
    std::uint16_t& head = head_[Hash(window, inserted_)];
    links_[position & RingMask] = head;
    head = static_cast<std::uint16_t>(position);
  }
}

unsigned MatchFinder::FindChainMatches(const SearchWindow& window, std::size_t index, std::size_t limit, Matches& matches) {
  KeepPositionsInRange(window, index);
  InsertChainsUpTo(window, index + 1);
  if (limit < MinMatch || inserted_ <= index) return 0;
  const std::uint8_t* const current = window.bytes + index;
  const std::uint32_t position = PositionOf(window, index);
  const std::uint32_t reach = Reach(index);
  std::uint32_t candidate = links_[position & RingMask];
  std::uint32_t last_distance = 0;
  std::size_t best = MinMatch - 1;
  unsigned found = 0;
  for (unsigned steps = 0; steps < candidates_; ++steps) {
    const std::uint32_t distance = position - candidate;
    // Strictly further back than the last candidate, so that stale entries end the walk.
    if (distance <= last_distance || !Reachable(distance, reach)) break;
    last_distance = distance;
    const std::uint8_t* const earlier = current - distance;
    if (earlier[best] == current[best]) {
      const std::size_t length = CommonLength(earlier, current, 0, limit);
      if (length > best) {
        best = length;
        matches[found++] = {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)};
        if (length == limit) break;
      }
    }
    candidate = links_[candidate & RingMask];
  }
  return found;
}

// Enters the position at index into its tree and, when matches is given, records the
// matches on the way. Compares up to MaxMatch bytes or the end of the input, whatever the
// block's end, so that the trees stay the same however the input is cut into blocks.
template <bool Record>
unsigned MatchFinder::SearchTree(const SearchWindow& window, std::size_t index, Matches& matches) {
  const std::size_t limit = std::min<std::size_t>(MaxMatch, window.end - index);
  if (limit < MinMatch) return 0;  // too near the end to hash; never entered
  const std::uint8_t* const current = window.bytes + index;
  const std::uint32_t position = PositionOf(window, index);
  const std::uint32_t reach = Reach(index);
  std::uint16_t& head = head_[Hash(window, index)];
  std::uint32_t candidate = head;
  head = static_cast<std::uint16_t>(position);
  // Where the next candidate that sorts below the current bytes goes, and the next above:
  // at first this node's two children (smaller bytes first), then deeper in the tree.
  std::uint16_t* smaller = &links_[2 * (position % TreeSlots)];
  std::uint16_t* larger = smaller + 1;
  std::size_t smaller_length = 0, larger_length = 0;  // bytes known to match on either side
  std::size_t best = MinMatch - 1;
  unsigned found = 0;
  for (unsigned depth = candidates_;; --depth) {
    const std::uint32_t distance = position - candidate;
    if (depth == 0 || !Reachable(distance, reach)) {
      *smaller = *larger = 0;
      break;
    }
    std::uint16_t* const children = &links_[2 * (candidate % TreeSlots)];
    const std::uint8_t* const earlier = current - distance;
    const std::size_t length = CommonLength(earlier, current, std::min(smaller_length, larger_length), limit);
    if (length > best) {
      best = length;
      if constexpr (Record) matches[found++] = {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)};
    }
    if (length == limit) {
      // Equal as far as compared: the candidate's subtrees become this position's.
      *smaller = children[0];
      *larger = children[1];
      break;
    }
    if (earlier[length] < current[length]) {
      *smaller = static_cast<std::uint16_t>(candidate);
      smaller = &children[1];
      candidate = children[1];
      smaller_length = length;
    } else {
      *larger = static_cast<std::uint16_t>(candidate);
      larger = &children[0];
      candidate = children[0];
      larger_length = length;
    }
  }
  return found;
}

unsigned MatchFinder::FindTreeMatches(const SearchWindow& window, std::size_t index, Matches& matches) {
  KeepPositionsInRange(window, index);
  for (; inserted_ < index; ++inserted_) SearchTree<false>(window, inserted_, matches);
  inserted_ = index + 1;
  return SearchTree<true>(window, index, matches);
}

}  // namespace lzsfx::lzhuf
