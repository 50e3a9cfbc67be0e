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
#include <cstdlib>
#endif

#include "common/failure.h"

namespace {

void* Allocate(std::size_t bytes) noexcept {
  // A request for nothing still yields a distinct block, as operator new must.
  if (bytes == 0) bytes = 1;
#if defined(_WIN32)
  return HeapAlloc(GetProcessHeap(), 0, bytes);
#else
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
  std::free(block);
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
