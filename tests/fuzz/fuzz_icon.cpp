// Fuzz target of the builder's icon reader: any bytes as the --icon file of a build.
#include "branding_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> stub = lzsfx::fuzzing::SeedStub();
  lzsfx::tool::Branding branding;
  branding.icon = lzsfx::fuzzing::ScratchInput("icon.ico", std::span(data, size));
  lzsfx::fuzzing::BuildAndReadBack(stub, branding);
  return 0;
}
