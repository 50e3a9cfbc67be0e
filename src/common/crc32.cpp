#include "common/crc32.h"

#include <array>

#include "common/byte_order.h"

// On x86-64 outside Windows (the Linux stub and the builder) the carry-less multiply folds
// 64 bytes per step where the processor has it, some five times the tables' speed; the
// Windows stubs keep to the tables, which cost them no code beyond the loop.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#define LZSFX_CRC32_FOLDING 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace lzsfx {
namespace {

constexpr std::uint32_t ReflectedPolynomial = 0xEDB88320;
constexpr int SliceCount = 16;  // bytes consumed per step of the main loop

using Crc32Tables = std::array<std::array<std::uint32_t, 256>, SliceCount>;

// Table 0 is the classic byte table; table k gives the CRC of a byte followed by k zero
// bytes, so that sixteen independent table look-ups fold in sixteen bytes at once (the
// look-ups of one step wait on one another only through the CRC, once per step). Made on
// the heap at the first use rather than at compile time: 16 KB of tables in the program
// file would be a third of the stub, while making them takes microseconds. They live as
// long as the process.
const Crc32Tables* MakeTables() {
  auto* tables = new Crc32Tables;
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? ReflectedPolynomial : 0);
    (*tables)[0][byte] = crc;
  }
  for (int slice = 1; slice < SliceCount; ++slice) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      const std::uint32_t previous = (*tables)[slice - 1][byte];
      (*tables)[slice][byte] = (previous >> 8) ^ (*tables)[0][previous & 0xFF];
    }
  }
  return tables;
}

const Crc32Tables& Tables() {
  static const Crc32Tables* const tables = MakeTables();
  return *tables;
}

#if LZSFX_CRC32_FOLDING
constexpr std::size_t FoldBlock = 64;  // bytes folded per step: four 128-bit lanes

#define LZSFX_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

// x, its two halves multiplied by the two constants of k, folded onto data.
LZSFX_FOLDING_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i data) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), data);
}

// The folding of "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ" (Intel,
// 2009) for the reflected polynomial: the running (inverted) CRC of the bytes before, and
// of size bytes more, size a multiple of 16 and at least FoldBlock.
LZSFX_FOLDING_TARGET std::uint32_t FoldCrc32(std::uint32_t crc, const std::uint8_t* next, std::size_t size) {
  const auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  // x^(k*32) mod P for the fold distances 512+64, 512, 128+64, 128, 64 bits; P and its
  // Barrett constant (reflected, 33 bits each).
  const __m128i fold512 = _mm_set_epi64x(0x01C6E41596, 0x0154442BD4);
  const __m128i fold128 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);
  const __m128i fold64 = _mm_set_epi64x(0, 0x0163CD6124);
  const __m128i barrett = _mm_set_epi64x(0x01F7011641, 0x01DB710641);
  __m128i x1 = _mm_xor_si128(load(next), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(next + 16), x3 = load(next + 32), x4 = load(next + 48);
  next += FoldBlock;
  size -= FoldBlock;
  for (; size >= FoldBlock; size -= FoldBlock, next += FoldBlock) {
    x1 = Fold(x1, fold512, load(next));
    x2 = Fold(x2, fold512, load(next + 16));
    x3 = Fold(x3, fold512, load(next + 32));
    x4 = Fold(x4, fold512, load(next + 48));
  }
  x1 = Fold(Fold(Fold(x1, fold128, x2), fold128, x3), fold128, x4);
  for (; size >= 16; size -= 16, next += 16) x1 = Fold(x1, fold128, load(next));
  // 128 bits to 64, to 32 by Barrett reduction.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold128, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold64, 0x00));
  __m128i reduced = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  reduced = _mm_clmulepi64_si128(_mm_and_si128(reduced, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, reduced), 1));
}

bool CanFold() {
  static const bool can = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
  }();
  return can;
}
#endif

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const Crc32Tables& tables = Tables();
  crc = ~crc;
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
#if LZSFX_CRC32_FOLDING
  if (left >= FoldBlock && CanFold()) {
    const std::size_t folded = left & ~std::size_t{15};
    crc = FoldCrc32(crc, next, folded);
    next += folded;
    left -= folded;
  }
#endif
  for (; left >= SliceCount; left -= SliceCount, next += SliceCount) {
    std::uint32_t folded = 0;
    for (int word = 0; word < SliceCount / 4; ++word) {
      const std::uint32_t value = LoadLittleEndian(next + 4 * word) ^ (word == 0 ? crc : 0);
      const auto* table = &tables[SliceCount - 1 - 4 * word];  // the tables of its four bytes, first byte's first
      folded ^= table[0][value & 0xFF] ^ table[-1][(value >> 8) & 0xFF] ^ table[-2][(value >> 16) & 0xFF] ^
                table[-3][value >> 24];
    }
    crc = folded;
  }
  for (; left > 0; --left, ++next) crc = (crc >> 8) ^ tables[0][(crc ^ *next) & 0xFF];
  return ~crc;
}

}  // namespace lzsfx
