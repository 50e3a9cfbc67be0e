// The stub programs built into lzsfx, so that `create` needs no stub file: the stub of the
// build the tool comes from, and in a Linux build with the cross compilers at hand the
// 32- and 64-bit Windows stubs too.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lzsfx::tool {

struct EmbeddedStub {
  std::string_view target;       // the name --target takes: "windows", "windows64", "linux"
  std::string_view description;  // for messages: "32-bit Windows"
  std::span<const std::uint8_t> bytes;
};

// The stubs this build carries, "windows" first when it is there.
std::span<const EmbeddedStub> EmbeddedStubs();

// The stub for target, or nullptr when this build does not carry it.
const EmbeddedStub* FindEmbeddedStub(std::string_view target);

// The stub that a build carries for its own system: "linux" on Linux, "windows" or
// "windows64" on Windows.
std::string_view NativeStubTarget();

}  // namespace lzsfx::tool
