/*
 * Lists the stub executables built into the tool, each with a target name, a description and its
 * bytes, as chosen by the LZSFX_EMBEDDED_* switches. The list is built once, on the first call,
 * and lives until the program ends, so the returned span and pointers stay valid.
 */
#include "build/embedded_stubs.h"

#include <vector>

// Each LZSFX_EMBEDDED_<NAME> comes with a generated source that defines the span
// (cmake/LzsfxEmbeddedStubs.cmake).
namespace lzsfx::tool::embedded {
#if LZSFX_EMBEDDED_WINDOWS
extern const std::span<const std::uint8_t> windows_stub;
#endif
#if LZSFX_EMBEDDED_WINDOWS64
extern const std::span<const std::uint8_t> windows64_stub;
#endif
#if LZSFX_EMBEDDED_LINUX
extern const std::span<const std::uint8_t> linux_stub;
#endif
}  // namespace lzsfx::tool::embedded

namespace lzsfx::tool {

std::span<const EmbeddedStub> EmbeddedStubs() {
  // A function-local static is initialized once, on first use, even when threads call this at the
  // same time.
  static const std::vector<EmbeddedStub> stubs = {
#if LZSFX_EMBEDDED_WINDOWS
      {"windows", "32-bit Windows", embedded::windows_stub},
#endif
#if LZSFX_EMBEDDED_WINDOWS64
      {"windows64", "64-bit Windows", embedded::windows64_stub},
#endif
#if LZSFX_EMBEDDED_LINUX
      {"linux", "Linux", embedded::linux_stub},
#endif
  };
  return stubs;
}

// Target names are matched exactly, so "Linux" finds nothing.
const EmbeddedStub* FindEmbeddedStub(std::string_view target) {
  for (const EmbeddedStub& stub : EmbeddedStubs()) {
    if (stub.target == target) return &stub;
  }
  return nullptr;
}

// Linux is checked first, then 64-bit Windows. "windows" is returned even when no stub is
// embedded, and FindEmbeddedStub then returns null for it.
std::string_view NativeStubTarget() {
#if LZSFX_EMBEDDED_LINUX
  return "linux";
#elif LZSFX_EMBEDDED_WINDOWS64
  return "windows64";
#else
  return "windows";
#endif
}

}  // namespace lzsfx::tool
