// Fuzz target of the builder's texts reader: any bytes as the --texts file of a build,
// which rewrites the stub's dialog template and string table.
#include "branding_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> stub = lzsfx::fuzzing::SeedStub();
  lzsfx::tool::Branding branding;
  branding.texts = lzsfx::fuzzing::ScratchInput("texts.txt", std::span(data, size));
  lzsfx::fuzzing::BuildAndReadBack(stub, branding);
  return 0;
}
