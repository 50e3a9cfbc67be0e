// The texts as the stubs show them (common/runtime_text.h): from the program's own string
// table, like the failure report's caption and pattern, so that an installer built with
// other texts shows those. Windows converts its string table to the ANSI code page; the
// POSIX stub's table does the same (posix_string_resources.cpp).
#include "common/runtime_text.h"
#include "common/stub_layout.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

#ifdef _WIN32
constexpr std::size_t ResourceTextBufferSize = WindowsTextBufferSize;
#else
constexpr std::size_t ResourceTextBufferSize = PosixTextBufferSize;
#endif

}  // namespace

Text RuntimeText(RuntimeTextId id) {
  return platform::LoadStringResource(static_cast<unsigned>(id), ResourceTextBufferSize);
}

}  // namespace lzsfx
