// operator new and delete of the stub, on the system's heap: the process heap on Windows,
// the C library's elsewhere. Linked into the stub program (not into the libraries), so the
// C++ library's allocation code, with its bad_alloc and new-handler machinery, is never
// linked. Running out of memory is the system's failure EOutOfMemory; the nothrow forms
// give a null pointer instead.
#include <cstddef>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <malloc.h>

#include <cstdlib>
#endif

#include "common/failure.h"

namespace {

#if !defined(_WIN32)
// musl's allocator, which the Linux stub is linked with, gives a freed block of a page or
// more back to the system at once (madvise, or munmap with the group it belonged to). The
// decoder takes its window and buffers anew for each entry and frees them after it, so
// many small files cost system calls and page faults for each one: 2.5 times the time of
// a glibc build at 18,000 files. The last few large blocks freed are kept here instead
// (the stub has one thread) and handed out again to requests that they fit.
class LargeBlockCache {
 public:
  static constexpr std::size_t LargeBlock = 4096;  // bytes; smaller blocks stay with malloc

  // A kept block that holds bytes and wastes less than half of itself, or null.
  void* Take(std::size_t bytes) noexcept {
    if (bytes < LargeBlock) return nullptr;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t usable = malloc_usable_size(blocks_[i]);
      if (usable >= bytes && usable / 2 < bytes) {
        void* block = blocks_[i];
        Remove(i);
        return block;
      }
    }
    return nullptr;
  }

  // Keeps a large block, freeing the one kept longest when full; frees a small one.
  void Release(void* block) noexcept {
    if (block == nullptr || malloc_usable_size(block) < LargeBlock) return std::free(block);
    if (count_ == Capacity) {
      std::free(blocks_[0]);
      Remove(0);
    }
    blocks_[count_++] = block;
  }

 private:
  static constexpr std::size_t Capacity = 4;  // the decoder's three blocks, and one more

  void Remove(std::size_t index) noexcept {
    for (--count_; index < count_; ++index) blocks_[index] = blocks_[index + 1];
  }

  void* blocks_[Capacity] = {};
  std::size_t count_ = 0;
};

constinit LargeBlockCache largeBlocks;
#endif

void* Allocate(std::size_t bytes) noexcept {
  // A request for nothing still yields a distinct block, as operator new must.
  if (bytes == 0) bytes = 1;
#if defined(_WIN32)
  return HeapAlloc(GetProcessHeap(), 0, bytes);
#else
  if (void* kept = largeBlocks.Take(bytes)) return kept;
  return std::malloc(bytes);
#endif
}

void* AllocateOrRaise(std::size_t bytes) {
  void* block = Allocate(bytes);
  if (block == nullptr) lzsfx::RaiseOutOfMemory();
  return block;
}

void Release(void* block) noexcept {
#if defined(_WIN32)
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
#else
  largeBlocks.Release(block);
#endif
}

}  // namespace

void* operator new(std::size_t bytes) { return AllocateOrRaise(bytes); }
void* operator new[](std::size_t bytes) { return AllocateOrRaise(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
